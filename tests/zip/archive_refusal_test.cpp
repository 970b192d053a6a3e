// What the writer refuses, and that a refusal leaves nothing behind and the writer usable.
#include <memory>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/memory_output.h"
#include "support/temp_tree.h"
#include "support/zip_parse.h"
#include "zip/archive_source.h"
#include "zip/archive_writer.h"

namespace vk {
namespace {

constexpr const char *kPassword = "pw";

// Builds an archive in memory through a MemoryOutput, so tests can inspect the bytes without
// touching disk.
struct Archive
{
    // Shared between the test and the output the writer owns, so the bytes, the accepted count and
    // the finished flag stay readable after the handle is closed.
    std::shared_ptr<test::MemoryOutputState> state = std::make_shared<test::MemoryOutputState>();
    // Null when creation failed or after Close, so the destructor closes only an archive the test
    // left open.
    ArchiveHandle *handle = nullptr;

    explicit Archive(const char *password = kPassword)
    {
        handle = CreateArchiveOn(std::make_unique<test::MemoryOutput>(state), password,
                                 ArchiveOptions{[] { return 7u; }});
    }
    ~Archive()
    {
        if (handle)
            (void)CloseArchive(handle);
    }
    // Clears the handle after closing, so the destructor never closes it a second time.
    ArchiveResult Close()
    {
        const ArchiveResult rc = CloseArchive(handle);
        handle = nullptr;
        return rc;
    }
    // A parse failure fails the test with the parser's message, and whatever was filled in is
    // still returned.
    test::ParsedArchive Parsed()
    {
        test::ParsedArchive archive;
        std::string error;
        EXPECT_TRUE(test::ParseArchive(state->bytes, archive, error)) << error;
        return archive;
    }
};

TEST(ArchiveHandleTest, NullAndForeignHandlesAreRefusedAndTouchNothing)
{
    Archive archive;
    const char data[] = "x";
    // Null handles are refused with ArchiveBadArgument even though "/etc/hostname" names a real
    // file, so only the handle decides the result.
    EXPECT_EQ(AddMemoryEntry(nullptr, "a", data, 1), ArchiveBadArgument);
    EXPECT_EQ(AddFileEntry(nullptr, "a", "/etc/hostname"), ArchiveBadArgument);
    EXPECT_EQ(CloseArchive(nullptr), ArchiveBadArgument);

    // Shares the real writer but is not a handle the writer created, so every call refuses it with
    // ArchiveWrongHandle.
    ArchiveHandle foreign{3, archive.handle->writer};
    EXPECT_EQ(AddMemoryEntry(&foreign, "a", data, 1), ArchiveWrongHandle);
    EXPECT_EQ(AddFileEntry(&foreign, "a", "/etc/hostname"), ArchiveWrongHandle);
    EXPECT_EQ(CloseArchive(&foreign), ArchiveWrongHandle);
    EXPECT_EQ(ArchiveSize(&foreign), 0u);
    // None of the refused calls reached the output: nothing was accepted and nothing was finished.
    EXPECT_EQ(archive.state->accepted, 0u);
    EXPECT_FALSE(archive.state->finished);

    // The real handle still works.
    EXPECT_EQ(AddMemoryEntry(archive.handle, "a.zip", data, 1), ArchiveOk);
    EXPECT_EQ(archive.Close(), ArchiveOk);
    EXPECT_EQ(archive.Parsed().entries.size(), 1u);
}

TEST(ArchiveHandleTest, OutputThatCannotBeCreatedGivesNoHandle)
{
    test::TempTree tree;
    // Each of these creations yields no handle: a missing parent folder, a folder as the target,
    // an empty path, a null path and a null output.
    EXPECT_EQ(CreateArchive(tree.Path("missing/folder/out.vkpf").c_str(), kPassword), nullptr);
    EXPECT_EQ(CreateArchive(tree.Root().c_str(), kPassword), nullptr);
    EXPECT_EQ(CreateArchive("", kPassword), nullptr);
    EXPECT_EQ(CreateArchive(nullptr, kPassword), nullptr);
    EXPECT_EQ(CreateArchiveOn(nullptr, kPassword), nullptr);
}

TEST(ArchiveHandleTest, FullDeviceFailsEveryAddAndTheClose)
{
    // /dev/full takes the open and refuses every write with "no space left on device".
    ArchiveHandle *handle = CreateArchive("/dev/full", kPassword);
    if (!handle)
        GTEST_SKIP() << "/dev/full cannot be opened here";
    const std::string data(1000, 'd');
    // The add fails at once, and the handle remains one that must still be closed.
    EXPECT_EQ(AddMemoryEntry(handle, "a.html", data.data(), data.size()), ArchiveWriteFailed);
    EXPECT_EQ(AddMemoryEntry(handle, "b.zip", data.data(), data.size()), ArchiveWriteFailed);
    // A failed write leaves the reported size at 0.
    EXPECT_EQ(ArchiveSize(handle), 0u);
    EXPECT_EQ(CloseArchive(handle), ArchiveWriteFailed);
}

TEST(ArchiveHandleTest, ExistingFileIsTruncated)
{
    test::TempTree tree;
    const std::string path = tree.Write("out.vkpf", std::string(5000, 'z'));
    ArchiveHandle *handle = CreateArchive(path.c_str(), kPassword);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(CloseArchive(handle), ArchiveOk);
    // The 5000 old bytes are gone; an empty archive is only its 22-byte end record.
    EXPECT_EQ(test::ReadWholeFile(path).size(), 22u);
}

// One refused add. The label names the test instance, and add performs the call that must return
// expected.
struct RefusedAdd
{
    std::string_view label;
    ArchiveResult expected;
    // Performs the add on the archive; `tree` holds files it may use.
    std::function<ArchiveResult(ArchiveHandle *, test::TempTree &)> add;

