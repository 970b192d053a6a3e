// The previous package as a source of deflate streams: what it offers, and that a stream is
// proven against the file's current content before anything is taken from it.
#include "zip/previous_package.h"

#include <cerrno>
#include <deque>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "support/temp_tree.h"
#include "support/zip_parse.h"
#include "zip/archive_time.h"
#include "zip/archive_writer.h"
#include "zip/traditional_cipher.h"

namespace vk {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char *kPassword = "archive-password";

Bytes ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Raw inflate of a whole stream, with zlib: what a viewer would get from it.
Bytes Inflate(const Bytes &stream)
{
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    Bytes out;
    Bytes chunk(65536);
    z.next_in = const_cast<Bytes::value_type *>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&z, Z_FINISH);
        out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
        if (rc == Z_BUF_ERROR && z.avail_out != 0)
            break;
        if (rc == Z_BUF_ERROR)
            rc = Z_OK;
    }
    EXPECT_EQ(rc, Z_STREAM_END);
    inflateEnd(&z);
    return out;
}

// A source folder, its package, and what the package offers for each file.
class PreviousPackageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Tree.Write("src/index.html", test::TextBytes(20000));
        m_Tree.Write("src/pages/about.html", test::TextBytes(3000));
        m_Tree.Write("src/empty.txt", "");
        m_Tree.Write("src/bundle.zip", "stored, never offered");
        // Noise deflates a little only: its stream passes the limit of what is kept in memory.
        m_Tree.Write("src/large.bin", test::NoiseBytes(PreviousPackage::kKeepLimit + 300000));
        m_PackagePath = Build(kPassword);
    }

    std::string Build(const char *password, const std::string &name = "p.vkpf")
    {
        const std::string path = m_Tree.Path("out/" + name);
        m_Tree.Folder("out");
        ArchiveHandle *handle =
                CreateArchive(path.c_str(), password, ArchiveOptions{[] { return 0x1234u; }});
        EXPECT_NE(handle, nullptr);
        for (const char *file : kFiles)
            EXPECT_EQ(AddFileEntry(handle, file, m_Tree.Path(std::string("src/") + file).c_str()),
                      ArchiveOk);
        EXPECT_EQ(CloseArchive(handle), ArchiveOk);
        return path;
    }

    CurrentFile Current(const std::string &name)
    {
        std::unique_ptr<platform::ReadableFile> file;
        platform::FileInfo info;
        EXPECT_TRUE(
                platform::DefaultFileSystem().OpenSource(m_Tree.Path("src/" + name), &file).ok());
        EXPECT_TRUE(file->Info(&info).ok());
        m_Names.push_back(name);
        return {m_Names.back(), info.size, ToDosDateTime(info.modificationTime),
                ToUnixTime(info.modificationTime)};
    }

    // The proof asked to encrypt a kept stream for a new entry gives the same verdict, and a kept
    // stream encrypted under the given keys, which advance past it; they stay as they were when
    // the proof fails or the stream is too long to keep.
    static void ExpectSameVerdictReencrypting(const PreviousPackage &previous,
                                              const DirectoryEntry &entry,
                                              platform::ReadableFile &file, bool proven,
                                              const ProvenStream &proof, const Bytes &kept)
    {
        CipherKeys start;
        InitCipherKeys(start, "the new entry's keys");
        CipherKeys keys = start;
        ProvenStream again;
        ProofBuffers buffers;
        EXPECT_EQ(previous.Prove(entry, file, &again, &buffers, &keys), proven);
        Bytes &sealed = buffers.kept;
        const auto same = [](const CipherKeys &a, const CipherKeys &b) {
            return a.k0 == b.k0 && a.k1 == b.k1 && a.k2 == b.k2;
        };
        if (!proven || !proof.kept) {
            EXPECT_FALSE(again.reencrypted);
            EXPECT_TRUE(same(keys, start));
            return;
        }
        EXPECT_TRUE(again.reencrypted);
        CipherKeys reader = start;
        DecryptBytes(reader, sealed.data(), sealed.size());
        EXPECT_EQ(sealed, kept);
        EXPECT_TRUE(same(keys, reader));
    }

    // Proves the entry of `name` against the file as it is now. When proven, the stream kept or
    // copied must inflate to the file's content: a proof is never wrong.
    bool Proven(const PreviousPackage &previous, const std::string &name)
    {
        const DirectoryEntry *entry = previous.Candidate(Current(name));
        if (!entry)
            return false;
        std::unique_ptr<platform::ReadableFile> file;
        EXPECT_TRUE(
                platform::DefaultFileSystem().OpenSource(m_Tree.Path("src/" + name), &file).ok());
        ProvenStream proof;
        // The same buffers for every proof of a test: what one entry left in them must not
        // change the verdict or the stream of the next.
        const bool proven = previous.Prove(*entry, *file, &proof, &m_Buffers);
        const Bytes kept = m_Buffers.kept;
        ExpectSameVerdictReencrypting(previous, *entry, *file, proven, proof, kept);
        if (!proven)
            return false;
        Bytes stream = kept;
        if (!proof.kept) {
            EXPECT_TRUE(kept.empty());
            EXPECT_TRUE(previous.Copy(*entry, proof, [&](std::span<const std::uint8_t> bytes) {
                stream.insert(stream.end(), bytes.begin(), bytes.end());
                return true;
            }));
        }
        EXPECT_EQ(stream.size(), proof.streamSize);
        EXPECT_EQ(stream.size() + 12, entry->compressedSize);
        EXPECT_EQ(Inflate(stream), ReadAll(m_Tree.Path("src/" + name))) << name;
        EXPECT_EQ(proof.crc, entry->crc);
        return true;
    }

    static constexpr const char *kFiles[] = {"index.html", "pages/about.html", "empty.txt",
                                             "bundle.zip", "large.bin"};
    test::TempTree m_Tree;
    std::string m_PackagePath;
    std::deque<std::string> m_Names; // the views of CurrentFile point here
    ProofBuffers m_Buffers;
};

