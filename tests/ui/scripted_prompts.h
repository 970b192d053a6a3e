// Test doubles for the dialog's seams: prompts that record every message and answer the folder
// browser from a script, and a builder that records what it was asked and answers on cue.
#pragma once

#include <QApplication>
#include <QCursor>
#include <QList>
#include <QStringList>
#include <deque>

#include "ui/dialog_prompts.h"
#include "ui/package_builder.h"

namespace vk::testing {

struct ShownMessage
{
    bool warning;
    QString text;
};

class ScriptedPrompts final : public CDialogPrompts
{
public:
    void Warn(QWidget *, const QString &text) override { messages.append({true, text}); }
    void Inform(QWidget *, const QString &text) override { messages.append({false, text}); }
    std::optional<QString> ChooseFolder(QWidget *, const QString &title,
                                        const QString &startFolder) override
    {
        titles.append(title);
        startFolders.append(startFolder);
        std::optional<QString> answer;
        if (!folderAnswers.empty()) {
            answer = folderAnswers.front();
            folderAnswers.pop_front();
        }
        return answer;
    }

    QList<ShownMessage> messages;
    std::deque<std::optional<QString>> folderAnswers; // nullopt: the author cancels
    QStringList titles;
    QStringList startFolders;
};

struct BuildCall
{
    PackagerValues values;
    QDateTime expiry;
    bool waitCursorShown;
};

class RecordingBuilder final : public CPackageBuilder
{
public:
    QString Validate(const PackagerValues &values) const override
    {
        validated.append(values);
        return validationMessage;
    }
    BuildOutcome Build(const PackagerValues &values, const QDateTime &expiry) override
    {
        const QCursor *cursor = QApplication::overrideCursor();
        calls.append({values, expiry, cursor && cursor->shape() == Qt::WaitCursor});
        return outcome;
    }

    QString validationMessage;
    BuildOutcome outcome{true, {}};
    mutable QList<PackagerValues> validated;
    QList<BuildCall> calls;
};

} // namespace vk::testing
