// Deflate throughput and ratio on two real corpora, ours beside zlib at level 8 in the same run.
//
// Corpora: the HTML pages of the Python 3.11 documentation (a real web site, Debian package
// python3.11-doc) concatenated in name order, and a large shared library. Override with
// VK_BENCH_HTML_DIR and VK_BENCH_BINARY. Both compressors keep their state between iterations
// (as the archive writer keeps its context between entries) and write into a 16 KiB buffer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "zip/deflate/deflate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes &out, const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    out.insert(out.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char *EnvOr(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

const Bytes &HtmlCorpus()
{
    static const Bytes corpus = [] {
        std::vector<std::filesystem::path> pages;
        std::error_code ec;
        const std::filesystem::path root =
                EnvOr("VK_BENCH_HTML_DIR", "/usr/share/doc/python3.11/html");
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec) && it->path().extension() == ".html")
                pages.push_back(it->path());
        }
        std::sort(pages.begin(), pages.end());
        Bytes out;
        for (const auto &page : pages)
            Append(out, page);
        return out;
    }();
    return corpus;
}

const Bytes &BinaryCorpus()
{
    static const Bytes corpus = [] {
        Bytes out;
        Append(out, EnvOr("VK_BENCH_BINARY", "/usr/lib/x86_64-linux-gnu/libclang-cpp.so.14"));
        return out;
    }();
    return corpus;
}

struct MemoryEntry
{
    const Bytes *input;
    std::size_t position;
    std::size_t written;
};

int ReadMemory(vk::DeflateContext *context, std::uint8_t *destination, std::uint32_t capacity)
{
    auto &entry = *static_cast<MemoryEntry *>(context->owner);
    const std::size_t n = std::min<std::size_t>(capacity, entry.input->size() - entry.position);
    std::copy_n(entry.input->data() + entry.position, n, destination);
    entry.position += n;
    return static_cast<int>(n);
}

void CountOutput(void *owner, const std::uint8_t *bytes, std::uint32_t *size)
{
    auto &entry = *static_cast<MemoryEntry *>(owner);
    benchmark::DoNotOptimize(bytes);
    entry.written += *size;
    *size = 0;
}

void Report(benchmark::State &state, std::size_t in, std::size_t out)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in));
    state.counters["ratio"] = in == 0 ? 0.0 : static_cast<double>(out) / static_cast<double>(in);
    state.counters["MB"] = static_cast<double>(in) / 1e6;
}

void Ours(benchmark::State &state, const Bytes &input)
{
    if (input.empty()) {
        state.SkipWithError("corpus not found");
        return;
    }
    vk::DeflateContextPtr context(vk::deflate_alloc());
    std::vector<std::uint8_t> io_buffer(vk::kOutputBufferSize);
    std::size_t out = 0;
    for (auto _ : state) {
        MemoryEntry entry{&input, 0, 0};
        vk::DeflateContext &z = *context;
        vk::deflate_begin_entry(z);
        z.read_input = ReadMemory;
        z.write_output = CountOutput;
        z.owner = &entry;
        z.level = 8;
        vk::bits_init(z, io_buffer.data(), vk::kOutputBufferSize, true);
        std::uint16_t attributes = 0, flags = 0;
        vk::ct_init(z, &attributes);
        vk::match_init(z, 8, &flags);
        const std::uint32_t size = vk::deflate_stream(z);
        if (z.failure != nullptr || size != entry.written) {
            state.SkipWithError("compression failed");
            return;
        }
        out = entry.written;
    }
    Report(state, input.size(), out);
}

void Zlib8(benchmark::State &state, const Bytes &input)
{
    if (input.empty()) {
        state.SkipWithError("corpus not found");
        return;
    }
    z_stream z{};
    if (deflateInit2(&z, 8, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        state.SkipWithError("deflateInit2 failed");
        return;
    }
    std::vector<std::uint8_t> io_buffer(vk::kOutputBufferSize);
    std::size_t out = 0;
    for (auto _ : state) {
        deflateReset(&z);
        z.next_in = const_cast<Bytef *>(input.data());
        z.avail_in = static_cast<uInt>(input.size());
        std::size_t written = 0;
        int rc = Z_OK;
        while (rc == Z_OK) {
            z.next_out = io_buffer.data();
            z.avail_out = static_cast<uInt>(io_buffer.size());
            rc = deflate(&z, Z_FINISH);
            written += io_buffer.size() - z.avail_out;
            benchmark::DoNotOptimize(io_buffer.data());
        }
        if (rc != Z_STREAM_END) {
            state.SkipWithError("zlib deflate failed");
            break;
        }
        out = written;
    }
    deflateEnd(&z);
    Report(state, input.size(), out);
}

void BM_Html_Ours(benchmark::State &state)
{
    Ours(state, HtmlCorpus());
}
void BM_Html_Zlib8(benchmark::State &state)
{
    Zlib8(state, HtmlCorpus());
}
void BM_Binary_Ours(benchmark::State &state)
{
    Ours(state, BinaryCorpus());
}
void BM_Binary_Zlib8(benchmark::State &state)
{
    Zlib8(state, BinaryCorpus());
}

} // namespace

// One pass over a corpus takes seconds; the median of three shrugs off a busy machine.
#define VK_DEFLATE_BENCH(name)                                                                     \
    BENCHMARK(name)                                                                                \
            ->Unit(benchmark::kMillisecond)                                                        \
            ->Iterations(1)                                                                        \
            ->Repetitions(3)                                                                       \
            ->ReportAggregatesOnly(true)
VK_DEFLATE_BENCH(BM_Html_Ours);
VK_DEFLATE_BENCH(BM_Html_Zlib8);
VK_DEFLATE_BENCH(BM_Binary_Ours);
VK_DEFLATE_BENCH(BM_Binary_Zlib8);

BENCHMARK_MAIN();