    friend void PrintTo(const RefusedAdd &c, std::ostream *os) { *os << c.label; }
};

class RefusedAddTest : public testing::TestWithParam<RefusedAdd>
{
};

// A refused add must write nothing and must leave the handle able to take the next entry.
TEST_P(RefusedAddTest, WritesNothingAndTheNextAddWorks)
{
    test::TempTree tree;
    Archive archive;
    ASSERT_NE(archive.handle, nullptr);
    EXPECT_EQ(GetParam().add(archive.handle, tree), GetParam().expected);
    EXPECT_EQ(ArchiveSize(archive.handle), 0u);
    const std::string good = tree.Write("good.txt", "content");
    EXPECT_EQ(AddFileEntry(archive.handle, "good.zip", good.c_str()), ArchiveOk);
    EXPECT_EQ(archive.Close(), ArchiveOk);
    const test::ParsedArchive parsed = archive.Parsed();
    ASSERT_EQ(parsed.entries.size(), 1u);
    // The good entry begins at offset 0, so no bytes from the refused attempt precede it.
    EXPECT_EQ(parsed.entries[0].central.localHeaderOffset, 0u);
}

// Passed with length 1, so only 'x' is added and never the terminator.
const char kByte[] = "x";

INSTANTIATE_TEST_SUITE_P(
        Refusals, RefusedAddTest,
        testing::Values(RefusedAdd{"null_name", ArchiveBadArgument,
                                   [](ArchiveHandle *h, test::TempTree &) {
                                       return AddMemoryEntry(h, nullptr, kByte, 1);
                                   }},
                        RefusedAdd{"empty_name", ArchiveBadArgument,
                                   [](ArchiveHandle *h, test::TempTree &) {
                                       return AddMemoryEntry(h, "", kByte, 1);
                                   }},
                        RefusedAdd{"name_of_260_bytes", ArchiveBadArgument,
                                   [](ArchiveHandle *h, test::TempTree &) {
                                       // The temporary string lives until the end of the full
                                       // expression, so its c_str stays valid during the call. At
                                       // 260 bytes it is refused, while 259 is accepted in
                                       // NameOf259BytesIsAccepted.
                                       return AddMemoryEntry(h, std::string(260, 'n').c_str(),
                                                             kByte, 1);
                                   }},
                        RefusedAdd{"memory_null", ArchiveBadArgument,
                                   [](ArchiveHandle *h, test::TempTree &) {
                                       return AddMemoryEntry(h, "a", nullptr, 1);
                                   }},
                        RefusedAdd{"memory_length_0", ArchiveBadArgument,
                                   [](ArchiveHandle *h, test::TempTree &) {
                                       return AddMemoryEntry(h, "a", kByte, 0);
                                   }},
                        // Refused on its length alone: the bytes are never read.
                        RefusedAdd{"memory_over_entry_limit", ArchiveBadArgument,
                                   [](ArchiveHandle *h, test::TempTree &) {
                                       return AddMemoryEntry(h, "a", kByte, kMaxEntrySize + 1);
                                   }},
                        RefusedAdd{"missing_file", ArchiveOpenFailed,
                                   [](ArchiveHandle *h, test::TempTree &tree) {
                                       // File problems return ArchiveOpenFailed rather than
                                       // ArchiveBadArgument; this holds for the missing file here
                                       // and for the null path, folder and FIFO below.
                                       return AddFileEntry(h, "a", tree.Path("missing").c_str());
                                   }},
                        RefusedAdd{"null_path", ArchiveOpenFailed,
                                   [](ArchiveHandle *h, test::TempTree &) {
                                       return AddFileEntry(h, "a", nullptr);
                                   }},
                        RefusedAdd{"folder", ArchiveOpenFailed,
                                   [](ArchiveHandle *h, test::TempTree &tree) {
                                       return AddFileEntry(h, "a", tree.Root().c_str());
                                   }},
                        // Opening a FIFO for reading would block until a writer comes.
                        RefusedAdd{"fifo", ArchiveOpenFailed,
                                   [](ArchiveHandle *h, test::TempTree &tree) {
                                       const std::string fifo = tree.Path("pipe");
                                       EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
                                       return AddFileEntry(h, "a", fifo.c_str());
                                   }},
                        // A sparse file: 4 GiB long without using the space.
                        RefusedAdd{"file_of_4_GiB", ArchiveBadArgument,
                                   [](ArchiveHandle *h, test::TempTree &tree) {
                                       const std::string big = tree.Write("big.bin", "");
                                       // Extends the empty file to 0x100000000 bytes, 4 GiB, and
                                       // it is refused with ArchiveBadArgument like an oversized
                                       // memory entry.
                                       EXPECT_EQ(truncate(big.c_str(), 0x100000000LL), 0);
                                       return AddFileEntry(h, "big.bin", big.c_str());
                                   }},
                        RefusedAdd{"file_one_byte_over_limit", ArchiveBadArgument,
                                   [](ArchiveHandle *h, test::TempTree &tree) {
                                       const std::string big = tree.Write("big.zip", "");
                                       // Exactly one byte past kMaxEntrySize, so the limit itself
                                       // is the largest size that may be accepted.
                                       EXPECT_EQ(truncate(big.c_str(),
                                                          static_cast<off_t>(kMaxEntrySize + 1)),
                                                 0);
                                       return AddFileEntry(h, "big.zip", big.c_str());
                                   }}),
        [](const auto &testInfo) { return std::string(testInfo.param.label); });

TEST(ArchiveLimitTest, NameOf259BytesIsAccepted)
{
    Archive archive;
    const std::string name(259, 'n');
    EXPECT_EQ(AddMemoryEntry(archive.handle, name.c_str(), kByte, 1), ArchiveOk);
    EXPECT_EQ(archive.Close(), ArchiveOk);
    // The 259-byte name reaches the central record unchanged.
    EXPECT_EQ(archive.Parsed().entries.at(0).central.name, name);
}

TEST(ArchiveLimitTest, TheArchiveFileItselfCannotBeAnEntry)
{
    test::TempTree tree;
    const std::string path = tree.Path("out.vkpf");
    ArchiveHandle *handle = CreateArchive(path.c_str(), kPassword);
    ASSERT_NE(handle, nullptr);
    // Adding the archive's own output file is refused, and the close still produces the 22-byte
    // end record alone.
    EXPECT_EQ(AddFileEntry(handle, "out.vkpf", path.c_str()), ArchiveOpenFailed);
    EXPECT_EQ(ArchiveSize(handle), 0u);
    EXPECT_EQ(CloseArchive(handle), ArchiveOk);
    EXPECT_EQ(test::ReadWholeFile(path).size(), 22u);
}

// Duplicate names are accepted. After kMaxArchiveEntries adds the next one is refused without
// changing the size, and the end record counts 65535 entries.
TEST(ArchiveLimitTest, The65536thEntryIsRefused)
{
    Archive archive;
    for (std::size_t i = 0; i < kMaxArchiveEntries; ++i)
        ASSERT_EQ(AddMemoryEntry(archive.handle, "e.zip", kByte, 1), ArchiveOk) << i;
    const std::uint64_t size = ArchiveSize(archive.handle);
    EXPECT_EQ(AddMemoryEntry(archive.handle, "e.zip", kByte, 1), ArchiveBadArgument);
    EXPECT_EQ(ArchiveSize(archive.handle), size);
    EXPECT_EQ(archive.Close(), ArchiveOk);
    const test::ParsedArchive parsed = archive.Parsed();
    EXPECT_EQ(parsed.end.totalEntries, 65535u);
    EXPECT_EQ(parsed.entries.size(), 65535u);
}

// The output already holds bytes before the archive, so that 32-bit offsets run out after a few
// hundred bytes of archive.
struct LateArchive
{
    std::shared_ptr<test::MemoryOutputState> state = std::make_shared<test::MemoryOutputState>();
    ArchiveHandle *handle = nullptr;

