// An output that fails after N bytes, for every N: the failure is reported by the add or the
// close it hits, never passed over, and an output that recovers still gives a sound archive.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/memory_output.h"
#include "support/temp_tree.h"
#include "support/zip_parse.h"
#include "zip/archive_writer.h"

namespace vk {
namespace {

using test::Bytes;

// Drives the archive writer through an in-memory output whose shared state can refuse bytes after
// a set count (once or for good), fail seeks, or fail the final finish. Scenario writes six fixed
// entries, from files and from memory, and records each add's result and the archive size after
// it. A clean run supplies those sizes, FailurePoints turns them into byte counts to fail at, and
// each count is replayed on a new output. ExpectSoundArchive parses what was written and decrypts
// each entry, matching them against the sources whose add succeeded.
constexpr const char *kPassword = "fault-password";

// fromFile selects AddFileEntry with a file written into the temporary tree; otherwise the bytes
// are added from memory.
struct Source
{
    std::string name;
    Bytes content;
    bool fromFile;
};

// A small archive with every kind of record: deflated and stored, memory and file, an empty
// entry, data spanning several compressor buffers and the writer's own buffer.
class Scenario
{
public:
    explicit Scenario(std::size_t largeSize)
    {
        const std::string text = test::TextBytes(1500);
        m_Sources = {
                {"m_ContentIndex.dat", Bytes(24, 0x41), false},
                {"logo.zip", test::NoiseBytes(700, 3), true},
                {"page.html", Bytes(text.begin(), text.end()), true},
                {"empty.zip", {}, true},
                {"noise.bin", test::NoiseBytes(largeSize, 5), true},
                {"notes.gz", test::NoiseBytes(300, 9), false},
        };
        // m_Paths stays index-aligned with m_Sources: memory sources get an empty path, so
        // m_Paths[i] always belongs to source i.
        for (Source &s : m_Sources)
            if (s.fromFile)
                m_Paths.push_back(m_Tree.Write(s.name, s.content));
            else
                m_Paths.emplace_back();
    }

    const std::vector<Source> &Sources() const { return m_Sources; }

    // In a clean run, sizeAfterAdd[i] marks where entry i's bytes end in the output; closedSize is
    // the total that CloseArchive reports.
    struct Run
    {
        std::vector<ArchiveResult> adds;
        std::vector<std::uint64_t> sizeAfterAdd;
        ArchiveResult close = ArchiveOk;
        std::uint64_t closedSize = 0;
    };

