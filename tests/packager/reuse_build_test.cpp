// Rebuilds that take unchanged files' streams from the older package: whatever happened to the
// files or to the older package, the package holds every file as it is now, and its bytes are
// those of a build that compresses everything afresh with the same seeds.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "packager/content_maker.h"
#include "support/fault_file_system.h"
#include "support/temp_tree.h"
#include "support/zip_parse.h"
#include "zip/archive_reader.h"

namespace vk {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Deflated files of the fixture's tree: what a rebuild of an untouched tree takes over.
constexpr std::size_t kDeflated = 6;

// Every file's modification time. Access times are set a minute ahead, past the change time the
// setting itself leaves, so that reading the files does not move them (relatime) between two
// builds that are compared byte for byte.
constexpr std::int64_t kFileTime = 1767323046; // 2026-01-02 03:04:06 UTC

// The fixture's helpers are public: the table of cases below drives them.
class ReuseBuildTest : public testing::Test
{
public:
    void SetUp() override
    {
        m_Tree.Write("src/index.html", test::TextBytes(40000));
        m_Tree.Write("src/pages/a.html", test::TextBytes(5000) + "a");
        m_Tree.Write("src/pages/b.html", test::TextBytes(5000) + "b");
        m_Tree.Write("src/css/style.css", test::TextBytes(1500));
        m_Tree.Write("src/empty.txt", "");
        m_Tree.Write("src/downloads/bundle.zip", test::TextBytes(3000)); // stored
        // More than what a proof keeps in memory: copied from the older package a second time.
        m_Tree.Write("src/media/noise.bin", test::NoiseBytes(PreviousPackage::kKeepLimit + 5000));
        m_Tree.Folder("out");
        m_Tree.Folder("fresh");
        Stamp();
        ASSERT_TRUE(Build("out", true)) << m_Maker.FailureReason();
        EXPECT_EQ(m_Maker.ReusedFiles(), 0u);
    }

    void Stamp() const
    {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
        for (const auto &item : fs::recursive_directory_iterator(m_Tree.Path("src")))
            if (item.is_regular_file())
                test::SetFileTimes(item.path().string(), kFileTime, seconds + 60);
    }

    bool Build(const std::string &output, bool reuse, int protection = 0,
               const std::string &viewerPassword = "viewer",
               platform::FileSystem &files = platform::DefaultFileSystem())
    {
        m_Maker.SetFileSystem(files);
        BuildRequest request;
        request.SourceFolder = m_Tree.Path("src");
        request.OutputFolder = m_Tree.Path(output);
        request.ArchiveName = "site";
        request.Protection = protection;
        request.ViewerPassword = viewerPassword;
        m_Maker.SetReuse(reuse);
        // The same seeds, entry for entry, in every build.
        m_Maker.SetArchiveOptions(ArchiveOptions{[n = 0u]() mutable { return 0x5EED0000u + n++; }});
        return m_Maker.Make(request);
    }

    std::string Package(const std::string &output = "out") const
    {
        return m_Tree.Path(output + "/site.vkpf");
    }

    // Rebuilds with reuse, then builds the same tree afresh elsewhere, and holds both to the
    // sources. Returns how many files the rebuild took from the older package.
    // `threads` for the rebuild (0: the default pool); the fresh build uses the other way.
    std::size_t RebuildAndCompare(unsigned threads = 0)
    {
        Stamp();
        m_Maker.SetThreads(threads);
        EXPECT_TRUE(Build("out", true)) << m_Maker.FailureReason();
        const std::size_t reused = m_Maker.ReusedFiles();
        // One build on the calling thread alone, the other on the pool: the bytes depend on
        // neither.
        m_Maker.SetThreads(threads == 1 ? 0 : 1);
        EXPECT_TRUE(Build("fresh", false)) << m_Maker.FailureReason();
        m_Maker.SetThreads(0);
        EXPECT_EQ(m_Maker.ReusedFiles(), 0u);
        ExpectHoldsTheSources(Package("out"));
        ExpectHoldsTheSources(Package("fresh"));
        EXPECT_TRUE(SameBytesBesideTheIndex(Package("out"), Package("fresh")));
        return reused;
    }

