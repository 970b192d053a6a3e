// vkpack build: checks the arguments as the window checks its fields, then builds the package
// (or, with --dry-run, only checks and counts what it would hold).
#pragma once

#include "cli/command_line.h"

namespace vk::cli {

// Returns the exit status: 0 built, 1 the build failed (or its receipt), 2 invalid input.
[[nodiscard]] int RunBuild(const Arguments &arguments);

} // namespace vk::cli
