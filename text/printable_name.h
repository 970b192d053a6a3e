// Names as messages and listings print them. A name is whatever bytes the file system or a package
// holds: printed raw, a line break in it forges a line of output and an escape sequence drives the
// terminal. So every name is printed through PrintableName: one name, one piece of one line.
#pragma once

#include <string>
#include <string_view>

namespace vk {

// `bytes` with every byte that is not part of printable UTF-8 written as "\xNN" (two lower-case
// hex digits): ASCII control characters and DEL, the C1 controls U+0080..U+009F, and every byte of
// an invalid, overlong or surrogate sequence. A backslash is doubled, so the result reads back
// unambiguously. Valid printable UTF-8 is kept as it is.
[[nodiscard]] std::string PrintableName(std::string_view bytes);

} // namespace vk
