// The two-thread pipeline and the one-thread run give the bytes of the archive writer's compressor,
// inflate back, and stop on a cancel, a failed read or a refused write.
#include "zip/deflate/deflate_pipeline.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "deflate_harness.h"
#include "test_data.h"
#include "zlib_inflate.h"

namespace vk::test {
namespace {

// Sanitized builds run several times slower.
#if defined(VK_DEFLATE_SANITIZED) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kLarge = 3u << 20;
#else
constexpr std::size_t kLarge = 12u << 20;
#endif

// An input in memory with reads and writes that fail or cancel on cue.
struct MemoryIo
{
    std::span<const std::uint8_t> input;
    std::size_t position = 0;
    // Largest count per read; reads of 1 byte up to this many when `varied_reads` is set.
    std::uint32_t largest_read = 0xFFFFFFFFu;
    bool varied_reads = false;
    std::uint64_t read_calls = 0;
    // Read fails once this many bytes have been returned.
    std::size_t fail_read_at = SIZE_MAX;
    // Raise `cancel` once this many bytes have been read / written.
    std::size_t cancel_at_read = SIZE_MAX;
    std::size_t cancel_at_write = SIZE_MAX;
    // Refuse writes once this many bytes have been taken.
    std::size_t refuse_write_at = SIZE_MAX;

    std::vector<std::uint8_t> output;
    std::size_t writes_after_refusal = 0;
    bool refused = false;
    std::atomic<bool> cancel{false};

    DeflateIo Io()
    {
        DeflateIo io;
        io.user = this;
        io.read = Read;
        io.write = Write;
        io.cancel = &cancel;
        return io;
    }

    static std::int64_t Read(void *user, std::uint8_t *destination, std::uint32_t capacity)
    {
        auto &self = *static_cast<MemoryIo *>(user);
        if (self.position >= self.fail_read_at)
            return -1;
        if (self.position >= self.cancel_at_read)
            self.cancel = true;
        std::size_t n = std::min<std::size_t>(capacity, self.input.size() - self.position);
        n = std::min<std::size_t>(n, self.largest_read);
        if (self.varied_reads)
            n = std::min<std::size_t>(n, 1 + (self.read_calls * 7919) % self.largest_read);
        n = std::min(n, self.fail_read_at - self.position);
        ++self.read_calls;
        if (n != 0) // an empty input has no data pointer to copy from
            std::memcpy(destination, self.input.data() + self.position, n);
        self.position += n;
        return static_cast<std::int64_t>(n);
    }

    static bool Write(void *user, const std::uint8_t *bytes, std::uint32_t size)
    {
        auto &self = *static_cast<MemoryIo *>(user);
        if (size == 0)
            ADD_FAILURE() << "an empty write";
        if (self.refused) {
            ++self.writes_after_refusal;
            return false;
        }
        if (self.output.size() + size > self.refuse_write_at) {
            self.refused = true;
            return false;
        }
        self.output.insert(self.output.end(), bytes, bytes + size);
        if (self.output.size() >= self.cancel_at_write)
            self.cancel = true;
        return true;
    }
};

struct PipelineCase
{
    std::string name;
    std::function<ByteVector()> make;

