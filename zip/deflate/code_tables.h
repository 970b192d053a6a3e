// The fixed tables of RFC 1951 (section 3.2.5 to 3.2.7) that the block coder uses as given.
#pragma once

#include <cstdint>

#include "zip/deflate/deflate_context.h"

namespace vk {

// Extra bits of the length codes 257 to 285 (indexed by code - 257).
inline constexpr std::uint8_t kLengthExtraBits[kLengthCodes] = {
        0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

inline constexpr std::uint8_t kDistanceExtraBits[kDistanceCodes] = {
        0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Code-length symbols 16 (repeat 3-6), 17 (zeros 3-10) and 18 (zeros 11-138).
inline constexpr int kRepeatPrevious = 16;
inline constexpr int kRepeatZeros3To10 = 17;
inline constexpr int kRepeatZeros11To138 = 18;
inline constexpr std::uint8_t kCodeLengthExtraBits[kCodeLengthCodes] = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};

// The order in which the code-length code lengths are sent.
inline constexpr std::uint8_t kCodeLengthOrder[kCodeLengthCodes] = {
        16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Length of the fixed literal/length code of `symbol` (0 to 287).
constexpr int FixedLiteralLength(int symbol)
{
    return symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
}

inline constexpr int kFixedDistanceLength = 5;

} // namespace vk
