// What the dialog remembers between runs and who the author is, kept wherever the program keeps
// them: the dialog only asks.
#pragma once

#include <QString>

namespace vk {

class CDialogSettings
{
public:
    virtual ~CDialogSettings() = default;

    // The folders last saved; empty strings when none are remembered or they cannot be read.
    virtual void LoadFolders(QString &sourceFolder, QString &outputFolder) = 0;
    // Remembers both folders, whatever they hold. A failure to store them is not reported.
    virtual void SaveFolders(const QString &sourceFolder, const QString &outputFolder) = 0;
    // The text token protection puts in front of every archive name, followed by "_": ASCII
    // letters and digits only, never empty.
    [[nodiscard]] virtual QString AuthorIdentifier() = 0;
};

} // namespace vk