    friend void PrintTo(const PipelineCase &c, std::ostream *os) { *os << c.name; }
};

class PipelineBytesTest : public testing::TestWithParam<PipelineCase>
{
};

// One and two threads, whole and split reads: always the archive writer's bytes.
TEST_P(PipelineBytesTest, SameBytesAsTheArchiveWritersCompressor)
{
    const ByteVector input = GetParam().make();
    const CompressResult reference = Compress(input);
    ASSERT_EQ(reference.failure, nullptr);
    const auto inflated = ZlibInflate(reference.bytes);
    ASSERT_TRUE(inflated.has_value() && *inflated == input);

    for (int threads : {1, 2}) {
        for (std::uint32_t largest_read : {0xFFFFFFFFu, 5000u}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, reads up to " << largest_read);
            CDeflatePipeline deflater(threads);
            MemoryIo io;
            io.input = input;
            io.largest_read = largest_read;
            io.varied_reads = largest_read != 0xFFFFFFFFu;
            const DeflateOutcome outcome = deflater.Run(io.Io());
            EXPECT_EQ(outcome.status, DeflateStatus::Ok);
            EXPECT_EQ(outcome.failure, nullptr);
            EXPECT_EQ(outcome.bytes_in, input.size());
            EXPECT_EQ(outcome.bytes_out, io.output.size());
            EXPECT_TRUE(io.output == reference.bytes) << "the stream differs";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
        Inputs, PipelineBytesTest,
        testing::Values(PipelineCase{"Empty", [] { return ByteVector{}; }},
                        PipelineCase{"OneByte", [] { return ByteVector{0x61}; }},
                        PipelineCase{"Text", [] { return TextBytes(300000, 1); }},
                        // Incompressible: stored blocks, whose bytes must travel with the block.
                        PipelineCase{"Random", [] { return RandomBytes(400000, 2); }},
                        PipelineCase{"Zeros", [] { return Repeated(3000000, 0); }},
                        PipelineCase{"Period32506", [] { return Periodic(200000, 32506, 4); }},
                        PipelineCase{"Text65274", [] { return TextBytes(65274, 7); }},
                        PipelineCase{"LengthLimitRepair", [] { return FibonacciDistances(2); }},
                        PipelineCase{"LargeMixed", [] { return MixedBytes(kLarge, 12); }}),
        [](const auto &testInfo) { return testInfo.param.name; });

// Inputs whose parses resist joining: long matches that span segment boundaries, runs where two
// parses stay out of step, data without any match. Small segments make many boundaries.
struct SegmentCase
{
    std::string name;
    std::function<ByteVector()> make;

    friend void PrintTo(const SegmentCase &c, std::ostream *os) { *os << c.name; }
};

// `size` bytes in pieces of text, unmatched, random bytes and copies of earlier bytes (a copy of a
// few hundred to a few thousand bytes from up to 40000 back makes a chain of long matches).
ByteVector PiecesWithCopies(std::size_t size, std::uint64_t seed)
{
    Rng rng(seed);
    ByteVector out;
    while (out.size() < size) {
        const std::size_t run =
                std::min(size - out.size(), 1 + rng.Below(rng.Below(4) == 0 ? 60000 : 3000));
        switch (rng.Below(5)) {
        case 0: {
            const ByteVector part = TextBytes(run, rng.Next());
            out.insert(out.end(), part.begin(), part.end());
            break;
        }
        case 1: {
            const ByteVector part = RandomBytes(run, rng.Next());
            out.insert(out.end(), part.begin(), part.end());
            break;
        }
        case 2:
            out.insert(out.end(), run,
                       static_cast<std::uint8_t>(rng.Below(3) == 0 ? rng.Next() : 0));
            break;
        default:
            if (out.empty()) {
                out.push_back(static_cast<std::uint8_t>(rng.Next()));
                break;
            }
            const std::size_t distance = 1 + rng.Below(std::min<std::size_t>(out.size(), 40000));
            for (std::size_t n = 0; n < run; ++n)
                out.push_back(out[out.size() - distance]);
            break;
        }
    }
    return out;
}

DeflateOutcome RunPipeline(CDeflatePipeline &deflater, std::span<const std::uint8_t> input,
                           ByteVector &output, int level = 8,
                           std::uint32_t largest_read = 0xFFFFFFFFu)
{
    MemoryIo io;
    io.input = input;
    io.largest_read = largest_read;
    io.varied_reads = largest_read != 0xFFFFFFFFu;
    const DeflateOutcome outcome = deflater.Run(io.Io(), level);
    EXPECT_EQ(outcome.bytes_out, io.output.size());
    output = std::move(io.output);
    return outcome;
}

class PipelineSegmentsTest : public testing::TestWithParam<SegmentCase>
{
};

// Segments of a few KiB and overruns from one byte up: nearly every boundary needs a bridge or a
// join inside a long match, and the stitched stream must still be the compressor's.
TEST_P(PipelineSegmentsTest, ManySegmentBoundariesKeepTheBytes)
{
    const ByteVector input = GetParam().make();
    const CompressResult reference = Compress(input);
    ASSERT_EQ(reference.failure, nullptr);

    struct Setting
    {
        int threads;
        std::uint32_t segment;
        std::uint32_t overrun;
        std::uint32_t largest_read;
    };
    for (const Setting &setting :
         {Setting{2, 1024, 1, 0xFFFFFFFFu}, Setting{2, 4096, 300, 5000},
          Setting{3, 1500, 4096, 0xFFFFFFFFu}, Setting{2, 70000, 64, 0xFFFFFFFFu}}) {
        SCOPED_TRACE(testing::Message()
                     << setting.threads << " threads, segment " << setting.segment << ", overrun "
                     << setting.overrun << ", reads up to " << setting.largest_read);
        CDeflatePipeline deflater(setting.threads, {setting.segment, setting.overrun});
        ByteVector output;
        const DeflateOutcome outcome =
                RunPipeline(deflater, input, output, 8, setting.largest_read);
        EXPECT_EQ(outcome.status, DeflateStatus::Ok);
        EXPECT_EQ(outcome.failure, nullptr);
        EXPECT_EQ(outcome.bytes_in, input.size());
        EXPECT_TRUE(output == reference.bytes) << "the stream differs";
    }
}

INSTANTIATE_TEST_SUITE_P(
        Inputs, PipelineSegmentsTest,
        testing::Values(
                SegmentCase{"Text", [] { return TextBytes(200000, 21); }},
                // Stored blocks; the parses meet only at the rare chance matches.
                SegmentCase{"Random", [] { return RandomBytes(150000, 22); }},
                // Nothing to match at all: the parses never meet and bridges run to the end.
                SegmentCase{"NoMatches", [] { return UniqueTrigramBytes(100000, 23); }},
                // Matches of 258 bytes out of step in every segment until the run ends.
                SegmentCase{"Zeros", [] { return Repeated(300000, 0); }},
                SegmentCase{"ZerosInsideText",
                            [] {
                                return Concatenate({TextBytes(50000, 24), Repeated(120000, 0),
                                                    TextBytes(50000, 25)});
                            }},
                SegmentCase{"Period1000", [] { return Periodic(200000, 1000, 26); }},
                SegmentCase{"Period32506", [] { return Periodic(150000, 32506, 27); }},
                // Stored blocks before and after the window's slides, and a last block that a
                // slide after the last step leaves without its bytes.
                SegmentCase{"RandomThenText",
                            [] {
                                return Concatenate({RandomBytes(70000, 28), TextBytes(70000, 29)});
                            }},
                SegmentCase{"Random65300", [] { return RandomBytes(65300, 30); }},
                SegmentCase{"Text65274", [] { return TextBytes(65274, 31); }},
                SegmentCase{"Text65536", [] { return TextBytes(65536, 32); }},
                SegmentCase{"CopiesAndRuns", [] { return PiecesWithCopies(400000, 33); }},
                SegmentCase{"LengthLimitRepair", [] { return FibonacciDistances(34); }}),
        [](const auto &testInfo) { return testInfo.param.name; });

// Random inputs, levels, segment sizes and thread counts; every stream against the compressor's.
TEST(PipelineSegmentsRandom, StitchedStreamsMatchTheCompressor)
{
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        Rng rng(seed * 7919);
        const ByteVector input =
                PiecesWithCopies(rng.Below(rng.Below(3) == 0 ? 20000 : 250000), rng.Next());
        CompressOptions options;
        options.level = 4 + static_cast<int>(rng.Below(5));
        const CompressResult reference = Compress(input, options);
        ASSERT_EQ(reference.failure, nullptr);

        const DeflatePipelineTuning tuning{static_cast<std::uint32_t>(1024 + rng.Below(20000)),
                                           static_cast<std::uint32_t>(1 + rng.Below(3000))};
        const int threads = 2 + static_cast<int>(rng.Below(3));
        CDeflatePipeline deflater(threads, tuning);
        ByteVector output;
        const DeflateOutcome outcome = RunPipeline(deflater, input, output, options.level);
        ASSERT_EQ(outcome.status, DeflateStatus::Ok);
        ASSERT_TRUE(output == reference.bytes)
                << "level " << options.level << ", " << threads << " threads, segment "
                << tuning.segment << ", overrun " << tuning.overrun << ", " << input.size()
                << " bytes";
    }
}

// Random inputs and levels through one reused object per thread count.
TEST(PipelineRandom, ReusedPipelinesMatchTheCompressorAtEveryLevel)
{
    CDeflatePipeline one(1);
    CDeflatePipeline two(2);
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        Rng rng(seed);
        const std::size_t size = rng.Below(rng.Below(2) == 0 ? 5000 : 400000);
        const ByteVector input =
                rng.Below(3) == 0 ? RandomBytes(size, rng.Next()) : MixedBytes(size, rng.Next());
        CompressOptions options;
        options.level = 1 + static_cast<int>(rng.Below(8));
        const CompressResult reference = Compress(input, options);
        ASSERT_EQ(reference.failure, nullptr);
        for (CDeflatePipeline *deflater : {&one, &two}) {
            MemoryIo io;
            io.input = input;
            const DeflateOutcome outcome = deflater->Run(io.Io(), options.level);
            ASSERT_EQ(outcome.status, DeflateStatus::Ok);
            ASSERT_TRUE(io.output == reference.bytes) << "level " << options.level;
        }
    }
}

// One way to stop a run, and the status it must end with.
struct StopCase
{
    const char *name;
    void (*arm)(MemoryIo &io);
    DeflateStatus status;

