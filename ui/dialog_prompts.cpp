#include "ui/dialog_prompts.h"

#include <QFileDialog>
#include <QMessageBox>

#include "ui/dialog_strings.h"

namespace vk {

namespace {

void ShowMessage(QWidget *owner, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, strings::kApplicationTitle, text, QMessageBox::Ok, owner);
    box.exec();
}

} // namespace

void CMessageBoxPrompts::Warn(QWidget *owner, const QString &text)
{
    ShowMessage(owner, QMessageBox::Warning, text);
}

void CMessageBoxPrompts::Inform(QWidget *owner, const QString &text)
{
    ShowMessage(owner, QMessageBox::Information, text);
}

std::optional<QString> CMessageBoxPrompts::ChooseFolder(QWidget *owner, const QString &title,
                                                        const QString &startFolder)
{
    // Linux paths are not bound to 259 characters, so the field's text is handed over whole; a
    // start folder that does not exist makes the browser open at its own default place.
    const QString chosen = QFileDialog::getExistingDirectory(owner, title, startFolder);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

} // namespace vk
