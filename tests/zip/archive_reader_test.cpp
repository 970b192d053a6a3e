#include "zip/archive_reader.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "support/temp_tree.h"
#include "zip/crc32.h"

namespace vk {
namespace {

using testing::HasSubstr;

// Hand-made ZIP archives, unencrypted, each record written field by field, so that a test can
// make the directory say whatever a hostile package might.
class ZipBytes
{
public:
    void U16(std::uint32_t v) { Put(v, 2); }
    void U32(std::uint64_t v) { Put(v, 4); }
    void Bytes(const std::vector<std::uint8_t> &b)
    {
        m_Bytes.insert(m_Bytes.end(), b.begin(), b.end());
    }
    void Text(const std::string &s) { m_Bytes.insert(m_Bytes.end(), s.begin(), s.end()); }

    // From the flags to the name's length: the same in a local and a central header.
    void SharedFields(const std::string &name, std::uint16_t method, std::uint32_t crc,
                      std::uint64_t packed, std::uint64_t size)
    {
        U16(0); // flags
        U16(method);
        U32(0); // time, date
        U32(crc);
        U32(packed);
        U32(size);
        U16(static_cast<std::uint32_t>(name.size()));
    }

    void Local(const std::string &name, std::uint16_t method, std::uint32_t crc,
               std::uint64_t packed, std::uint64_t size)
    {
        U32(0x04034B50);
        U16(20);
        SharedFields(name, method, crc, packed, size);
        U16(0);
        Text(name);
    }

    void Central(const std::string &name, std::uint16_t method, std::uint32_t crc,
                 std::uint64_t packed, std::uint64_t size, std::uint64_t offset)
    {
        U32(0x02014B50);
        U16(0x0B17);
        U16(20);
        SharedFields(name, method, crc, packed, size);
        U16(0); // extra
        U16(0); // comment
        U16(0); // disk
        U16(0); // internal attributes
        U32(0x80000000);
        U32(offset);
        Text(name);
    }

    void End(std::uint32_t count, std::uint64_t directorySize, std::uint64_t directoryOffset)
    {
        U32(0x06054B50);
        U32(0); // disks
        U16(count);
        U16(count);
        U32(directorySize);
        U32(directoryOffset);
        U16(0);
    }

    [[nodiscard]] std::size_t Size() const { return m_Bytes.size(); }
    [[nodiscard]] const std::vector<std::uint8_t> &Data() const { return m_Bytes; }

private:
    void Put(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            m_Bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }

