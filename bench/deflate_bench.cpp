// Deflate throughput and ratio on real corpora, ours beside zlib at level 8 in the same run, and
// the pipeline with two threads beside one thread on the HTML corpus and on one 100 MiB HTML
// input (the pages repeated).
//
// Corpora (each skipped when missing): the HTML pages of the Python 3.11 documentation
// (python3.11-doc) concatenated in name order; a tar of the packages' copyright files from
// /usr/share/doc, made at run time; the C headers below /usr/include concatenated (at most 64 MB);
// two shared libraries. Override the HTML folder with VK_BENCH_HTML_DIR and the first library
// with VK_BENCH_BINARY. Single-thread figures are per CPU second, so that other work on the
// machine disturbs them less; the pipeline's are per wall-clock second. Both compressors keep
// their state between iterations and write into a 16 KiB buffer. A summary table follows the
// usual rows: the medians side by side and ours/zlib.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "zip/deflate/deflate.h"
#include "zip/deflate/deflate_pipeline.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

constexpr std::size_t kHeaderLimit = 64u << 20;

void Append(Bytes &out, const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    out.insert(out.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char *EnvOr(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// Regular files below `root` whose names end in `extension`, in name order.
Bytes ConcatenateTree(const fs::path &root, const std::string &extension, std::size_t limit)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == extension)
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    Bytes out;
    for (const auto &file : files) {
        if (out.size() >= limit)
            break;
        Append(out, file);
    }
    return out;
}

// Plain documentation text as a tar, as an author's folder of notes would be packed.
Bytes CopyrightTar()
{
    Bytes out;
    FILE *tar = popen("cd /usr/share/doc && tar -cf - */copyright 2>/dev/null", "r");
    if (tar == nullptr)
        return out;
    std::uint8_t chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, tar)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    pclose(tar);
    return out;
}

Bytes FileBytes(const char *path)
{
    Bytes out;
    Append(out, path);
    return out;
}

struct Corpus
{
    std::string name;
    Bytes bytes;
};

std::vector<Corpus> &Corpora()
{
    static std::vector<Corpus> corpora = [] {
        std::vector<Corpus> c;
        c.push_back({"Html",
                     ConcatenateTree(EnvOr("VK_BENCH_HTML_DIR", "/usr/share/doc/python3.11/html"),
                                     ".html", SIZE_MAX)});
        c.push_back({"DocText", CopyrightTar()});
        c.push_back({"Headers", ConcatenateTree("/usr/include", ".h", kHeaderLimit)});
        c.push_back({"LibClang",
                     FileBytes(EnvOr("VK_BENCH_BINARY",
                                     "/usr/lib/x86_64-linux-gnu/libclang-cpp.so.14"))});
        c.push_back({"LibQtWidgets", FileBytes("/usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6")});
        return c;
    }();
    return corpora;
}

// The HTML pages repeated to 100 MiB: one large file, as the packer meets it.
const Bytes &Html100()
{
    static const Bytes bytes = [] {
        const Bytes &html = Corpora().front().bytes;
        Bytes out;
        constexpr std::size_t kSize = 100u << 20;
        out.reserve(kSize);
        while (!html.empty() && out.size() < kSize)
            out.insert(out.end(), html.begin(),
                       html.begin()
                               + static_cast<std::ptrdiff_t>(
                                       std::min(html.size(), kSize - out.size())));
        return out;
    }();
    return bytes;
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
    std::memcpy(destination, entry.input->data() + entry.position, n);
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
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(in));
    state.counters["ratio"] = in == 0 ? 0.0 : static_cast<double>(out) / static_cast<double>(in);
    state.counters["MB"] = static_cast<double>(in) / 1e6;
}

void Ours(benchmark::State &state, const Bytes &input)
{
    // Allocated as the engine allocates the contexts that search inputs of several MiB.
    vk::DeflateContextPtr context(vk::deflate_alloc(vk::DeflateMemory::Large));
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
        if (z.failure != nullptr || size != static_cast<std::uint32_t>(entry.written)) {
            state.SkipWithError("compression failed");
            return;
        }
        out = entry.written;
    }
    Report(state, input.size(), out);
}

