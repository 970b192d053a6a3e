// Fresh temporary names beside the package, for the files that become the package and its
// receipt only once complete.
#pragma once

#include <functional>
#include <string>

#include "platform/status.h"

namespace vk {

// Calls `create` with random names ".vkpf-XXXXXXXX.tmp" in `folder` (the rename at the end then
// stays within one file system) until one does not fail with EEXIST, at most 100 times.
// `*path` receives the name that worked; it is empty when `create` failed, whose status is
// returned.
[[nodiscard]] platform::Status
CreateUnderFreshName(const std::string &folder,
                     const std::function<platform::Status(const std::string &)> &create,
                     std::string *path);

// `name` in `folder`, with one '/' between them.
[[nodiscard]] std::string JoinPath(const std::string &folder, const std::string &name);

} // namespace vk
