// vkpack list: the entries of a package from its central directory alone, for scripts.
#pragma once

#include <string>

namespace vk::cli {

// One escaped name per line on stdout, or with `json` one JSON document of every entry's
// directory fields. Returns 0, or 1 when the package cannot be read (the reason on stderr).
[[nodiscard]] int RunList(const std::string &path, bool json);

} // namespace vk::cli
