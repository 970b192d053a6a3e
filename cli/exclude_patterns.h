// --exclude: which paths below the source folder a build (and its verify) leaves out.
#pragma once

#include <string>
#include <vector>

#include "packager/source_walk.h"

namespace vk::cli {

// A predicate for the walk, or an empty one for no patterns. A pattern is an fnmatch(3) pattern:
// one without '/' is matched against every file and folder name (".git", "*.bak", "~*"), one with
// '/' against the whole path below the source folder, its '*' never crossing a '/'
// ("images/*.psd"). A trailing '/' is ignored; a folder left out is left out with all it holds.
[[nodiscard]] ExclusionPredicate MakeExclusion(std::vector<std::string> patterns);

} // namespace vk::cli