    // Every file below src/ is an entry whose content is the file's, and nothing else is.
    void ExpectHoldsTheSources(const std::string &package) const
    {
        std::map<std::string, Bytes> sources;
        const fs::path root = m_Tree.Path("src");
        for (const auto &item : fs::recursive_directory_iterator(root))
            if (item.is_regular_file())
                sources[fs::relative(item.path(), root).string()] =
                        test::ReadWholeFile(item.path().string());
        ArchiveReader reader;
        ASSERT_TRUE(reader.Open(platform::DefaultFileSystem(), package)) << reader.Error();
        std::map<std::string, Bytes> packed;
        for (const DirectoryEntry &entry : reader.Entries()) {
            Bytes content;
            const auto problem = reader.Extract(entry, kArchivePassword, [&](auto bytes) {
                content.insert(content.end(), bytes.begin(), bytes.end());
            });
            EXPECT_FALSE(problem) << entry.name << ": " << problem.value_or("");
            if (entry.name != "m_ContentIndex.dat")
                packed[entry.name] = std::move(content);
        }
        EXPECT_EQ(packed.size(), sources.size());
        for (const auto &[name, content] : sources) {
            const auto found = packed.find(name);
            ASSERT_NE(found, packed.end()) << name << " is missing";
            EXPECT_TRUE(found->second == content) << name << " differs from its source";
        }
    }

    // The index record is dated by the wall clock at its add, so it may differ between two
    // builds; every byte after it, and the directory beyond its header, must not.
    static bool SameBytesBesideTheIndex(const std::string &a, const std::string &b)
    {
        std::vector<Bytes> packages;
        for (const std::string &path : {a, b}) {
            Bytes bytes = test::ReadWholeFile(path);
            ArchiveReader reader;
            if (!reader.Open(platform::DefaultFileSystem(), path) || reader.Entries().size() < 2)
                return false;
            const std::size_t filesStart = reader.Entries()[1].localHeaderOffset;
            const std::size_t directory = test::Le32(bytes, bytes.size() - 22 + 16);
            const std::size_t indexHeader = 46 + reader.Entries()[0].name.size() + 9;
            std::fill(bytes.data(), bytes.data() + filesStart, 0);
            std::fill(bytes.data() + directory, bytes.data() + directory + indexHeader, 0);
            packages.push_back(std::move(bytes));
        }
        return packages[0] == packages[1];
    }

    void Edit(const std::string &name, std::function<void(Bytes &)> change) const
    {
        Bytes bytes = test::ReadWholeFile(m_Tree.Path("src/" + name));
        change(bytes);
        m_Tree.Write("src/" + name, bytes);
    }

    void ChangePackage(std::function<void(Bytes &, const std::vector<DirectoryEntry> &)> change)
    {
        ArchiveReader reader;
        ASSERT_TRUE(reader.Open(platform::DefaultFileSystem(), Package()));
        Bytes bytes = test::ReadWholeFile(Package());
        change(bytes, reader.Entries());
        m_Tree.Write("out/site.vkpf", bytes);
    }