    // start is the offset at which the archive's first byte lands in the output. LateArchive has
    // no destructor, so each test closes its handle itself.
    explicit LateArchive(std::uint64_t start)
    {
        state->start = start;
        state->keepBytes = false;
        handle = CreateArchiveOn(std::make_unique<test::MemoryOutput>(state), kPassword);
    }
};

TEST(ArchiveLimitTest, LocalHeaderPast32BitsIsRefusedBeforeAnythingIsWritten)
{
    // 0xFFFFFFA0 is 96 bytes below 2^32. The first 100-byte entry fits, because its header starts
    // there.
    LateArchive archive(0xFFFFFFA0u);
    const std::string data(100, 'd');
    EXPECT_EQ(AddMemoryEntry(archive.handle, "a.zip", data.data(), data.size()), ArchiveOk);
    const std::uint64_t size = ArchiveSize(archive.handle);
    ASSERT_GT(std::uint64_t{0xFFFFFFA0u} + size, 0xFFFFFFFEu);
    // The second local header would start at 0xFFFFFFA0 + size, which is past 0xFFFFFFFE, so the
    // add is refused before any byte is written.
    EXPECT_EQ(AddMemoryEntry(archive.handle, "b.zip", data.data(), data.size()),
              ArchiveWriteFailed);
    EXPECT_EQ(ArchiveSize(archive.handle), size);
    // The central directory would start past 32 bits: no end record, and the close says so.
    EXPECT_EQ(CloseArchive(archive.handle), ArchiveWriteFailed);
    // Only the first entry's bytes reached the output.
    EXPECT_EQ(archive.state->accepted, size);
}

// One stored entry of one byte: 30 + 5 + 17 header, 12 + 1 data, 16 descriptor.
constexpr std::uint64_t kOneByteEntry = 81;

// The entry ends exactly at 0xFFFFFFFE, so the central directory starts at that offset and is
// allowed.
TEST(ArchiveLimitTest, CentralDirectoryMayStartAtTheLastOffset)
{
    LateArchive archive(0xFFFFFFFEu - kOneByteEntry);
    EXPECT_EQ(AddMemoryEntry(archive.handle, "a.zip", kByte, 1), ArchiveOk);
    std::uint64_t size = 0;
    EXPECT_EQ(CloseArchive(archive.handle, &size), ArchiveOk);
    // The size is the 81-byte entry, a 46-byte central header with the 5-byte name "a.zip", 9
    // further bytes, and the 22-byte end record.
    EXPECT_EQ(size, kOneByteEntry + 46 + 5 + 9 + 22);
}

TEST(ArchiveLimitTest, CentralDirectoryPast32BitsFailsTheClose)
{
    // One byte later than the previous test, so the central directory would start at 0xFFFFFFFF
    // and the close fails.
    LateArchive archive(0xFFFFFFFFu - kOneByteEntry);
    EXPECT_EQ(AddMemoryEntry(archive.handle, "a.zip", kByte, 1), ArchiveOk);
    std::uint64_t size = 0;
    EXPECT_EQ(CloseArchive(archive.handle, &size), ArchiveWriteFailed);
    EXPECT_EQ(size, kOneByteEntry); // neither directory nor end record
}

} // namespace
} // namespace vk
