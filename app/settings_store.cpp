/*
 * Forwards each CDialogSettings call to the settings-file and author-identifier free functions, so
 * every call reads or writes the file afresh.
 */
#include "app/settings_store.h"

#include "app/author_identifier.h"
#include "app/settings_file.h"

namespace vk {

void CSettingsFileStore::LoadFolders(QString &sourceFolder, QString &outputFolder)
{
    vk::LoadFolders(sourceFolder, outputFolder);
}

void CSettingsFileStore::SaveFolders(const QString &sourceFolder, const QString &outputFolder)
{
    vk::SaveFolders(sourceFolder, outputFolder);
}

QString CSettingsFileStore::AuthorIdentifier()
{
    return LoadAuthorIdentifier();
}

} // namespace vk
