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

ByteVector UniqueTrigramBytes(std::size_t size, std::uint64_t seed, unsigned limit)
{
    Rng rng(seed);
    std::vector<bool> seen(std::size_t{1} << 24);
    ByteVector out;
    out.reserve(size);
    while (out.size() < size) {
        const auto byte = static_cast<std::uint8_t>(rng.Below(limit));
        if (out.size() >= 2) {
            const std::size_t key = (std::size_t{out[out.size() - 2]} << 16)
                    | (std::size_t{out[out.size() - 1]} << 8) | byte;
            if (seen[key])
                continue;
            seen[key] = true;
        }
        out.push_back(byte);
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