    std::vector<std::uint8_t> m_Bytes;
};

std::vector<std::uint8_t> RawDeflate(const std::vector<std::uint8_t> &input)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<std::uint8_t> out(deflateBound(&stream, input.size()));
    stream.next_in = const_cast<std::uint8_t *>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::uint32_t Crc(const std::vector<std::uint8_t> &bytes)
{
    return Crc32Update(0, bytes.data(), bytes.size());
}

// One deflated entry of 64 MiB of zeros (about 64 KiB packed) with `entries` directory records
// pointing at its one local header: the shape of a package that makes a naive reader inflate
// the same data tens of thousands of times.
ZipBytes SharedHeaderBomb(std::size_t entries)
{
    const std::vector<std::uint8_t> zeros(64u << 20, 0);
    const std::vector<std::uint8_t> packed = RawDeflate(zeros);
    const std::uint32_t crc = Crc(zeros);
    ZipBytes zip;
    zip.Local("z", 8, crc, packed.size(), zeros.size());
    zip.Bytes(packed);
    const std::size_t directory = zip.Size();
    for (std::size_t i = 0; i < entries; ++i)
        zip.Central("z", 8, crc, packed.size(), zeros.size(), 0);
    zip.End(static_cast<std::uint32_t>(entries), zip.Size() - directory, directory);
    return zip;
}

std::string WriteFile(const test::TempTree &tree, const std::string &name, const ZipBytes &zip)
{
    return tree.Write(name, zip.Data());
}

TEST(ArchiveReaderTest, EntriesSharingOneLocalHeaderAreRefusedAtOpen)
{
    test::TempTree tree;
    const ZipBytes bomb = SharedHeaderBomb(65535);
    ASSERT_GT(bomb.Size(), 3'000'000u);
    ArchiveReader reader;
    EXPECT_FALSE(reader.Open(platform::DefaultFileSystem(), WriteFile(tree, "bomb.vkpf", bomb)));
    EXPECT_THAT(reader.Error(), HasSubstr("share one local header"));
    EXPECT_TRUE(reader.Entries().empty());

    // The same data under one record is a sound archive: the refusal is of the sharing alone.
    ArchiveReader single;
    ASSERT_TRUE(single.Open(platform::DefaultFileSystem(),
                            WriteFile(tree, "single.vkpf", SharedHeaderBomb(1))))
            << single.Error();
    std::uint64_t produced = 0;
    EXPECT_EQ(single.Extract(single.Entries()[0], nullptr,
                             [&](auto bytes) { produced += bytes.size(); }),
              std::nullopt);
    EXPECT_EQ(produced, 64u << 20);
}

struct DamagedCase
{
    const char *name;
    ZipBytes zip;
    const char *error;
};

ZipBytes OverlappingData()
{
    // The first entry's data claims to run through the second entry's local header.
    const std::vector<std::uint8_t> a(100, 'a'), b(10, 'b');
    ZipBytes zip;
    zip.Local("a", 0, Crc(a), a.size(), a.size());
    const std::size_t second = zip.Size() + 40;
    zip.Bytes(std::vector<std::uint8_t>(a.begin(), a.begin() + 40));
    zip.Local("b", 0, Crc(b), b.size(), b.size());
    zip.Bytes(b);
    const std::size_t directory = zip.Size();
    zip.Central("a", 0, Crc(a), a.size(), a.size(), 0);
    zip.Central("b", 0, Crc(b), b.size(), b.size(), second);
    zip.End(2, zip.Size() - directory, directory);
    return zip;
}

// One local header with no data after it and central records that each point at it, claiming
// `declared` bytes: the shape of every directory below that lies about a single entry.
struct OneHeader
{
    std::string localName;
    std::uint64_t declared;
    std::vector<std::string> centralNames;
    std::uint64_t centralOffset;
    std::uint32_t counted; // entries the end record counts
};

ZipBytes OneHeaderArchive(const OneHeader &layout)
{
    ZipBytes zip;
    zip.Local(layout.localName, 0, 0, layout.declared, layout.declared);
    const std::size_t directory = zip.Size();
    for (const std::string &name : layout.centralNames)
        zip.Central(name, 0, 0, layout.declared, layout.declared, layout.centralOffset);
    zip.End(layout.counted, zip.Size() - directory, directory);
    return zip;
}

ZipBytes DirectoryLargerThanFile()
{
    ZipBytes zip;
    zip.End(65535, 3u << 30, 0);
    return zip;
}

TEST(ArchiveReaderTest, RefusesDirectoriesThatWouldCostMoreThanTheFile)
{
    const DamagedCase cases[] = {
            {"overlapping data", OverlappingData(), "the data of a overlaps the next entry"},
            {"data into the directory", OneHeaderArchive({"a", 5000, {"a"}, 0, 1}),
             "the data of a overlaps the central directory"},
            {"directory larger than the file", DirectoryLargerThanFile(),
             "does not fit before the end record"},
            {"more entries than the directory holds", OneHeaderArchive({"a", 0, {"a"}, 0, 200}),
             "200 entries cannot fit in a 47-byte central directory"},
            // "b" is not counted by the end record.
            {"bytes after the last header", OneHeaderArchive({"a", 0, {"a", "b"}, 0, 1}),
             "holds 47 bytes after its 1 entries"},
            {"local name differs", OneHeaderArchive({"evil", 0, {"good"}, 0, 1}),
             "the local header of good names another"},
            {"header past the directory", OneHeaderArchive({"a", 0, {"a"}, 1u << 30, 1}),
             "no local header of a"},
    };
    test::TempTree tree;
    for (const DamagedCase &c : cases) {
        ArchiveReader reader;
        EXPECT_FALSE(reader.Open(platform::DefaultFileSystem(), WriteFile(tree, c.name, c.zip)))
                << c.name;
        EXPECT_THAT(reader.Error(), HasSubstr(c.error)) << c.name;
    }
}

TEST(ArchiveReaderTest, AnEntryNeverInflatesPastWhatItDeclares)
{
    const std::vector<std::uint8_t> zeros(1 << 20, 0);
    const std::vector<std::uint8_t> packed = RawDeflate(zeros);
    ZipBytes zip;
    zip.Local("small", 8, Crc(zeros), packed.size(), 10);
    zip.Bytes(packed);
    const std::size_t directory = zip.Size();
    zip.Central("small", 8, Crc(zeros), packed.size(), 10, 0);
    zip.End(1, zip.Size() - directory, directory);

    test::TempTree tree;
    ArchiveReader reader;
    ASSERT_TRUE(reader.Open(platform::DefaultFileSystem(), WriteFile(tree, "p.vkpf", zip)))
            << reader.Error();
    std::size_t handed = 0;
    const auto problem = reader.Extract(reader.Entries()[0], nullptr,
                                        [&](auto bytes) { handed += bytes.size(); });
    ASSERT_TRUE(problem);
    EXPECT_THAT(*problem, HasSubstr("inflates past the 10 bytes"));
    EXPECT_EQ(handed, 10u);
}

// An end record that claims a 3 GiB central directory, in a sparse file that really is that
// long: the directory is read in pieces, so refusing it takes a few reads and little memory.
TEST(ArchiveReaderTest, AHugeClaimedDirectoryIsReadInBoundedPieces)
{
    test::TempTree tree;
    const std::string path = tree.Path("sparse.vkpf");
    const std::uint64_t directorySize = 3ull << 30;
    {
        ZipBytes end;
        end.End(65535, directorySize, 0);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, end.Data().data(), end.Size(), static_cast<off_t>(directorySize)),
                  static_cast<ssize_t>(end.Size()));
        ::close(fd);
    }
    // In a child, whose peak memory before and after the open getrusage reports; a reader that
    // took the claim at its word would need 3 GiB more.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        ArchiveReader reader;
        const bool opened = reader.Open(platform::DefaultFileSystem(), path);
        ::getrusage(RUSAGE_SELF, &after);
        if (opened
            || reader.Error().find("central directory header 1 is missing") == std::string::npos)
            ::_exit(1);
        const long grownKiB = after.ru_maxrss - before.ru_maxrss;
        if (grownKiB > 64 * 1024) {
            std::fprintf(stderr, "the open took %ld KiB more\n", grownKiB);
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 1) << "not refused as a damaged directory";
    EXPECT_NE(WEXITSTATUS(status), 2) << "the open's memory grew with the claim";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace vk
