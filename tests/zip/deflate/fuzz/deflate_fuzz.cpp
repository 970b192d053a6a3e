// libFuzzer target: compresses arbitrary input at a level and read split taken from its first
// two bytes, and checks that zlib and our own reader inflate it back, and that neither the split
// nor the entries compressed before it on the same context change a byte: one context is kept
// across inputs, as the archive writer keeps one across entries, and compared with a new one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "deflate_harness.h"
#include "stream_reader.h"
#include "zlib_inflate.h"

namespace {

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "deflate_fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace vk::test;
    static vk::DeflateContextPtr reused_context(vk::deflate_alloc());

    const int level = size > 0 ? 1 + data[0] % 8 : 8;
    const std::uint32_t largest = size > 1 ? 1 + data[1] * 7u : 1;
    const std::span<const std::uint8_t> input(data + std::min<std::size_t>(size, 2),
                                              size - std::min<std::size_t>(size, 2));

    CompressOptions options;
    options.level = level;
    const CompressResult whole = Compress(*reused_context, input, options);
    if (whole.failure != nullptr)
        Fail(whole.failure);
    if (whole.size != whole.bytes.size())
        Fail("returned size differs from the bytes written");

    const auto inflated = ZlibInflate(whole.bytes);
    if (!inflated || !std::equal(inflated->begin(), inflated->end(), input.begin(), input.end()))
        Fail("zlib does not inflate the stream back to the input");
    const auto info = ReadStream(whole.bytes);
    if (!info || !std::equal(info->output.begin(), info->output.end(), input.begin(), input.end()))
        Fail("our reader does not inflate the stream back to the input");

    options.chunk = [largest](std::size_t call, std::uint32_t) {
        return 1 + static_cast<std::uint32_t>((call * 2654435761u) % largest);
    };
    options.end_with_minus_one = (largest & 1) != 0;
    const CompressResult split = Compress(input, options);
    if (split.bytes != whole.bytes)
        Fail("a fresh context or a different read split changed the output");
    return 0;
}
