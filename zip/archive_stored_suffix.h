// Which entries are stored rather than deflated: names whose suffix marks an already-compressed
// format.
#pragma once

#include <string_view>

namespace vk {

// True when the text from the last '.' of the whole name (directory parts included) equals, in
// any case, one of .Z .zip .zoo .arc .lzh .arj .gz .tgz. So pics/Photos.ZIP and x.tar.gz are
// stored; a.zip/readme, data.zipx and clip.mp3 are not.
[[nodiscard]] bool IsStoredSuffix(std::string_view name) noexcept;

} // namespace vk
