// Well-formed UTF-8, checked one sequence at a time: for printing names safely and for writing
// text into documents that must hold valid UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

namespace vk {

// Length (1 to 4) of the well-formed UTF-8 sequence that starts at `at` in `text`, or 0 when
// there is none there: a stray continuation byte, a lead byte that starts no sequence, a
// sequence cut short, an overlong form, a surrogate, or a code point above U+10FFFF (RFC 3629).
// An ASCII byte, control characters included, is a sequence of 1. 0 as well when `at` is at or
// past the end.
[[nodiscard]] std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

} // namespace vk
