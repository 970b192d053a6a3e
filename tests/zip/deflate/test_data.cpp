/*
 * Builds deterministic test inputs: the random ones draw from an Rng seeded by their argument, so
 * equal arguments give equal bytes. MixedBytes chains the other generators and takes each run's
 * seed from its own Rng. UniqueTrigramBytes and FibonacciDistances record every 3-byte string they
 * write in a bitmap of 2^24 bits, keyed by the three bytes packed high to low, which fixes exactly
 * which matches a compressor can find in their output.
 */
#include "test_data.h"

#include <algorithm>
#include <string_view>

namespace vk::test {

ByteVector RandomBytes(std::size_t size, std::uint64_t seed)
{
    Rng rng(seed);
    ByteVector out(size);
    // Each byte takes one draw and keeps only its top 8 bits.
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
    // A word, its separator and a digit add at most 20 bytes, so the loop never ends past size +
    // 19; the resize then cuts the last word to exactly `size`.
    out.reserve(size + 32);
    while (out.size() < size) {
        const auto word = kWords[rng.Below(std::size(kWords))];
        out.insert(out.end(), word.begin(), word.end());
        // Newline, comma and period each come 1 time in 16; a space comes the other 13 times.
        const auto r = rng.Below(16);
        out.push_back(r == 0 ? '\n' : r == 1 ? ',' : r == 2 ? '.' : ' ');
        // About one word in 64 is followed by a digit, a byte that no vocabulary word contains.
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

ByteVector Concatenate(std::initializer_list<ByteVector> parts)
{
    ByteVector out;
    for (const ByteVector &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

ByteVector Periodic(std::size_t size, std::size_t period, std::uint64_t seed)
{
    const ByteVector unit = RandomBytes(period, seed);
    ByteVector out(size);
    // Byte n is unit[n % period]: with period 3 and unit "abc", size 7 gives "abcabca".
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
        // A candidate that would repeat a 3-byte string is dropped and drawn again; the first two
        // bytes are taken unchecked, since no string ends at them yet.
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

ByteVector FibonacciDistances(std::uint64_t seed)
{
    // Distance codes 8 to 24 (distances 17 to 6144).
    constexpr int kCodes = 17;
    constexpr std::size_t kBase[kCodes] = {17,  25,  33,  49,   65,   97,   129,  193, 257,
                                           385, 513, 769, 1025, 1537, 2049, 3073, 4097};
    constexpr int kExtra[kCodes] = {3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11};
    Rng rng(seed);
    std::vector<int> codes;
    int a = 1, b = 1;
    // Counts are handed out from the far end: index 16 (code 24) and index 15 get 1 copy each, 14
    // gets 2, 13 gets 3, and index 0 (code 8) gets 1597, which makes 4180 in all.
    for (int code = kCodes - 1; code >= 0; --code) {
        codes.insert(codes.end(), static_cast<std::size_t>(a), code);
        const int next = a + b;
        a = b;
        b = next;
    }
    // A Fisher-Yates shuffle mixes the codes so that distances of every size are interleaved.
    for (std::size_t n = codes.size(); n > 1; --n)
        std::swap(codes[n - 1], codes[rng.Below(n)]);

    ByteVector out;
    std::vector<bool> seen(std::size_t{1} << 24); // 3-byte strings present so far
    std::vector<bool> free_source; // a fresh byte not yet copied
    auto key = [](std::uint8_t x, std::uint8_t y, std::uint8_t z) {
        return (std::size_t{x} << 16) | (std::size_t{y} << 8) | z;
    };
    auto append_fresh = [&] {
        for (;;) {
            const auto byte = static_cast<std::uint8_t>(rng.Below(64));
            const std::size_t n = out.size();
            if (n >= 2 && seen[key(out[n - 2], out[n - 1], byte)])
                continue;
            if (n >= 2)
                seen[key(out[n - 2], out[n - 1], byte)] = true;
            out.push_back(byte);
            free_source.push_back(true);
            return;
        }
    };
    // The 400 fresh bytes written first are sources for the short distances.
    while (out.size() < 400)
        append_fresh();
    for (std::size_t next = 0; next < codes.size(); ++next) {
        const int code = codes[next];
        const std::size_t span = std::size_t{1} << kExtra[code];
        // The loop bound is read again on each pass, so a deferred code is retried after the
        // others. Index 16 waits until out holds 4097 + 2048 = 6145 bytes.
        if (kBase[code] + span > out.size()) {
            codes.push_back(code); // too far back for now
            continue;
        }
        for (bool placed = false; !placed;) {
            // Every distance of the code, from a random start, until a source fits.
            const std::size_t start = rng.Below(span);
            for (std::size_t k = 0; k < span && !placed; ++k) {
                // With index 0 (code 8), base is 17 and span is 8, so a start of 5 tries distances
                // 22, 23, 24, 17, and so on up to 21.
                const std::size_t distance = kBase[code] + (start + k) % span;
                const std::size_t n = out.size();
                const std::size_t from = n - distance;
                // All 4 source bytes must still be unused fresh bytes, so each fresh byte is
                // copied at most once and no copy is copied again.
                if (!(free_source[from] && free_source[from + 1] && free_source[from + 2]
                      && free_source[from + 3]))
                    continue;
                // The strings that start just before the copy must be new, or the match would
                // begin early.
                if (seen[key(out[n - 2], out[n - 1], out[from])]
                    || seen[key(out[n - 1], out[from], out[from + 1])])
                    continue;
                seen[key(out[n - 2], out[n - 1], out[from])] = true;
                seen[key(out[n - 1], out[from], out[from + 1])] = true;
                for (std::size_t copied = 0; copied < 4; ++copied) {
                    free_source[from + copied] = false;
                    out.push_back(out[from + copied]);
                    free_source.push_back(false);
                }
                placed = true;
            }
            // Fresh bytes after a copy keep every string that starts in it new, so the match
            // ends after 4 bytes; they replace the source bytes used up, and make room when no
            // source fitted.
            for (int k = 0; k < 4; ++k)
                append_fresh();
        }
    }
    return out;
}

ByteVector MixedBytes(std::size_t size, std::uint64_t seed)
{
    Rng rng(seed);
    ByteVector out;
    out.reserve(size);
    while (out.size() < size) {
        // Runs are 1000 to 200999 bytes long, and the last run is cut to what remains.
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
            // Periods run from 1 to 40000; when the period is longer than the run, the run is only
            // a prefix of random bytes.
            part = Periodic(run, 1 + rng.Below(40000), rng.Next());
            break;
        }
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

} // namespace vk::test