void Zlib8(benchmark::State &state, const Bytes &input)
{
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

struct PipelineEntry
{
    const Bytes *input;
    std::size_t position;
};

std::int64_t ReadPipeline(void *user, std::uint8_t *destination, std::uint32_t capacity)
{
    auto &entry = *static_cast<PipelineEntry *>(user);
    const std::size_t n = std::min<std::size_t>(capacity, entry.input->size() - entry.position);
    std::memcpy(destination, entry.input->data() + entry.position, n);
    entry.position += n;
    return static_cast<std::int64_t>(n);
}

bool DiscardOutput(void *, const std::uint8_t *bytes, std::uint32_t)
{
    benchmark::DoNotOptimize(bytes);
    return true;
}

void Pipeline(benchmark::State &state, const Bytes &input, int threads)
{
    vk::CDeflatePipeline deflater(threads);
    std::uint64_t out = 0;
    for (auto _ : state) {
        PipelineEntry entry{&input, 0};
        vk::DeflateIo io;
        io.user = &entry;
        io.read = ReadPipeline;
        io.write = DiscardOutput;
        const vk::DeflateOutcome outcome = deflater.Run(io);
        if (outcome.status != vk::DeflateStatus::Ok) {
            state.SkipWithError("pipeline failed");
            return;
        }
        out = outcome.bytes_out;
    }
    Report(state, input.size(), out);
}

// Keeps the median row of every benchmark and prints them side by side at the end.
class SideBySideReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.aggregate_name != "median" || run.error_occurred)
                continue;
            const std::string name = run.run_name.function_name;
            const auto ratio = run.counters.find("ratio");
            const auto bytes = run.counters.find("bytes_per_second");
            if (ratio == run.counters.end() || bytes == run.counters.end())
                continue;
            m_Rows[name] = {bytes->second.value / 1e6, ratio->second.value};
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-14s %10s %10s %8s %10s %10s\n", "corpus", "ours MB/s", "zlib-8 MB/s",
                    "speed", "ours size", "zlib size");
        for (const Corpus &corpus : Corpora()) {
            const auto ours = m_Rows.find("Ours/" + corpus.name);
            const auto zlib = m_Rows.find("Zlib8/" + corpus.name);
            if (ours == m_Rows.end() || zlib == m_Rows.end())
                continue;
            std::printf("%-14s %10.1f %10.1f %7.2fx %10.4f %10.4f\n", corpus.name.c_str(),
                        ours->second.mb_per_s, zlib->second.mb_per_s,
                        ours->second.mb_per_s / zlib->second.mb_per_s, ours->second.ratio,
                        zlib->second.ratio);
        }
        for (const char *corpus : {"Html", "Html100"}) {
            const auto one = m_Rows.find(std::string("Pipeline1/") + corpus);
            const auto two = m_Rows.find(std::string("Pipeline2/") + corpus);
            if (one == m_Rows.end() || two == m_Rows.end())
                continue;
            std::printf("pipeline on %s, wall clock: 1 thread %.1f MB/s, 2 threads %.1f MB/s "
                        "(%.2fx), sizes %.4f and %.4f\n",
                        corpus, one->second.mb_per_s, two->second.mb_per_s,
                        two->second.mb_per_s / one->second.mb_per_s, one->second.ratio,
                        two->second.ratio);
        }
    }

private:
    struct Row
    {
        double mb_per_s;
        double ratio;
    };
    std::map<std::string, Row> m_Rows;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // One pass over a corpus takes a second or more; the median of three shrugs off a busy
    // machine.
    auto configure = [](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
        return b;
    };
    for (const Corpus &corpus : Corpora()) {
        if (corpus.bytes.empty()) {
            std::fprintf(stderr, "corpus %s not found, skipped\n", corpus.name.c_str());
            continue;
        }
        const Bytes *bytes = &corpus.bytes;
        configure(benchmark::RegisterBenchmark(("Ours/" + corpus.name).c_str(),
                                               [bytes](benchmark::State &s) { Ours(s, *bytes); }));
        configure(benchmark::RegisterBenchmark(("Zlib8/" + corpus.name).c_str(),
                                               [bytes](benchmark::State &s) { Zlib8(s, *bytes); }));
    }
    const Bytes *html = &Corpora().front().bytes;
    if (!html->empty()) {
        for (const char *corpus : {"Html", "Html100"}) {
            const Bytes *input = std::string(corpus) == "Html" ? html : &Html100();
            for (int threads : {1, 2})
                configure(benchmark::RegisterBenchmark(
                                  ("Pipeline" + std::to_string(threads) + "/" + corpus).c_str(),
                                  [input, threads](benchmark::State &s) {
                                      Pipeline(s, *input, threads);
                                  }))
                        ->UseRealTime();
        }
    }
    SideBySideReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
