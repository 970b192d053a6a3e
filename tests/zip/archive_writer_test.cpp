// The archive's bytes, field by field, read back by a strict parser.
#include "zip/archive_writer.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/file_time.h"
#include "support/memory_output.h"
#include "support/temp_tree.h"
#include "support/zip_parse.h"
#include "zip/archive_time.h"

namespace vk {
namespace {

using test::Bytes;
using test::Le16;
using test::Le32;

// Password for most archives here, and the one Extract decrypts with unless told otherwise.
constexpr const char *kPassword = "archive-password";

// The seed callable always returns 0x1234, so the random bytes of each encryption header repeat
// from run to run; the same-seed test below relies on that.
ArchiveOptions FixedSeed()
{
    return ArchiveOptions{[] { return 0x1234u; }};
}

// Reads the calendar fields as UTC through timegm; tm_year counts from 1900 and tm_mon from 0, so
// 2024-05-17 goes in as 124 and 4.
std::int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<std::int64_t>(timegm(&t));
}

// A parse failure is recorded without stopping the test, and the archive comes back as far as it
// was filled, so the callers' entry-count assertions end the test.
test::ParsedArchive Parse(const Bytes &bytes)
{
    test::ParsedArchive archive;
    std::string error;
    EXPECT_TRUE(test::ParseArchive(bytes, archive, error)) << error;
    return archive;
}

// A null password reads an entry written without encryption. When checkByte is given, ExtractEntry
// fills it with the check byte of the entry's encryption header.
Bytes Extract(const Bytes &bytes, const test::ParsedEntry &entry, const char *password = kPassword,
              std::uint8_t *checkByte = nullptr)
{
    Bytes content;
    std::string error;
    EXPECT_TRUE(test::ExtractEntry(bytes, entry, password, content, error, checkByte)) << error;
    return content;
}

Bytes AsBytes(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

TEST(ArchiveWriterTest, ArchiveWithoutEntriesIsTheEndRecordAlone)
{
    test::TempTree tree;
    const std::string path = tree.Path("empty.vkpf");
    ArchiveHandle *handle = CreateArchive(path.c_str(), kPassword);
    ASSERT_NE(handle, nullptr);
    std::uint64_t size = 0;
    EXPECT_EQ(CloseArchive(handle, &size), ArchiveOk);
    const Bytes bytes = test::ReadWholeFile(path);
    // Signature, then four 16-bit disk numbers and counters, the 32-bit directory size and offset,
    // and the 16-bit comment length, all zero: 4 + 8 + 8 + 2 = 22 bytes.
    const Bytes expected = {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(size, 22u);
}

// For the 18-byte name: local header 30 + 18 + 17 extra + 12 encryption header + deflated data +
// 16 descriptor = 93 + deflated; central header 46 + 18 + 9 extra = 73; end record 22; in all 188
// + deflated.
TEST(ArchiveWriterTest, IndexRecordAloneIs188BytesPlusItsDeflatedSize)
{
    test::TempTree tree;
    const std::string path = tree.Path("index.vkpf");
    // Twenty-four stepping byte values (0, 7, 14, ...), so the round trip checks real content.
    Bytes record(16 + 8);
    for (std::size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<std::uint8_t>(i * 7);
    ArchiveHandle *handle = CreateArchive(path.c_str(), kPassword, FixedSeed());
    ASSERT_NE(handle, nullptr);
    // The add is bracketed by two wall-clock readings, so the stored time must fall between them.
    const std::int64_t before = ToUnixTime(platform::LocalWallClockFileTime());
    ASSERT_EQ(AddMemoryEntry(handle, "m_ContentIndex.dat", record.data(), record.size()),
              ArchiveOk);
    const std::int64_t after = ToUnixTime(platform::LocalWallClockFileTime());
    ASSERT_EQ(CloseArchive(handle), ArchiveOk);

    const Bytes bytes = test::ReadWholeFile(path);
    const test::ParsedArchive archive = Parse(bytes);
    ASSERT_EQ(archive.entries.size(), 1u);
    const test::ParsedEntry &e = archive.entries[0];
    // The descriptor's compressed size counts the 12-byte encryption header, which is taken off to
    // get the deflated length.
    const std::uint32_t deflated = e.descriptor.compressedSize - 12;
    EXPECT_EQ(bytes.size(), 188u + deflated);
    EXPECT_EQ(archive.end.directorySize, 73u);
    EXPECT_EQ(archive.end.directoryOffset, 93u + deflated);
    EXPECT_EQ(archive.end.totalEntries, 1u);
    EXPECT_EQ(e.central.localHeaderOffset, 0u);
    EXPECT_EQ(e.central.method, 8u);
    // A memory entry has no source file: the high word is 0x8000, a regular file with no
    // permission bits, and no DOS attribute bit is set.
    EXPECT_EQ(e.central.externalAttributes, 0x80000000u);
    // The sizes go to the descriptor, so the local compressed size is 0, yet the uncompressed size
    // is still written here.
    EXPECT_EQ(e.local.compressedSize, 0u);
    EXPECT_EQ(e.local.uncompressedSize, record.size());

    // The three Unix times are the local wall-clock time of the add, and the DOS time shows it.
    const std::int64_t modification = Le32(e.local.extra, 5);
    EXPECT_GE(modification, static_cast<std::uint32_t>(before));
    EXPECT_LE(modification, static_cast<std::uint32_t>(after));
    EXPECT_EQ(Le32(e.local.extra, 9), modification);
    EXPECT_EQ(Le32(e.local.extra, 13), modification);
    const std::uint32_t dos = ToDosDateTime(platform::FileTimeFromUnix(modification, 0));
    EXPECT_EQ(e.local.time, dos & 0xFFFF);
    EXPECT_EQ(e.local.date, dos >> 16);
    EXPECT_EQ(Extract(bytes, e), record);
}

// One source-file case: the name given and the name expected after normalising, the content size
// and permission mode of the source, and the method (0 stored, 8 deflated) and external attributes
// the writer must choose.
struct FileEntryCase
{
    std::string_view label;
    std::string_view entryName; // as given to the add
    std::string_view storedName; // as the archive holds it
    std::size_t size;
    mode_t mode;
    std::uint16_t method;
    std::uint32_t externalAttributes;

    friend void PrintTo(const FileEntryCase &c, std::ostream *os) { *os << c.label; }
};

class FileEntryTest : public testing::TestWithParam<FileEntryCase>
{
};

TEST_P(FileEntryTest, EveryRecordCarriesTheExpectedFields)
{
    const FileEntryCase &c = GetParam();
    test::TempTree tree;
    // Stored cases get incompressible noise and deflated cases get text, so each method sees the
    // input it is chosen for.
    const Bytes content =
            c.method == 0 ? test::NoiseBytes(c.size) : AsBytes(test::TextBytes(c.size));
    // The hidden bit comes from the source's own name.
    const std::string source =
            tree.Write(c.entryName == ".hidden" ? "src/.hidden" : "src/file", content);
    // Only the owner's permission bits reach the high word of the external attributes: 0644 gives
    // 0x8180, 0444 gives 0x8100 and 0755 gives 0x81C0, as the cases below expect.
    ASSERT_EQ(chmod(source.c_str(), c.mode), 0);
    // Fixed times on the source, so the DOS words and Unix times below have known values.
    const std::int64_t modification = UtcSeconds(2024, 5, 17, 14, 37, 58);
    const std::int64_t access = UtcSeconds(2025, 1, 2, 3, 4, 5);
    test::SetFileTimes(source, modification, access);

    const std::string path = tree.Path("out.vkpf");
    ArchiveHandle *handle = CreateArchive(path.c_str(), kPassword, FixedSeed());
    ASSERT_NE(handle, nullptr);
    const std::string name(c.entryName);
    ASSERT_EQ(AddFileEntry(handle, name.c_str(), source.c_str()), ArchiveOk);
    ASSERT_EQ(CloseArchive(handle), ArchiveOk);

    const Bytes bytes = test::ReadWholeFile(path);
    const test::ParsedArchive archive = Parse(bytes);
    ASSERT_EQ(archive.entries.size(), 1u);
    const test::ParsedEntry &e = archive.entries[0];
    const std::size_t n = c.storedName.size();

    // Local header.
    EXPECT_EQ(e.local.offset, 0u);
    EXPECT_EQ(e.local.versionNeeded, 20u);
    // Bit 0 marks the entry encrypted and bit 3 moves the CRC and sizes into the data descriptor.
    EXPECT_EQ(e.local.flags, 0x0009u);
    EXPECT_EQ(e.local.method, c.method);
    // Hour 14 shifted by 11, minute 37 by 5, and 58 seconds halved to 29: 0x7000 + 0x4A0 + 0x1D =
    // 0x74BD.
    EXPECT_EQ(e.local.time, 0x74BDu); // 14:37:58 UTC
    // Years count from 1980, so 2024 is 44, above month 5 and day 17.
    EXPECT_EQ(e.local.date, (44u << 9) | (5u << 5) | 17u);
    // The CRC is left at 0 here and given in the descriptor.
    EXPECT_EQ(e.local.crc, 0u);
    // A stored entry's compressed size is known ahead, the content plus the 12-byte encryption
    // header; a deflated one is not, and stays 0.
    EXPECT_EQ(e.local.compressedSize, c.method == 0 ? c.size + 12 : 0u);
    EXPECT_EQ(e.local.uncompressedSize, c.size);
    EXPECT_EQ(e.local.name, c.storedName);
    // Extended-timestamp field: tag 0x5455, data size 13, flag 0x07 for modification, access and
    // creation times, then three 32-bit times: 4 + 1 + 12 = 17 bytes.
    ASSERT_EQ(e.local.extra.size(), 17u);
    EXPECT_EQ(Le16(e.local.extra, 0), 0x5455u);
    EXPECT_EQ(Le16(e.local.extra, 2), 13u);
    EXPECT_EQ(e.local.extra[4], 0x07u);
    EXPECT_EQ(Le32(e.local.extra, 5), static_cast<std::uint32_t>(modification));
    EXPECT_EQ(Le32(e.local.extra, 9), static_cast<std::uint32_t>(access));
    // Data begins after the 30-byte fixed header, the name and the 17-byte extra field.
    EXPECT_EQ(e.local.dataOffset, 30u + n + 17u);

    // Encryption header: its check byte is the high byte of the time word.
    std::uint8_t checkByte = 0;
    EXPECT_EQ(Extract(bytes, e, kPassword, &checkByte), content);
    // 0x74 is the high byte of the time word 0x74BD.
    EXPECT_EQ(checkByte, 0x74u);

    // Data descriptor right after the data.
    ASSERT_TRUE(e.hasDescriptor);
    EXPECT_EQ(e.descriptor.offset, e.local.dataOffset + e.central.compressedSize);
    EXPECT_EQ(e.descriptor.crc, e.central.crc);
    EXPECT_EQ(e.descriptor.compressedSize, e.central.compressedSize);
    EXPECT_EQ(e.descriptor.uncompressedSize, c.size);
    // For a stored entry the descriptor's compressed size is the content plus the 12-byte header.
    if (c.method == 0) {
        EXPECT_EQ(e.descriptor.compressedSize, c.size + 12);
    }
    // An empty input gives CRC 0.
    if (c.size == 0) {
        EXPECT_EQ(e.descriptor.crc, 0u);
    }

    // Central header.
    EXPECT_EQ(e.central.offset, e.descriptor.offset + 16);
    EXPECT_EQ(e.central.versionMadeBy, 0x0B17u);
    EXPECT_EQ(e.central.versionNeeded, 20u);
    EXPECT_EQ(e.central.flags, 0x0009u);
    EXPECT_EQ(e.central.method, c.method);
    EXPECT_EQ(e.central.time, e.local.time);
    EXPECT_EQ(e.central.date, e.local.date);
    EXPECT_EQ(e.central.uncompressedSize, c.size);
    EXPECT_EQ(e.central.commentLength, 0u);
    EXPECT_EQ(e.central.diskStart, 0u);
    EXPECT_EQ(e.central.internalAttributes, 0u);
    EXPECT_EQ(e.central.externalAttributes, c.externalAttributes);
    EXPECT_EQ(e.central.localHeaderOffset, 0u);
    EXPECT_EQ(e.central.name, c.storedName);
    // The central copy of the timestamp field keeps the flag 0x07 but carries only the
    // modification time: data size 5, 9 bytes in all.
    ASSERT_EQ(e.central.extra.size(), 9u);
    EXPECT_EQ(Le16(e.central.extra, 0), 0x5455u);
    EXPECT_EQ(Le16(e.central.extra, 2), 5u);
    EXPECT_EQ(e.central.extra[4], 0x07u);
    EXPECT_EQ(Le32(e.central.extra, 5), static_cast<std::uint32_t>(modification));

    // End record.
    EXPECT_EQ(archive.end.disk, 0u);
    EXPECT_EQ(archive.end.directoryDisk, 0u);
    EXPECT_EQ(archive.end.entriesOnDisk, 1u);
    EXPECT_EQ(archive.end.totalEntries, 1u);
    // One central header: 46 fixed bytes, the name and the 9-byte extra field.
    EXPECT_EQ(archive.end.directorySize, 46u + n + 9u);
    EXPECT_EQ(archive.end.directoryOffset, e.central.offset);
    EXPECT_EQ(archive.end.commentLength, 0u);
    // The end record is the last 22 bytes, with no comment after it.
    EXPECT_EQ(bytes.size(), archive.end.offset + 22);
}

// A 259-character name of one repeated letter.
const std::string kLongestName(259, 'n');

// Stored: names ending in .zip, .GZ or .tgz in any case, judged by the last dot of the whole path,
// even when empty; an empty .txt still deflates, and a .zip folder over a file without suffix
// deflates. The low byte of the external attributes is 0x20 in every case, plus 0x01 for the
// read-only source and 0x02 for the source named with a leading dot.
INSTANTIATE_TEST_SUITE_P(
        Sources, FileEntryTest,
        testing::Values(
                FileEntryCase{"page_html_deflated", "page.html", "page.html", 5000, 0644, 8,
                              0x81800020},
                FileEntryCase{"empty_zip_stored", "x.zip", "x.zip", 0, 0644, 0, 0x81800020},
                FileEntryCase{"empty_text_deflated", "empty.txt", "empty.txt", 0, 0644, 8,
                              0x81800020},
                FileEntryCase{"movie_GZ_stored", "movie.GZ", "movie.GZ", 40000, 0644, 0,
                              0x81800020},
                FileEntryCase{"bundle_tgz_stored", "bundle.tgz", "bundle.tgz", 17, 0644, 0,
                              0x81800020},
                FileEntryCase{"read_only", "notes.txt", "notes.txt", 300, 0444, 8, 0x81000021},
                FileEntryCase{"hidden", ".hidden", ".hidden", 10, 0644, 8, 0x81800022},
                FileEntryCase{"owner_executable", "run.sh", "run.sh", 64, 0755, 8, 0x81C00020},
                FileEntryCase{"backslashes_become_slashes", "img\\sub\\logo.png",
                              "img/sub/logo.png", 100, 0644, 8, 0x81800020},
                FileEntryCase{"case_kept", "A.JPG", "A.JPG", 100, 0644, 8, 0x81800020},
                FileEntryCase{"stored_by_last_dot_in_folder", "pics/Photos.ZIP", "pics/Photos.ZIP",
                              100, 0644, 0, 0x81800020},
                FileEntryCase{"zip_folder_is_not_a_suffix", "a.zip/readme", "a.zip/readme", 100,
                              0644, 8, 0x81800020},
                FileEntryCase{"longest_name", kLongestName, kLongestName, 20, 0644, 8, 0x81800020}),
        [](const auto &testInfo) { return std::string(testInfo.param.label); });

// Four entries written back to back, two of them under one name.
TEST(ArchiveWriterTest, EntriesFollowEachOtherAndOffsetsAreRealPositions)
{
    test::TempTree tree;
    const std::string big = tree.Write("big.gz", test::NoiseBytes(100000));
    const std::string text = tree.Write("page.html", test::TextBytes(70000));
    const std::string path = tree.Path("out.vkpf");
    ArchiveHandle *handle = CreateArchive(path.c_str(), kPassword, FixedSeed());
    ASSERT_NE(handle, nullptr);
    // A 24-character record for the memory entry.
    const std::string record = "sixteen byte hdrpassword";
    ASSERT_EQ(AddMemoryEntry(handle, "m_ContentIndex.dat", record.data(), record.size()),
              ArchiveOk);
    ASSERT_EQ(AddFileEntry(handle, "big.gz", big.c_str()), ArchiveOk);
    ASSERT_EQ(AddFileEntry(handle, "same", text.c_str()), ArchiveOk);
    // A repeated name is not rejected: both "same" entries stay, each with its own content.
    ASSERT_EQ(AddFileEntry(handle, "same", big.c_str()), ArchiveOk);
    std::uint64_t size = 0;
    ASSERT_EQ(CloseArchive(handle, &size), ArchiveOk);

    const Bytes bytes = test::ReadWholeFile(path);
    EXPECT_EQ(size, bytes.size());
    const test::ParsedArchive archive = Parse(bytes);
    ASSERT_EQ(archive.entries.size(), 4u);
    // Each local header starts right after the previous entry's descriptor.
    std::size_t expectedOffset = 0;
    for (const test::ParsedEntry &e : archive.entries) {
        EXPECT_EQ(e.central.localHeaderOffset, expectedOffset) << e.central.name;
        // The next local header follows this entry's 16-byte descriptor; after the last entry that
        // position is the directory's.
        expectedOffset = e.descriptor.offset + 16;
    }
    EXPECT_EQ(archive.end.directoryOffset, expectedOffset);
    EXPECT_EQ(archive.entries[2].central.name, "same");
    EXPECT_EQ(archive.entries[3].central.name, "same");
    EXPECT_EQ(Extract(bytes, archive.entries[0]), AsBytes(record));
    EXPECT_EQ(Extract(bytes, archive.entries[1]), test::NoiseBytes(100000));
    EXPECT_EQ(Extract(bytes, archive.entries[2]), AsBytes(test::TextBytes(70000)));
    EXPECT_EQ(Extract(bytes, archive.entries[3]), test::NoiseBytes(100000));
}

TEST(ArchiveWriterTest, OffsetsArePositionsInTheWholeOutput)
{
    // The output holds other bytes before the archive: every offset the archive records, and the
    // local header rewritten in place when there is no password, must count them.
    constexpr std::size_t kLead = 100;
    const std::string text = test::TextBytes(3000);
    // The null password takes the path where the local header is rewritten in place.
    for (const char *password : {kPassword, static_cast<const char *>(nullptr)}) {
        const auto state = std::make_shared<test::MemoryOutputState>();
        // The output's state starts at 100 for the bytes ahead of the archive; for parsing, 100
        // zero bytes are put in front of what was written.
        state->start = kLead;
        ArchiveHandle *handle =
                CreateArchiveOn(std::make_unique<test::MemoryOutput>(state), password, FixedSeed());
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(AddMemoryEntry(handle, "a.html", text.data(), text.size()), ArchiveOk);
        // The first 10 bytes under a .zip name, so one entry is deflated and the other stored.
        ASSERT_EQ(AddMemoryEntry(handle, "b.zip", text.data(), 10), ArchiveOk);
        ASSERT_EQ(CloseArchive(handle), ArchiveOk);

        Bytes whole(kLead + state->bytes.size(), 0);
        std::copy(state->bytes.begin(), state->bytes.end(), whole.begin() + kLead);
        const test::ParsedArchive archive = Parse(whole);
        ASSERT_EQ(archive.entries.size(), 2u);
        EXPECT_EQ(archive.entries[0].central.localHeaderOffset, kLead);
        EXPECT_EQ(Extract(whole, archive.entries[0], password), AsBytes(text));
        EXPECT_EQ(Extract(whole, archive.entries[1], password), AsBytes(text.substr(0, 10)));
    }
}

TEST(ArchiveWriterTest, SameSeedGivesSameHeaderRandomBytesAndOnlyTheCheckByteDiffers)
{
    test::TempTree tree;
    const std::string a = tree.Write("a.zip", "one");
    const std::string b = tree.Write("b.zip", "one");
    test::SetFileTimes(a, UtcSeconds(2024, 5, 17, 14, 37, 58), 0);
    test::SetFileTimes(b, UtcSeconds(2024, 5, 17, 9, 0, 0), 0);
    const std::string path = tree.Path("out.vkpf");
    ArchiveHandle *handle = CreateArchive(path.c_str(), kPassword, FixedSeed());
    ASSERT_EQ(AddFileEntry(handle, "a.zip", a.c_str()), ArchiveOk);
    ASSERT_EQ(AddFileEntry(handle, "b.zip", b.c_str()), ArchiveOk);
    ASSERT_EQ(CloseArchive(handle), ArchiveOk);
    const Bytes bytes = test::ReadWholeFile(path);
    const test::ParsedArchive archive = Parse(bytes);
    ASSERT_EQ(archive.entries.size(), 2u);
    const Bytes first = test::RawData(bytes, archive.entries[0]);
    const Bytes second = test::RawData(bytes, archive.entries[1]);
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 11, second.begin()));
    // The 3-byte contents, seed and password are the same, so the two 12-byte encryption headers
    // agree in their first 11 encrypted bytes; the last is the check byte, 0x74 for 14:37:58 and
    // 0x48 for 09:00:00 (9 shifted by 11 is 0x4800).
    EXPECT_NE(first[11], second[11]);
}

TEST(ArchiveWriterTest, GrowingSourceFailsStoredOrDeflated)
{
    // The kernel reports a size of 0 for this file, then gives the command line when read: a
    // source that grew between the open and the read. Neither method may pack it torn.
    const std::string source = "/proc/self/cmdline";
    // The file must read back non-empty, or no size change would show.
    ASSERT_FALSE(test::ReadWholeFile(source).empty());
    test::TempTree tree;
    const std::string path = tree.Path("out.vkpf");
    ArchiveHandle *handle = CreateArchive(path.c_str(), kPassword, FixedSeed());
    ASSERT_NE(handle, nullptr);
    // Stored (.zip) and deflated (.txt) both report ArchiveSizeChanged.
    EXPECT_EQ(AddFileEntry(handle, "cmdline.zip", source.c_str()), ArchiveSizeChanged);
    EXPECT_EQ(AddFileEntry(handle, "cmdline.txt", source.c_str()), ArchiveSizeChanged);
    // The handle stays usable after a failed add, and neither failed entry leaves a record: the
    // archive holds only "after.txt".
    EXPECT_EQ(AddMemoryEntry(handle, "after.txt", "after", 5), ArchiveOk);
    ASSERT_EQ(CloseArchive(handle), ArchiveOk);

    const Bytes bytes = test::ReadWholeFile(path);
    const test::ParsedArchive archive = Parse(bytes);
    ASSERT_EQ(archive.entries.size(), 1u);
    EXPECT_EQ(archive.entries[0].central.name, "after.txt");
}

TEST(ArchiveWriterTest, CallersBytesAreNeverChanged)
{
    // Encryption works on a copy: the buffer handed in is the same afterwards, for a stored
    // entry and for a deflated one of incompressible data (sent out in stored blocks straight
    // from the compressor's window).
    const Bytes original = test::NoiseBytes(200000, 11);
    for (const char *name : {"data.zip", "data.bin"}) {
        // A fresh copy each round, compared with the original once the archive is closed.
        Bytes data = original;
        test::TempTree tree;
        const std::string path = tree.Path("out.vkpf");
        ArchiveHandle *handle = CreateArchive(path.c_str(), kPassword, FixedSeed());
        ASSERT_EQ(AddMemoryEntry(handle, name, data.data(), data.size()), ArchiveOk);
        ASSERT_EQ(CloseArchive(handle), ArchiveOk);
        EXPECT_EQ(data, original) << name;
        const Bytes bytes = test::ReadWholeFile(path);
        EXPECT_EQ(Extract(bytes, Parse(bytes).entries.at(0)), original) << name;
    }
}

// Two handles written at the same time with different seeds; each of the 20 entries is one byte
// shorter than the one before, so every entry has its own length.
TEST(ArchiveWriterTest, TwoArchivesAtOnceOnTwoThreads)
{
    test::TempTree tree;
    const std::string text = test::TextBytes(300000);
    // Both threads read the same text but each writes only its own archive.
    auto write = [&](const std::string &path, std::uint32_t seed) {
        ArchiveHandle *handle =
                CreateArchive(path.c_str(), kPassword, ArchiveOptions{[seed] { return seed; }});
        for (int i = 0; i < 20; ++i) {
            const std::string name = "page" + std::to_string(i) + ".html";
            EXPECT_EQ(AddMemoryEntry(handle, name.c_str(), text.data(),
                                     text.size() - static_cast<std::size_t>(i)),
                      ArchiveOk);
        }
        EXPECT_EQ(CloseArchive(handle), ArchiveOk);
    };
    std::thread first(write, tree.Path("a.vkpf"), 1u);
    std::thread second(write, tree.Path("b.vkpf"), 2u);
    first.join();
    second.join();
    for (const char *archiveName : {"a.vkpf", "b.vkpf"}) {
        const Bytes bytes = test::ReadWholeFile(tree.Path(archiveName));
        const test::ParsedArchive archive = Parse(bytes);
        ASSERT_EQ(archive.entries.size(), 20u);
        for (std::size_t i = 0; i < 20; ++i)
            EXPECT_EQ(Extract(bytes, archive.entries[i]), AsBytes(text.substr(0, text.size() - i)))
                    << archiveName << " " << i;
    }
}

// The parameter is the password: null or empty.
class NoPasswordTest : public testing::TestWithParam<const char *>
{
};

// Without a password nothing is encrypted and no descriptor is written; the CRC and sizes go into
// each local header, rewritten after the data.
TEST_P(NoPasswordTest, SizesGoIntoTheRewrittenLocalHeader)
{
    test::TempTree tree;
    const std::string stored = tree.Write("x.zip", test::NoiseBytes(1000));
    const std::string deflated = tree.Write("page.html", test::TextBytes(3000));
    const std::string path = tree.Path("plain.zip");
    ArchiveHandle *handle = CreateArchive(path.c_str(), GetParam(), FixedSeed());
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(AddFileEntry(handle, "x.zip", stored.c_str()), ArchiveOk);
    ASSERT_EQ(AddFileEntry(handle, "page.html", deflated.c_str()), ArchiveOk);
    ASSERT_EQ(CloseArchive(handle), ArchiveOk);

    const Bytes bytes = test::ReadWholeFile(path);
    const test::ParsedArchive archive = Parse(bytes);
    ASSERT_EQ(archive.entries.size(), 2u);
    for (const test::ParsedEntry &e : archive.entries) {
        // Deflated entries carry 0x0002, the maximum-compression bit; stored entries carry no flag
        // at all.
        const std::uint16_t expectedFlags = e.central.method == 8 ? 0x0002 : 0x0000;
        EXPECT_EQ(e.local.flags, expectedFlags) << e.central.name;
        EXPECT_EQ(e.central.flags, expectedFlags) << e.central.name;
        EXPECT_EQ(e.local.crc, e.central.crc);
        EXPECT_EQ(e.local.compressedSize, e.central.compressedSize);
        EXPECT_EQ(e.local.uncompressedSize, e.central.uncompressedSize);
        EXPECT_FALSE(e.hasDescriptor);
    }
    // Stored without encryption, the compressed size equals the 1000-byte content.
    EXPECT_EQ(archive.entries[0].central.compressedSize, 1000u); // no encryption header
    // The second local header follows the first entry's 30 fixed bytes, 5-byte name, 17-byte extra
    // field and 1000 data bytes, with no descriptor between.
    EXPECT_EQ(archive.entries[1].central.localHeaderOffset, 30u + 5 + 17 + 1000);
    EXPECT_EQ(Extract(bytes, archive.entries[0], nullptr), test::NoiseBytes(1000));
    EXPECT_EQ(Extract(bytes, archive.entries[1], nullptr), AsBytes(test::TextBytes(3000)));
}

// A non-null parameter here is the empty string, so it is named "empty".
INSTANTIATE_TEST_SUITE_P(NullAndEmpty, NoPasswordTest, testing::Values(nullptr, ""),
                         [](const auto &testInfo) { return testInfo.param ? "empty" : "null"; });

} // namespace
} // namespace vk