    test::TempTree m_Tree;
    CContentMaker m_Maker;
};

TEST_F(ReuseBuildTest, AnUnchangedTreeIsTakenOverWholeAndGivesTheSameBytes)
{
    EXPECT_EQ(RebuildAndCompare(), kDeflated);
    // And again from the rebuilt package, on the calling thread alone.
    EXPECT_EQ(RebuildAndCompare(1), kDeflated);
}

TEST_F(ReuseBuildTest, OneChangedFileIsCompressedAfresh)
{
    m_Tree.Write("src/pages/a.html", test::TextBytes(6000) + "changed");
    EXPECT_EQ(RebuildAndCompare(), kDeflated - 1);
}

// What happened between the two builds, and how many files may still be taken over.
struct ReuseCase
{
    std::string name;
    std::function<void(ReuseBuildTest &)> change;
    std::size_t reused;
};

class ReuseCaseTest : public ReuseBuildTest, public testing::WithParamInterface<ReuseCase>
{
public:
    using ReuseBuildTest::Build;
    using ReuseBuildTest::ChangePackage;
    using ReuseBuildTest::Edit;
    using ReuseBuildTest::m_Tree;
    using ReuseBuildTest::Package;
};

TEST_P(ReuseCaseTest, HoldsEveryFileAsItIsNow)
{
    GetParam().change(*this);
    EXPECT_EQ(RebuildAndCompare(), GetParam().reused);
}

const DirectoryEntry &Named(const std::vector<DirectoryEntry> &entries, const std::string &name)
{
    for (const DirectoryEntry &entry : entries)
        if (entry.name == name)
            return entry;
    throw std::logic_error("no entry " + name);
}

ReuseCase Truncated(std::string name, double fraction)
{
    return {std::move(name),
            [fraction](ReuseBuildTest &t) {
                t.ChangePackage([fraction](Bytes &bytes, const std::vector<DirectoryEntry> &) {
                    bytes.resize(
                            static_cast<std::size_t>(static_cast<double>(bytes.size()) * fraction));
                });
            },
            0};
}

INSTANTIATE_TEST_SUITE_P(
        Changes, ReuseCaseTest,
        testing::Values(
                ReuseCase{"ByteFlippedInAnOldEntrysData",
                          [](ReuseBuildTest &build) {
                              build.ChangePackage([](Bytes &bytes,
                                                     const std::vector<DirectoryEntry> &e) {
                                  const DirectoryEntry &index = Named(e, "index.html");
                                  bytes.at(index.dataOffset + index.compressedSize / 2) ^= 0x01;
                              });
                          },
                          kDeflated - 1},
                ReuseCase{"ByteFlippedInTheLargeStream",
                          [](ReuseBuildTest &build) {
                              build.ChangePackage([](Bytes &bytes,
                                                     const std::vector<DirectoryEntry> &e) {
                                  const DirectoryEntry &noise = Named(e, "media/noise.bin");
                                  bytes.at(noise.dataOffset + noise.compressedSize - 3) ^= 0x80;
                              });
                          },
                          kDeflated - 1},
                Truncated("TruncatedToNothing", 0), Truncated("TruncatedAtATenth", 0.1),
                Truncated("TruncatedInTheMiddle", 0.5), Truncated("TruncatedNearTheEnd", 0.999),
                ReuseCase{"OneByteShort",
                          [](ReuseBuildTest &build) {
                              build.ChangePackage(
                                      [](Bytes &bytes, const std::vector<DirectoryEntry> &) {
                                          bytes.pop_back();
                                      });
                          },
                          0},
                ReuseCase{"RandomBytesUnderThePackagesName",
                          [](ReuseBuildTest &build) {
                              build.ChangePackage(
                                      [](Bytes &bytes, const std::vector<DirectoryEntry> &) {
                                          bytes = test::NoiseBytes(bytes.size(), 99);
                                      });
                          },
                          0},
                // The viewer password and the protection live in the index record alone; the
                // files' streams are the same and are taken over.
                ReuseCase{"BuiltWithAnotherViewerPassword",
                          [](ReuseBuildTest &build) {
                              ASSERT_TRUE(build.Build("out", false, 0, "other"));
                          },
                          kDeflated},
                ReuseCase{"BuiltWithTokenProtection",
                          [](ReuseBuildTest &build) {
                              ASSERT_TRUE(build.Build("out", false, 1, ""));
                          },
                          kDeflated},
                ReuseCase{"EditThatKeepsSizeAndTime",
                          [](ReuseBuildTest &build) {
                              build.Edit("index.html", [](Bytes &b) { b[b.size() / 3] ^= 0x20; });
                          },
                          kDeflated - 1},
                // a.html and b.html have the same size and date; swapped, each name finds an
                // entry of the right size and date with the other's content.
                ReuseCase{"FileReplacedByAnotherOfEqualSizeAndDate",
                          [](ReuseBuildTest &build) {
                              auto &tree = build.m_Tree;
                              fs::rename(tree.Path("src/pages/a.html"), tree.Path("src/x"));
                              fs::rename(tree.Path("src/pages/b.html"),
                                         tree.Path("src/pages/a.html"));
                              fs::rename(tree.Path("src/x"), tree.Path("src/pages/b.html"));
                          },
                          kDeflated - 2},
                ReuseCase{"EntryRenamed",
                          [](ReuseBuildTest &build) {
                              auto &tree = build.m_Tree;
                              fs::rename(tree.Path("src/css/style.css"),
                                         tree.Path("src/css/site.css"));
                          },
                          kDeflated - 1}),
        [](const auto &testInfo) { return testInfo.param.name; });

TEST_F(ReuseBuildTest, APackageOfAnotherNameIsNeverRead)
{
    fs::rename(Package(), m_Tree.Path("out/other.vkpf"));
    EXPECT_EQ(RebuildAndCompare(), 0u);
}

// Every read of a rebuild failing in turn, those of the older package and of the proofs among
// them: the build either holds every file as it is now, or fails naming the cause and keeps the
// older package.
TEST_F(ReuseBuildTest, EveryReadFailingInTurn)
{
    m_Tree.Write("src/pages/a.html", test::TextBytes(6000) + "changed");
    Stamp();
    const Bytes older = test::ReadWholeFile(Package());
    test::FaultFileSystem counting;
    ASSERT_TRUE(Build("out", true, 0, "viewer", counting)) << m_Maker.FailureReason();
    ASSERT_EQ(m_Maker.ReusedFiles(), kDeflated - 1);
    const std::size_t reads = counting.Count(test::FsCall::Read);
    for (std::size_t n = 1; n <= reads; ++n) {
        SCOPED_TRACE("read #" + std::to_string(n));
        m_Tree.Write("out/site.vkpf", older);
        test::FaultFileSystem files;
        files.FailNth(test::FsCall::Read, n, EIO);
        if (Build("out", true, 0, "viewer", files)) {
            ExpectHoldsTheSources(Package());
        } else {
            EXPECT_NE(m_Maker.FailureReason().find(": input/output error"), std::string::npos)
                    << m_Maker.FailureReason();
            EXPECT_TRUE(test::ReadWholeFile(Package()) == older);
        }
    }
}

} // namespace
} // namespace vk
