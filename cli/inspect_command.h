// vkpack inspect: lists a package, checks every entry, and decodes its index record.
#pragma once

#include <string>

namespace vk::cli {

// Returns the exit status: 0 every entry is sound, 1 something is wrong (each problem one line
// on stderr). With `json`, stdout holds one JSON document instead of the table.
[[nodiscard]] int RunInspect(const std::string &path, bool json);

} // namespace vk::cli
