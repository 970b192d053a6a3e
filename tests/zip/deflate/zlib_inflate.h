// zlib's raw inflate as an independent reader of our streams (tests only).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vk::test {

// The bytes a raw deflate stream inflates to, or nothing when zlib rejects the stream, finds it
// incomplete, or finds bytes after its end.
std::optional<std::vector<std::uint8_t>> ZlibInflate(std::span<const std::uint8_t> stream);

} // namespace vk::test
