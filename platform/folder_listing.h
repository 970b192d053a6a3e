// Folder contents in the file system's own listing order.
#pragma once

#include <string>
#include <vector>

namespace vk::platform {

// Fills `names` with the names of the folder's entries in the order readdir delivers them (never
// sorted), hidden names included, "." and ".." left out. Names are the bytes the file system holds,
// valid UTF-8 or not. Returns 0, or the errno of the failed open or read (then `names` holds what
// was read before the failure).
[[nodiscard]] int ListFolder(const std::string &path, std::vector<std::string> &names);

} // namespace vk::platform
