// The settings file: `<executable name>.ini` in the user's configuration folder ($XDG_CONFIG_HOME,
// else ~/.config). It remembers the last used folders between runs, section "Folders", keys
// "SourceFolder" and "OutputFolder", and may name the author identifier (section "Author", key
// "Identifier"), which the program only reads.
#pragma once

#include <QString>

namespace vk {

// Longest folder value handed back by LoadFolders, in characters; longer stored values are cut.
inline constexpr int kMaxFolderLength = 4095;

[[nodiscard]] QString SettingsFilePath();

// The text of `key` in section `group` of the INI file at `path`, empty when there is none. A value
// edited by hand is read whole, commas and all.
[[nodiscard]] QString ReadTextValue(const QString &path, const QString &group, const QString &key);

// Fills both folders from the settings file. A missing or unreadable file or key gives an empty
// string; nothing is reported.
void LoadFolders(QString &sourceFolder, QString &outputFolder);

// Writes both folders, empty ones as keys with nothing after "=". A file that cannot be written is
// ignored: the next run starts with the folders last saved.
void SaveFolders(const QString &sourceFolder, const QString &outputFolder);

} // namespace vk
