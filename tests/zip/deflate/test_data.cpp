#include "test_data.h"

#include <algorithm>
#include <string_view>

namespace vk::test {

ByteVector RandomBytes(std::size_t size, std::uint64_t seed)
{
    Rng rng(seed);
    ByteVector out(size);
    for (auto &b : out)
        b = static_cast<std::uint8_t>(rng.Next() >> 56);
    return out;
}

ByteVector TextBytes(std::size_t size, std::uint64_t seed)
{
    static constexpr std::string_view kWords[] = {
            "the",    "archive", "package", "viewer",  "<div class=\"note\">",
            "</div>", "of",      "and",     "window",  "deflate",
            "match",  "a",       "to",      "in",      "folder",
            "entry",  "<p>",     "</p>",    "Huffman", "block",
            "is",     "stored",  "with",    "data",    "code",
            "length", "distance"};
    Rng rng(seed);
    ByteVector out;
    out.reserve(size + 32);
    while (out.size() < size) {
        const auto word = kWords[rng.Below(std::size(kWords))];
        out.insert(out.end(), word.begin(), word.end());
        const auto r = rng.Below(16);
        out.push_back(r == 0 ? '\n' : r == 1 ? ',' : r == 2 ? '.' : ' ');
        if (rng.Below(64) == 0)
            out.push_back(static_cast<std::uint8_t>('0' + rng.Below(10)));
    }
    out.resize(size);
    return out;
}

ByteVector Repeated(std::size_t size, std::uint8_t byte)
{
    return ByteVector(size, byte);
}

ByteVector Periodic(std::size_t size, std::size_t period, std::uint64_t seed)
{
    const ByteVector unit = RandomBytes(period, seed);
    ByteVector out(size);
    for (std::size_t n = 0; n < size; ++n)
        out[n] = unit[n % period];
    return out;
}

ByteVector SkewedDistances(std::uint64_t seed)
{
    constexpr int kCodes = 18;
    constexpr int kDistanceBase[kCodes] = {1,  2,  3,  4,  5,  7,   9,   13,  17,
                                           25, 33, 49, 65, 97, 129, 193, 257, 385};
    constexpr int kDistanceExtra[kCodes] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7};
    Rng rng(seed);
    std::vector<int> codes;
    int a = 1, b = 1;
    for (int code = kCodes - 1; code >= 0; --code) {
        codes.insert(codes.end(), static_cast<std::size_t>(a), code);
        const int next = a + b;
        a = b;
        b = next;
    }
    for (std::size_t n = codes.size(); n > 1; --n)
        std::swap(codes[n - 1], codes[rng.Below(n)]);

    ByteVector out = RandomBytes(1024, seed + 1);
    for (const int code : codes) {
        const std::size_t distance = static_cast<std::size_t>(kDistanceBase[code])
                + rng.Below(std::size_t{1} << kDistanceExtra[code]);
        const std::size_t length = 4 + rng.Below(5);
        for (std::size_t n = 0; n < length; ++n)
            out.push_back(out[out.size() - distance]);
        if (rng.Below(10) < 3)
            out.push_back(static_cast<std::uint8_t>(rng.Next() >> 56));
    }
    return out;
}

ByteVector MixedBytes(std::size_t size, std::uint64_t seed)
{
    Rng rng(seed);
    ByteVector out;
    out.reserve(size);
    while (out.size() < size) {
        const std::size_t run = std::min(size - out.size(), 1000 + rng.Below(200000));
        ByteVector part;
        switch (rng.Below(4)) {
        case 0:
            part = TextBytes(run, rng.Next());
            break;
        case 1:
            part = RandomBytes(run, rng.Next());
            break;
        case 2:
            part = Repeated(run, static_cast<std::uint8_t>(rng.Next()));
            break;
        default:
            part = Periodic(run, 1 + rng.Below(40000), rng.Next());
            break;
        }
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

} // namespace vk::test
