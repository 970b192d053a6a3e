#include "ui/dialog_prompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>

#include "ui/dialog_strings.h"

namespace vk {

namespace {

void ShowMessage(QWidget *owner, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, strings::kApplicationTitle, text, QMessageBox::Ok, owner);
    box.exec();
}

// Qt's file dialog keeps its history, sidebar and last folder in the user-scope settings of
// "QtProject", and writes them whenever a dialog closes: a QtProject.conf the author never asked
// for, beside our own settings file. User-scope settings are pointed at a path under which no file
// can ever be made (/dev/null is no folder, even for root), so the browser reads nothing and its
// writes fail quietly. The program's own settings are opened by full path and stay where they are.
void KeepFileDialogStateUnsaved()
{
    static const QString kNowhere = QStringLiteral("/dev/null");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, kNowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, kNowhere);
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
    KeepFileDialogStateUnsaved();
    // Linux paths are not bound to 259 characters, so the field's text is handed over whole; a
    // start folder that does not exist makes the browser open at its own default place.
    const QString chosen = QFileDialog::getExistingDirectory(owner, title, startFolder);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

} // namespace vk
