// The dialog's settings kept in the program's settings file, with the author identifier taken from
// it or from the account.
#pragma once

#include "ui/dialog_settings.h"

namespace vk {

class CSettingsFileStore final : public CDialogSettings
{
public:
    void LoadFolders(QString &sourceFolder, QString &outputFolder) override;
    void SaveFolders(const QString &sourceFolder, const QString &outputFolder) override;
    [[nodiscard]] QString AuthorIdentifier() override;
};

} // namespace vk
