// Whether an archive name can become a package file name on both Linux and Windows, where the
// viewer runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vk {

// The first reason `name` cannot name "<name>.vkpf" in the output folder, as a sentence; nullopt
// when it can. An empty name is left to the caller, which asks for one.
[[nodiscard]] std::optional<std::string> ArchiveNameProblem(std::string_view name);

} // namespace vk
