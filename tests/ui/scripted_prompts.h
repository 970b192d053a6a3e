// Test doubles for the dialog's seams: prompts that record every message and answer the folder
// browser from a script, settings kept in memory, and a builder that records what it was asked
// and answers on cue from its own thread.
#pragma once

#include <QList>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "ui/dialog_prompts.h"
#include "ui/dialog_settings.h"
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

class MemorySettings final : public CDialogSettings
{
public:
    void LoadFolders(QString &source, QString &output) override
    {
        source = sourceFolder;
        output = outputFolder;
    }
    void SaveFolders(const QString &source, const QString &output) override
    {
        sourceFolder = source;
        outputFolder = output;
        ++saves;
    }
    QString AuthorIdentifier() override { return author; }

    QString sourceFolder;
    QString outputFolder;
    QString author = QStringLiteral("jdoe");
    int saves = 0;
};

struct BuildCall
{
    PackagerValues values;
    QDateTime expiry;
};

// Answers Build with `outcome` at once, or, while `hold` is set, keeps the build running until
// the test reports figures through it (Report), ends it (Finish) or the dialog cancels it, which
// ends it as a cancelled build. Build runs on the dialog's build thread; every other member is for
// the test's thread.
class ScriptedBuilder final : public CPackageBuilder
{
public:
    QString Validate(const PackagerValues &values) const override
    {
        validated.append(values);
        return validationMessage;
    }

    BuildOutcome Build(const PackagerValues &values, const QDateTime &expiry,
                       CBuildControl &control) override
    {
        std::unique_lock lock(m_Mutex);
        m_Calls.append({values, expiry});
        ++m_Running;
        if (!hold) {
            --m_Running;
            return outcome;
        }
        lock.unlock();
        // Not under m_Mutex: the handler runs under the control's lock, and takes ours.
        control.SetCancelHandler([this] {
            const std::lock_guard guard(m_Mutex);
            m_Cancelled = true;
            m_Changed.notify_all();
        });
        lock.lock();
        BuildOutcome result;
        for (;;) {
            m_Changed.wait(lock, [this] { return m_Cancelled || m_Finish || !m_Cues.empty(); });
            if (!m_Cues.empty()) {
                const BuildFigures figures = m_Cues.front();
                m_Cues.pop_front();
                lock.unlock();
                control.Report(figures);
                lock.lock();
                continue;
            }
            result = m_Cancelled ? BuildOutcome{false, true, QStringLiteral("cancelled")}
                                 : *m_Finish;
            break;
        }
        m_Cancelled = false;
        m_Finish.reset();
        lock.unlock();
        control.SetCancelHandler({});
        lock.lock();
        --m_Running;
        return result;
    }

    // Test's side.
    void Report(const BuildFigures &figures)
    {
        const std::lock_guard lock(m_Mutex);
        m_Cues.push_back(figures);
        m_Changed.notify_all();
    }
    void Finish(const BuildOutcome &result)
    {
        const std::lock_guard lock(m_Mutex);
        m_Finish = result;
        m_Changed.notify_all();
    }
    [[nodiscard]] QList<BuildCall> Calls() const
    {
        const std::lock_guard lock(m_Mutex);
        return m_Calls;
    }
    // A Build call is under way on the build thread.
    [[nodiscard]] bool Running() const
    {
        const std::lock_guard lock(m_Mutex);
        return m_Running > 0;
    }
    void Reset()
    {
        const std::lock_guard lock(m_Mutex);
        m_Calls.clear();
        validated.clear();
        validationMessage.clear();
        outcome = {true, false, {}};
        hold = false;
        m_Cues.clear();
        m_Finish.reset();
        m_Cancelled = false;
    }

    QString validationMessage;
    BuildOutcome outcome{true, false, {}};
    bool hold = false; // set before the build starts
    mutable QList<PackagerValues> validated;

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    QList<BuildCall> m_Calls;
    std::deque<BuildFigures> m_Cues;
    std::optional<BuildOutcome> m_Finish;
    bool m_Cancelled = false;
    int m_Running = 0;
};

} // namespace vk::testing