TEST_F(PreviousPackageTest, OffersAndProvesEveryUnchangedDeflatedEntry)
{
    PreviousPackage previous;
    ASSERT_TRUE(previous.Open(platform::DefaultFileSystem(), m_PackagePath, kPassword));
    EXPECT_TRUE(Proven(previous, "index.html"));
    EXPECT_TRUE(Proven(previous, "pages/about.html"));
    EXPECT_TRUE(Proven(previous, "empty.txt"));
    EXPECT_TRUE(Proven(previous, "large.bin"));
    EXPECT_FALSE(Proven(previous, "bundle.zip")) << "stored entries are always written afresh";
}

TEST_F(PreviousPackageTest, AnotherNameSizeOrTimeIsNotOffered)
{
    PreviousPackage previous;
    ASSERT_TRUE(previous.Open(platform::DefaultFileSystem(), m_PackagePath, kPassword));
    CurrentFile file = Current("index.html");
    ASSERT_NE(previous.Candidate(file), nullptr);
    const std::vector<std::function<void(CurrentFile &)>> changes = {
            [](CurrentFile &f) { f.entryName = "Index.html"; },
            [](CurrentFile &f) { f.size += 1; },
            [](CurrentFile &f) { f.dosDateTime ^= 1; },
            [](CurrentFile &f) { f.modificationTime += 1; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        CurrentFile changed = file;
        changes[i](changed);
        EXPECT_EQ(previous.Candidate(changed), nullptr) << "change " << i;
    }
}

TEST_F(PreviousPackageTest, ContentChangedBehindTheSameSizeAndTimeIsNotProven)
{
    PreviousPackage previous;
    ASSERT_TRUE(previous.Open(platform::DefaultFileSystem(), m_PackagePath, kPassword));
    const std::string path = m_Tree.Path("src/index.html");
    const CurrentFile before = Current("index.html");
    Bytes edited = ReadAll(path);
    edited[edited.size() / 2] ^= 0x20; // one letter's case
    WriteAll(path, edited);
    test::SetFileTimes(path, before.modificationTime, before.modificationTime);
    ASSERT_NE(previous.Candidate(Current("index.html")), nullptr) << "the dates agree";
    EXPECT_FALSE(Proven(previous, "index.html"));

    // Grown after its size was taken: the entry holds only the beginning of the file.
    const DirectoryEntry *entry = previous.Candidate(Current("pages/about.html"));
    ASSERT_NE(entry, nullptr);
    std::ofstream(m_Tree.Path("src/pages/about.html"), std::ios::app) << "more";
    std::unique_ptr<platform::ReadableFile> file;
    ASSERT_TRUE(platform::DefaultFileSystem()
                        .OpenSource(m_Tree.Path("src/pages/about.html"), &file)
                        .ok());
    ProvenStream proof;
    ProofBuffers buffers;
    EXPECT_FALSE(previous.Prove(*entry, *file, &proof, &buffers));
}

// Damage done to the package before it is opened. Whatever it is, nothing wrong is proven;
// `target` names an entry that must not be proven any more.
struct Damage
{
    std::string name;
    std::function<void(Bytes &, const std::vector<DirectoryEntry> &)> apply;
    std::string target; // empty: the package must be refused as a whole
};

class PreviousPackageDamageTest : public PreviousPackageTest,
                                  public testing::WithParamInterface<Damage>
{
};

TEST_P(PreviousPackageDamageTest, NothingWrongIsEverProven)
{
    const Damage &damage = GetParam();
    {
        ArchiveReader intact;
        ASSERT_TRUE(intact.Open(platform::DefaultFileSystem(), m_PackagePath));
        Bytes bytes = ReadAll(m_PackagePath);
        damage.apply(bytes, intact.Entries());
        WriteAll(m_PackagePath + ".damaged", bytes);
    }
    PreviousPackage previous;
    const bool opened =
            previous.Open(platform::DefaultFileSystem(), m_PackagePath + ".damaged", kPassword);
    if (damage.target.empty()) {
        EXPECT_FALSE(opened);
        return;
    }
    ASSERT_TRUE(opened);
    for (const char *name : kFiles) {
        const bool proven = Proven(previous, name); // checks the content of whatever is proven
        if (name == damage.target) {
            EXPECT_FALSE(proven) << name;
        }
    }
}

const DirectoryEntry &Named(const std::vector<DirectoryEntry> &entries, const std::string &name)
{
    for (const DirectoryEntry &entry : entries)
        if (entry.name == name)
            return entry;
    throw std::logic_error("no entry " + name);
}

// Inverts the byte of `name`'s data (encryption header included) at `at`; a negative `at`
// counts from the end of the data.
Damage Flip(std::string label, std::string name, std::int64_t at)
{
    return {std::move(label),
            [name, at](Bytes &bytes, const std::vector<DirectoryEntry> &entries) {
                const DirectoryEntry &entry = Named(entries, name);
                const std::uint64_t offset = at >= 0
                        ? entry.dataOffset + static_cast<std::uint64_t>(at)
                        : entry.dataOffset + entry.compressedSize - static_cast<std::uint64_t>(-at);
                bytes.at(offset) ^= 0xFF;
            },
            name};
}

// Cuts the package after `keep` bytes, or `-keep` bytes before its end.
Damage Truncate(std::string label, std::int64_t keep)
{
    return {std::move(label),
            [keep](Bytes &bytes, const std::vector<DirectoryEntry> &) {
                bytes.resize(keep >= 0 ? static_cast<std::size_t>(keep)
                                       : bytes.size() - static_cast<std::size_t>(-keep));
            },
            {}};
}

INSTANTIATE_TEST_SUITE_P(
        Damages, PreviousPackageDamageTest,
        testing::Values(Flip("CheckByte", "index.html", 11),
                        Flip("FirstDataByte", "index.html", 12),
                        Flip("MiddleOfData", "index.html", 400),
                        Flip("LastDataByte", "index.html", -1),
                        Flip("MiddleOfTheLargeStream", "large.bin", 700000),
                        Flip("EndOfTheLargeStream", "large.bin", -2), Truncate("Empty", 0),
                        Truncate("InTheFirstEntry", 100), Truncate("InTheMiddle", -700000),
                        Truncate("InTheCentralDirectory", -40), Truncate("InTheEndRecord", -5),
                        Damage{"RandomBytes",
                               [](Bytes &bytes, const std::vector<DirectoryEntry> &) {
                                   bytes = test::NoiseBytes(bytes.size(), 7);
                               },
                               {}},
                        Damage{"DataDescriptorsNotAnnounced",
                               [](Bytes &bytes, const std::vector<DirectoryEntry> &entries) {
                                   // A foreign archive: entries whose central flags are not ours.
                                   const std::size_t directory =
                                           test::Le32(bytes, bytes.size() - 22 + 16);
                                   bytes.at(directory + 8) = 0x01;
                                   (void)entries;
                               },
                               {}}),
        [](const auto &testInfo) { return testInfo.param.name; });

TEST_F(PreviousPackageTest, AnotherArchivePasswordProvesNothing)
{
    const std::string other = Build("another-password", "other.vkpf");
    PreviousPackage previous;
    ASSERT_TRUE(previous.Open(platform::DefaultFileSystem(), other, kPassword));
    for (const char *name : kFiles)
        EXPECT_FALSE(Proven(previous, name)) << name;
}

TEST_F(PreviousPackageTest, UnencryptedOrMissingPackagesOfferNothing)
{
    PreviousPackage previous;
    EXPECT_FALSE(
            previous.Open(platform::DefaultFileSystem(), Build(nullptr, "plain.vkpf"), kPassword));
    EXPECT_FALSE(previous.IsOpen());
    EXPECT_FALSE(
            previous.Open(platform::DefaultFileSystem(), m_Tree.Path("out/none.vkpf"), kPassword));
    EXPECT_FALSE(previous.Open(platform::DefaultFileSystem(), m_Tree.Path("out"), kPassword));
}

TEST_F(PreviousPackageTest, ACopyNoticesThePackageChangedSinceTheProof)
{
    PreviousPackage previous;
    ASSERT_TRUE(previous.Open(platform::DefaultFileSystem(), m_PackagePath, kPassword));
    const DirectoryEntry *entry = previous.Candidate(Current("large.bin"));
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<platform::ReadableFile> file;
    ASSERT_TRUE(platform::DefaultFileSystem().OpenSource(m_Tree.Path("src/large.bin"), &file).ok());
    ProvenStream proof;
    ProofBuffers buffers;
    ASSERT_TRUE(previous.Prove(*entry, *file, &proof, &buffers));
    ASSERT_FALSE(proof.kept);

    // Rewritten in place (the package is held open, so a replacement would not reach it).
    Bytes bytes = ReadAll(m_PackagePath);
    bytes.at(entry->dataOffset + 5000) ^= 0xFF;
    std::fstream(m_PackagePath, std::ios::in | std::ios::out | std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    platform::Status failure = platform::Status::Failure(platform::Operation::Read, EIO, "x");
    EXPECT_FALSE(previous.Copy(
            *entry, proof, [](auto) { return true; }, &failure));
    EXPECT_TRUE(failure.ok()) << "no read failed: the bytes differ";
}

} // namespace
} // namespace vk
