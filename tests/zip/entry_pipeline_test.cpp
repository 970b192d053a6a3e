// Entries encoded on several threads: the archive is byte for byte the one the same adds through
// AddFileEntry make, whatever the thread count and the memory budget; a failure is the first in
// the order of the adds; a cancel stops every thread quickly.
#include "zip/entry_pipeline.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/fault_file_system.h"
#include "support/memory_output.h"
#include "support/temp_tree.h"
#include "support/zip_parse.h"

namespace vk {
namespace {

using test::Bytes;

constexpr const char *kPassword = "quorin8352";

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
// Each step is many times slower under a sanitizer: the large files are kept smaller there, and
// the small budget shows a file whose output does not fit.
constexpr std::size_t kLarge = 1u << 20;
#else
constexpr std::size_t kLarge = 5u << 20;
#endif

// Mixed entries: empty, tiny, stored, several MB of text (two-thread deflate from 4 MiB on), and
// noise that deflates to more than a small budget (and, at 5 MiB, more than the default one).
class MixedTree
{
public:
    MixedTree()
    {
        Add("empty.txt", std::string());
        Add("tiny.txt", std::string("x"));
        Add("bundle.zip", test::TextBytes(300000));
        Add("docs/page.html", test::TextBytes(kLarge));
        Add("docs/empty.gz", std::string());
        Add("noise.bin", test::NoiseBytes(kLarge));
        for (int i = 0; i < 40; ++i)
            Add("many/f" + std::to_string(i) + ".css", test::TextBytes(100 + i * 997));
        // The headers carry each file's access time: read once now, a file keeps it (relatime)
        // through the builds compared.
        for (const File &file : files)
            (void)test::ReadWholeFile(file.path);
    }

    struct File
    {
        std::string name;
        std::string path;
    };
    std::vector<File> files;

private:
    template <typename Content>
    void Add(const std::string &name, const Content &content)
    {
        files.push_back({name, m_Tree.Write(name, content)});
    }

