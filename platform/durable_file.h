// The few file operations that replace a package safely: create a fresh file, force it to disk,
// rename it over the old one, and make the rename itself durable. Each returns 0 or an errno value.
#pragma once

#include <string>
#include <string_view>

namespace vk::platform {

// Creates `path` empty; fails with EEXIST when anything of that name exists. Mode 0666 less the
// umask, like any file the user creates.
[[nodiscard]] int CreateNewFile(const std::string &path);

// Flushes the file's data and metadata to the device.
[[nodiscard]] int SyncFile(const std::string &path);

// Flushes a folder, so that a rename or creation within it survives a crash.
[[nodiscard]] int SyncFolder(const std::string &path);

// Atomically puts `from` in place of `to` (rename(2)); both lie in the same folder.
[[nodiscard]] int ReplaceFile(const std::string &from, const std::string &to);

[[nodiscard]] int RemoveFile(const std::string &path);

// Creates or truncates `path` and writes exactly `contents`; the close is checked too.
[[nodiscard]] int WriteWholeFile(const std::string &path, std::string_view contents);

} // namespace vk::platform
