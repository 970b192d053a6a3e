// Every question and message the dialog puts to the author goes through this seam, so tests can
// answer the folder browser and read the message boxes without a person at the screen.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace vk {

class CDialogPrompts
{
public:
    virtual ~CDialogPrompts() = default;

    // A modal message box with an OK button and the warning icon, captioned with the application
    // title. Returns when the author has dismissed it.
    virtual void Warn(QWidget *owner, const QString &text) = 0;
    // The same with the information icon.
    virtual void Inform(QWidget *owner, const QString &text) = 0;
    // The folder browser. Returns the chosen folder's path, or nothing when the author cancelled.
    [[nodiscard]] virtual std::optional<QString> ChooseFolder(QWidget *owner, const QString &title,
                                                              const QString &startFolder) = 0;
};

// The real thing: QMessageBox and QFileDialog.
class CMessageBoxPrompts final : public CDialogPrompts
{
public:
    void Warn(QWidget *owner, const QString &text) override;
    void Inform(QWidget *owner, const QString &text) override;
    [[nodiscard]] std::optional<QString> ChooseFolder(QWidget *owner, const QString &title,
                                                      const QString &startFolder) override;
};

} // namespace vk