    test::TempTree m_Tree;
};

const MixedTree &Tree()
{
    static const MixedTree tree;
    return tree;
}

ArchiveOptions FixedSeed(platform::FileSystem *files = nullptr)
{
    ArchiveOptions options;
    options.seed = [n = 0x1234u]() mutable { return n += 0x9E3779B9u; };
    options.fileSystem = files;
    return options;
}

ArchiveHandle *Create(const std::shared_ptr<test::MemoryOutputState> &state,
                      platform::FileSystem *files = nullptr)
{
    return CreateArchiveOn(std::make_unique<test::MemoryOutput>(state), kPassword,
                           FixedSeed(files));
}

Bytes OneByOne()
{
    auto state = std::make_shared<test::MemoryOutputState>();
    ArchiveHandle *handle = Create(state);
    for (const auto &file : Tree().files)
        EXPECT_EQ(AddFileEntry(handle, file.name.c_str(), file.path.c_str()), ArchiveOk)
                << file.name;
    EXPECT_EQ(CloseArchive(handle), ArchiveOk);
    return state->bytes;
}

struct PipelineCase
{
    const char *name;
    unsigned threads;
    std::size_t budget;
};

class PipelineBytesTest : public testing::TestWithParam<PipelineCase>
{
};

TEST_P(PipelineBytesTest, SameBytesAsAddingOneByOne)
{
    // Entries from memory are dated by the wall clock: files only, so that two runs compare.
    static const Bytes expected = OneByOne();
    const PipelineCase &c = GetParam();
    auto state = std::make_shared<test::MemoryOutputState>();
    ArchiveHandle *handle = Create(state);
    std::atomic<std::uint64_t> read{0};
    std::uint64_t written = 0;
    {
        PipelineOptions options;
        options.threads = c.threads;
        options.memoryBudget = c.budget;
        options.bytesRead = [&](std::uint64_t n) { read += n; };
        options.entryWritten = [&](const std::string &, std::uint64_t n) { written += n; };
        CEntryPipeline pipeline(handle, options);
        for (const auto &file : Tree().files)
            ASSERT_EQ(pipeline.Add(file.name, file.path), ArchiveOk) << file.name;
        ASSERT_EQ(pipeline.Finish(), ArchiveOk);
    }
    ASSERT_EQ(CloseArchive(handle), ArchiveOk);
    ASSERT_EQ(state->bytes.size(), expected.size());
    const auto differ = std::mismatch(expected.begin(), expected.end(), state->bytes.begin());
    EXPECT_EQ(differ.first, expected.end())
            << "differs from the archive added one by one at " << (differ.first - expected.begin());
    EXPECT_EQ(read.load(), written);
    test::ParsedArchive archive;
    std::string error;
    ASSERT_TRUE(test::ParseArchive(state->bytes, archive, error)) << error;
    ASSERT_EQ(archive.entries.size(), Tree().files.size());
    Bytes content;
    const test::ParsedEntry &noise = archive.entries[5];
    ASSERT_TRUE(test::ExtractEntry(state->bytes, noise, kPassword, content, error)) << error;
    EXPECT_TRUE(content == test::NoiseBytes(kLarge));
}

INSTANTIATE_TEST_SUITE_P(
        ThreadsAndBudgets, PipelineBytesTest,
        testing::Values(PipelineCase{"one_thread", 1, 4u << 20},
                        PipelineCase{"two_threads", 2, 4u << 20},
                        PipelineCase{"four_threads", 4, 4u << 20},
                        PipelineCase{"eight_threads", 8, 4u << 20},
                        // Every deflated file but the tiny ones exceeds this budget.
                        PipelineCase{"four_threads_small_budget", 4, 100000},
                        PipelineCase{"eight_threads_no_budget", 8, 0}),
        [](const auto &info) { return std::string(info.param.name); });

// A failing file among many: the result is that of the first failing entry in order, whichever
// thread met its failure first; every thread is joined before the add returns.
TEST(PipelineFailureTest, FirstFailureInOrderIsReported)
{
    for (const unsigned threads : {1u, 4u}) {
        test::FaultFileSystem files;
        // The tiny file has vanished (opens on several threads come in any order, so the
        // failure is tied to the file, not to the n-th open); the large noise file after it is
        // cut short while read.
        files.CutSource("/noise.bin", 1000);
        auto state = std::make_shared<test::MemoryOutputState>();
        ArchiveHandle *handle = Create(state, &files);
        ArchiveResult rc = ArchiveOk;
        std::string failed;
        {
            PipelineOptions options;
            options.threads = threads;
            CEntryPipeline pipeline(handle, options);
            for (const auto &file : Tree().files) {
                const bool gone = file.name == "tiny.txt";
                rc = pipeline.Add(file.name, gone ? file.path + ".gone" : file.path);
                if (rc != ArchiveOk)
                    break;
            }
            if (rc == ArchiveOk)
                rc = pipeline.Finish();
            failed = pipeline.FailedName();
            EXPECT_EQ(pipeline.Failure().status.error(), ENOENT) << threads;
            EXPECT_EQ(pipeline.Add("late", Tree().files[0].path), rc); // stays failed
        }
        EXPECT_EQ(rc, ArchiveOpenFailed) << threads;
        EXPECT_EQ(failed, "tiny.txt") << threads;
        EXPECT_EQ(CloseArchive(handle), ArchiveOk);
    }
}

TEST(PipelineFailureTest, OutputFailureStopsEveryThread)
{
    auto state = std::make_shared<test::MemoryOutputState>();
    state->failAfter = 200000;
    ArchiveHandle *handle = Create(state);
    ArchiveResult rc = ArchiveOk;
    {
        PipelineOptions options;
        options.threads = 4;
        CEntryPipeline pipeline(handle, options);
        for (const auto &file : Tree().files) {
            rc = pipeline.Add(file.name, file.path);
            if (rc != ArchiveOk)
                break;
        }
        if (rc == ArchiveOk)
            rc = pipeline.Finish();
        EXPECT_EQ(pipeline.Failure().status.error(), ENOSPC);
    }
    EXPECT_EQ(rc, ArchiveWriteFailed);
    EXPECT_NE(CloseArchive(handle), ArchiveOk);
}

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
// Four large files on eight busy threads, each step several times slower.
constexpr auto kCancelBound = std::chrono::milliseconds(5000);
#else
constexpr auto kCancelBound = std::chrono::milliseconds(500);
#endif

// A cancel while a large file is encoded (and others wait on the budget) ends the add or Finish
// at once with ArchiveCancelled, every thread joined.
TEST(PipelineCancelTest, StopsEveryThreadQuickly)
{
    for (const unsigned threads : {1u, 2u, 4u}) {
        test::TempTree tree;
        const std::string big = tree.Write("big.txt", test::TextBytes(8 * kLarge));
        auto state = std::make_shared<test::MemoryOutputState>();
        state->keepBytes = false;
        ArchiveHandle *handle = Create(state);
        std::atomic<bool> cancel{false};
        std::atomic<bool> started{false};
        std::chrono::steady_clock::time_point cancelledAt;
        std::chrono::steady_clock::time_point returned;
        ArchiveResult rc = ArchiveOk;
        std::thread canceller([&] {
            while (!started)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            cancelledAt = std::chrono::steady_clock::now();
            cancel = true;
        });
        {
            PipelineOptions options;
            options.threads = threads;
            options.memoryBudget = 256 * 1024;
            options.cancel = &cancel;
            options.bytesRead = [&](std::uint64_t) { started = true; };
            CEntryPipeline pipeline(handle, options);
            for (int i = 0; i < 4 && rc == ArchiveOk; ++i)
                rc = pipeline.Add("big" + std::to_string(i), big);
            if (rc == ArchiveOk)
                rc = pipeline.Finish();
            returned = std::chrono::steady_clock::now();
        }
        canceller.join();
        EXPECT_EQ(rc, ArchiveCancelled) << threads;
        // Encoding the rest would take seconds (minutes under a sanitizer); the threads look at
        // the flag between blocks. The bound leaves room for a loaded machine.
        EXPECT_LT(returned - cancelledAt, kCancelBound) << threads;
        (void)CloseArchive(handle);
    }
}

} // namespace
} // namespace vk