    Run Write(const std::shared_ptr<test::MemoryOutputState> &state) const
    {
        Run run;
        // The options callback always returns 99, so whatever the writer takes from it is the same
        // in every run.
        ArchiveHandle *handle = CreateArchiveOn(std::make_unique<test::MemoryOutput>(state),
                                                kPassword, ArchiveOptions{[] { return 99u; }});
        // Every source is added even after one fails, so the later adds show how the writer
        // behaves once its output has failed.
        for (std::size_t i = 0; i < m_Sources.size(); ++i) {
            const Source &s = m_Sources[i];
            run.adds.push_back(s.fromFile ? AddFileEntry(handle, s.name.c_str(), m_Paths[i].c_str())
                                          : AddMemoryEntry(handle, s.name.c_str(), s.content.data(),
                                                           s.content.size()));
            run.sizeAfterAdd.push_back(ArchiveSize(handle));
        }
        run.close = CloseArchive(handle, &run.closedSize);
        return run;
    }

private:
    test::TempTree m_Tree;
    std::vector<Source> m_Sources;
    std::vector<std::string> m_Paths;
};

// Checks that `bytes` is a sound archive holding exactly the entries whose add succeeded.
void ExpectSoundArchive(const Bytes &bytes, const Scenario &scenario, const Scenario::Run &run,
                        const std::string &context)
{
    test::ParsedArchive archive;
    std::string error;
    ASSERT_TRUE(test::ParseArchive(bytes, archive, error)) << context << ": " << error;
    std::size_t next = 0;
    // Failed adds are skipped. The parsed entries must follow the successful adds in order, and
    // the check after the loop rules out extra entries.
    for (std::size_t i = 0; i < run.adds.size(); ++i) {
        if (run.adds[i] != ArchiveOk)
            continue;
        ASSERT_LT(next, archive.entries.size()) << context;
        const test::ParsedEntry &entry = archive.entries[next++];
        EXPECT_EQ(entry.central.name, scenario.Sources()[i].name) << context;
        Bytes content;
        EXPECT_TRUE(test::ExtractEntry(bytes, entry, kPassword, content, error))
                << context << ": " << error;
        EXPECT_EQ(content, scenario.Sources()[i].content) << context << " " << entry.central.name;
    }
    EXPECT_EQ(next, archive.entries.size()) << context;
}

// Positions at which the first sizes of interest lie: every byte of the small records, and a
// window around each boundary of the large run of data.
std::vector<std::uint64_t> FailurePoints(const Scenario::Run &clean, std::uint64_t stepInsideData)
{
    std::vector<std::uint64_t> points;
    std::uint64_t previous = 0;
    std::vector<std::uint64_t> ends = clean.sizeAfterAdd;
    ends.push_back(clean.closedSize);
    for (std::uint64_t end : ends) {
        // For each span [previous, end), keeps every n within 48 bytes of either end, a few bytes
        // either side of each 16384 and 65536 boundary, and each multiple of stepInsideData. For a
        // span 100..1000 with step 4999 this gives 100..147 and 952..999.
        for (std::uint64_t n = previous; n < end; ++n) {
            const bool nearEdge = n < previous + 48 || n + 48 >= end;
            const bool nearBuffer = (n % 65536) < 8 || (n % 65536) > 65528 || (n % 16384) < 4
                    || (n % 16384) > 16380;
            if (nearEdge || nearBuffer || n % stepInsideData == 0)
                points.push_back(n);
        }
        previous = end;
    }
    return points;
}

class FaultTest : public testing::TestWithParam<std::size_t>
{
};

TEST_P(FaultTest, OutputFailingForGoodIsReportedByTheAddOrCloseItHits)
{
    const Scenario scenario(GetParam());
    const auto cleanState = std::make_shared<test::MemoryOutputState>();
    const Scenario::Run clean = scenario.Write(cleanState);
    // The clean run must succeed fully before its sizes are used as the expected boundaries.
    for (ArchiveResult rc : clean.adds)
        ASSERT_EQ(rc, ArchiveOk);
    ASSERT_EQ(clean.close, ArchiveOk);
    ExpectSoundArchive(cleanState->bytes, scenario, clean, "clean run");

    for (std::uint64_t n : FailurePoints(clean, 4999)) {
        const auto state = std::make_shared<test::MemoryOutputState>();
        // The output accepts n bytes and refuses every later write.
        state->failAfter = n;
        const Scenario::Run run = scenario.Write(state);
        const std::string context = "failing after " + std::to_string(n) + " bytes";
        // Every add whose bytes all fit before the failure succeeds, every later one fails.
        for (std::size_t i = 0; i < run.adds.size(); ++i)
            EXPECT_EQ(run.adds[i] == ArchiveOk, clean.sizeAfterAdd[i] <= n)
                    << context << ", add " << i << " gave 0x" << std::hex << run.adds[i];
        // Every failure point lies below the clean closed size, so the close must fail too.
        EXPECT_NE(run.close, ArchiveOk) << context;
        EXPECT_LE(state->accepted, n);
        // The output is still finished even though writing failed.
        EXPECT_TRUE(state->finished) << context;
        // Stops at the first failing n, so one fault does not repeat across thousands of points.
        if (HasFailure())
            return;
    }
}

TEST_P(FaultTest, OutputRecoveringAfterOneShortWriteStillGivesASoundArchive)
{
    const Scenario scenario(GetParam());
    const auto cleanState = std::make_shared<test::MemoryOutputState>();
    const Scenario::Run clean = scenario.Write(cleanState);
    // The end of the last add is where the central directory starts: a short write before it hits
    // an entry, one after it hits the close.
    const std::uint64_t directoryStart = clean.sizeAfterAdd.back();

    for (std::uint64_t n : FailurePoints(clean, 9973)) {
        const auto state = std::make_shared<test::MemoryOutputState>();
        state->failAfter = n;
        // Only the first refused write fails; later writes go through, so the writer can carry on.
        state->failOnce = true;
        const Scenario::Run run = scenario.Write(state);
        const std::string context = "one short write at byte " + std::to_string(n);
        std::size_t failed = 0;
        for (ArchiveResult rc : run.adds)
            failed += rc != ArchiveOk;
        if (n < directoryStart) {
            // Exactly the entry that was being written fails; the others, and the close, do not.
            EXPECT_EQ(failed, 1u) << context;
            EXPECT_EQ(run.close, ArchiveOk) << context;
            ExpectSoundArchive(state->bytes, scenario, run, context);
        } else {
            EXPECT_EQ(failed, 0u) << context;
            EXPECT_EQ(run.close, ArchiveWriteFailed) << context;
        }
        // In both cases the size the close reports equals the bytes the output actually accepted.
        EXPECT_EQ(run.closedSize, state->accepted) << context;
        if (HasFailure())
            return;
    }
}

// The large entry fits the writer's buffer, or spans several of its flushes.
INSTANTIATE_TEST_SUITE_P(LargeEntry, FaultTest, testing::Values(5000, 70000),
                         [](const auto &testInfo) {
                             // The parameter becomes the test name's suffix, such as noise_70000.
                             return "noise_" + std::to_string(testInfo.param);
                         });

TEST(FaultTest, SeekFailureWhileRewritingALocalHeader)
{
    const auto state = std::make_shared<test::MemoryOutputState>();
    state->failSeek = true;
    // No password here. The failing seek hits the first add, which must report ArchiveSeekFailed.
    ArchiveHandle *handle = CreateArchiveOn(std::make_unique<test::MemoryOutput>(state), nullptr);
    const std::string data = "plain";
    EXPECT_EQ(AddMemoryEntry(handle, "a.zip", data.data(), data.size()), ArchiveSeekFailed);
    state->failSeek = false;
    // Once seeking works again, the next add succeeds and the failed entry leaves nothing behind:
    // the parsed archive holds b.zip alone.
    EXPECT_EQ(AddMemoryEntry(handle, "b.zip", data.data(), data.size()), ArchiveOk);
    EXPECT_EQ(CloseArchive(handle), ArchiveOk);
    test::ParsedArchive archive;
    std::string error;
    ASSERT_TRUE(test::ParseArchive(state->bytes, archive, error)) << error;
    ASSERT_EQ(archive.entries.size(), 1u);
    EXPECT_EQ(archive.entries[0].central.name, "b.zip");
    // b.zip's local header carries the size of its data, 5 bytes for plain.
    EXPECT_EQ(archive.entries[0].local.compressedSize, data.size());
}

TEST(FaultTest, OutputThatCannotBeClosedFailsTheClose)
{
    const auto state = std::make_shared<test::MemoryOutputState>();
    // Only the output's final finish fails, so the add succeeds and the close alone must report
    // ArchiveWriteFailed.
    state->failFinish = true;
    ArchiveHandle *handle = CreateArchiveOn(std::make_unique<test::MemoryOutput>(state), kPassword);
    const std::string data = "x";
    EXPECT_EQ(AddMemoryEntry(handle, "a", data.data(), data.size()), ArchiveOk);
    EXPECT_EQ(CloseArchive(handle), ArchiveWriteFailed);
}

} // namespace
} // namespace vk