    friend void PrintTo(const StopCase &c, std::ostream *os) { *os << c.name; }
};

const StopCase kStops[] = {
        {"CancelRaisedBeforeTheStart", [](MemoryIo &io) { io.cancel = true; },
         DeflateStatus::Cancelled},
        {"CancelWhileReading", [](MemoryIo &io) { io.cancel_at_read = 256 * 1024; },
         DeflateStatus::Cancelled},
        // With two threads the write runs on the coding thread: the cancel comes from there.
        {"CancelFromTheWriter", [](MemoryIo &io) { io.cancel_at_write = 1; },
         DeflateStatus::Cancelled},
        {"ReadFailureMidStream",
         [](MemoryIo &io) {
             io.largest_read = 4096;
             io.fail_read_at = 100000;
         },
         DeflateStatus::ReadFailed},
        {"RefusedWrite", [](MemoryIo &io) { io.refuse_write_at = 20000; },
         DeflateStatus::WriteFailed},
};

class PipelineStopTest : public testing::TestWithParam<std::tuple<int, StopCase>>
{
protected:
    // Text: blocks of a few hundred KiB, so a stop between blocks comes long before the end.
    const ByteVector m_Input = TextBytes(3u << 20, 5);
};

// Every stop ends the run soon with its own status, hands on no byte after a refused write, reads
// nothing after a failed read, and leaves the object usable: the next run is complete and exact.
TEST_P(PipelineStopTest, EndsSoonWithItsOwnStatus)
{
    const auto &[threads, stop] = GetParam();
    CDeflatePipeline deflater(threads);
    MemoryIo io;
    io.input = m_Input;
    stop.arm(io);
    const DeflateOutcome outcome = deflater.Run(io.Io());
    EXPECT_EQ(outcome.status, stop.status);
    EXPECT_LT(outcome.bytes_in, m_Input.size() / 2) << "read on long after the stop";
    if (io.fail_read_at != SIZE_MAX) {
        EXPECT_EQ(outcome.bytes_in, io.fail_read_at);
        EXPECT_EQ(io.position, io.fail_read_at) << "read on after the failure";
    }
    if (io.refuse_write_at != SIZE_MAX) {
        EXPECT_EQ(io.writes_after_refusal, 0u);
        EXPECT_LE(outcome.bytes_out, io.refuse_write_at);
    } else {
        EXPECT_EQ(outcome.bytes_out, io.output.size());
    }

    MemoryIo again;
    again.input = m_Input;
    ASSERT_EQ(deflater.Run(again.Io()).status, DeflateStatus::Ok);
    EXPECT_TRUE(again.output == Compress(m_Input).bytes);
}

// Where no string repeats, the segments' parses never meet: past the first segment the calling
// thread parses the input on its own (stored blocks) and must stop there too.
TEST(PipelineStopDuringBridge, CancelAndRefusedWriteStopTheBridge)
{
    const ByteVector unmatched = UniqueTrigramBytes(4u << 20, 41);
    const StopCase stops[] = {
            {"CancelFromTheWriter", [](MemoryIo &io) { io.cancel_at_write = 400000; },
             DeflateStatus::Cancelled},
            {"RefusedWrite", [](MemoryIo &io) { io.refuse_write_at = 400000; },
             DeflateStatus::WriteFailed},
    };
    for (const StopCase &stop : stops) {
        CDeflatePipeline deflater(2);
        MemoryIo io;
        io.input = unmatched;
        stop.arm(io);
        const DeflateOutcome outcome = deflater.Run(io.Io());
        EXPECT_EQ(outcome.status, stop.status) << stop.name;
        EXPECT_LT(outcome.bytes_in, unmatched.size() / 2) << stop.name;
        EXPECT_LT(io.output.size(), 500000u) << stop.name;
        EXPECT_EQ(io.writes_after_refusal, 0u) << stop.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, PipelineStopTest,
                         testing::Combine(testing::Values(1, 2), testing::ValuesIn(kStops)),
                         [](const auto &testInfo) {
                             return std::string(std::get<1>(testInfo.param).name) + "_"
                                     + std::to_string(std::get<0>(testInfo.param)) + "Threads";
                         });

} // namespace
} // namespace vk::test
