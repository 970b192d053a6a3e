// Builds driven through a file system that fails on cue: every failure names its real cause and
// leaves the older package and receipt as they were, or the build completes a new package; a file
// that changes while it is packed fails the build, whether it is stored or deflated.
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "packager/content_index.h"
#include "packager/content_maker.h"
#include "support/build_folder_test.h"
#include "support/fault_file_system.h"
#include "support/temp_tree.h"
#include "support/zip_parse.h"

namespace vk {
namespace {

namespace fs = std::filesystem;
using test::FaultFileSystem;
using test::FolderNames;
using test::FsCall;
using test::Text;
using test::Unpack;
using testing::HasSubstr;

class BuildFaultTest : public test::BuildFolderTest
{
protected:
    BuildFaultTest()
    {
        m_Tree.Write("src/index.html", test::TextBytes(30000));
        const std::vector<std::uint8_t> noise = test::NoiseBytes(70000);
        m_Tree.Write("src/images/logo.png", noise);
        m_Tree.Write("src/data/bundle.zip", test::TextBytes(5000));
        m_Tree.Write("src/readme.txt", "read me");
    }

    BuildRequest Request() const
    {
        BuildRequest request = BuildFolderTest::Request();
        request.Protection = 1; // token protection, so that a receipt is written too
        return request;
    }
};

// A source that changes while it is read, through each way the change can show.
struct ChangeCase
{
    const char *name;
    const char *file; // below src/
    void (*inject)(FaultFileSystem &);
    const char *reason;
};

class SourceChangeTest : public BuildFaultTest, public testing::WithParamInterface<ChangeCase>
{
};

TEST_P(SourceChangeTest, FailsTheBuildNamingTheFile)
{
    const ChangeCase &c = GetParam();
    FaultFileSystem files;
    c.inject(files);
    CContentMaker maker;
    maker.SetFileSystem(files);
    EXPECT_FALSE(maker.Make(Request()));
    EXPECT_EQ(maker.FailureReason(),
              "The package was not built: " + std::string(c.file) + c.reason + ".");
    EXPECT_TRUE(FolderNames(m_Tree.Path("out")).empty());
}

INSTANTIATE_TEST_SUITE_P(
        ReadBackOrRestated, SourceChangeTest,
        testing::Values(ChangeCase{"deflated_cut_short", "index.html",
                                   [](FaultFileSystem &f) { f.CutSource("/index.html", 1000); },
                                   " changed while it was packed; build again"},
                        ChangeCase{"stored_cut_short", "data/bundle.zip",
                                   [](FaultFileSystem &f) { f.CutSource("/bundle.zip", 1000); },
                                   " changed while it was packed; build again"},
                        ChangeCase{"deflated_cut_to_nothing", "readme.txt",
                                   [](FaultFileSystem &f) { f.CutSource("/readme.txt", 0); },
                                   " changed while it was packed; build again"},
                        ChangeCase{"deflated_touched", "index.html",
                                   [](FaultFileSystem &f) { f.TouchSource("/index.html"); },
                                   " changed while it was packed; build again"},
                        ChangeCase{"stored_touched", "data/bundle.zip",
                                   [](FaultFileSystem &f) { f.TouchSource("/bundle.zip"); },
                                   " changed while it was packed; build again"}),
        [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST_F(BuildFaultTest, FileTruncatedWhileDeflatedFailsTheBuild)
{
    // A real truncation of a large file after its first read: once its packed torn with success.
    const std::string big = m_Tree.Write("src/big.html", test::TextBytes(3 << 20));
    FaultFileSystem files;
    files.BeforeFirstRead("/big.html", [&] { ASSERT_EQ(::truncate(big.c_str(), 1000), 0); });
    CContentMaker maker;
    maker.SetFileSystem(files);
    EXPECT_FALSE(maker.Make(Request()));
    EXPECT_EQ(maker.FailureReason(),
              "The package was not built: big.html changed while it was packed; build again.");
    EXPECT_TRUE(FolderNames(m_Tree.Path("out")).empty());
}

TEST_F(BuildFaultTest, ReadErrorNamesTheFileAndTheCause)
{
    FaultFileSystem files;
    files.FailNth(FsCall::Read, 1, EIO);
    CContentMaker maker;
    maker.SetFileSystem(files);
    EXPECT_FALSE(maker.Make(Request()));
    EXPECT_THAT(maker.FailureReason(),
                testing::MatchesRegex("The package was not built: cannot read [a-z/.]+: "
                                      "input/output error\\."));
}

TEST_F(BuildFaultTest, WriteFailureNamesThePackageNotItsTemporaryFile)
{
    for (const bool unnamed : {true, false}) {
        FaultFileSystem files;
        if (!unnamed)
            files.FailNth(FsCall::CreateUnnamed, 1, EOPNOTSUPP);
        files.FailNth(FsCall::Write, 2, ENOSPC);
        CContentMaker maker;
        maker.SetFileSystem(files);
        EXPECT_FALSE(maker.Make(Request()));
        EXPECT_EQ(maker.FailureReason(),
                  "The package was not built: cannot write " + Out("site.vkpf")
                          + ": no space left on device.")
                << unnamed;
        EXPECT_TRUE(FolderNames(m_Tree.Path("out")).empty()) << unnamed;
    }
}

TEST_F(BuildFaultTest, FileSystemWithoutUnnamedFilesUsesATemporaryName)
{
    FaultFileSystem files;
    files.FailNth(FsCall::CreateUnnamed, 1, EOPNOTSUPP);
    CContentMaker maker;
    maker.SetFileSystem(files);
    ASSERT_TRUE(maker.Make(Request())) << maker.FailureReason();
    EXPECT_EQ(files.Count(FsCall::CreateFile), 2u); // the temporary file, the receipt
    EXPECT_EQ(files.Count(FsCall::Link), 0u);
    EXPECT_EQ(files.Count(FsCall::Rename), 2u); // the package, the receipt
    EXPECT_EQ(FolderNames(m_Tree.Path("out")), (std::set<std::string>{"site.vkpf", "site.txt"}));
    EXPECT_THAT(Unpack(Out("site.vkpf")).names,
                testing::UnorderedElementsAre(kContentIndexName, "index.html", "images/logo.png",
                                              "data/bundle.zip", "readme.txt"));
}

TEST_F(BuildFaultTest, ArchiveOver4GiBSaysSo)
{
    // The real limit needs 4 GiB of output; a writer whose output starts near it shows the words.
    CContentMaker maker;
    maker.SetOutputFactory([](const std::string &) -> std::unique_ptr<ArchiveOutput> {
        struct LateOutput final : ArchiveOutput
        {
            std::size_t Write(const std::uint8_t *, std::size_t count) override { return count; }
            bool Seek(std::uint64_t) override { return true; }
            std::uint64_t StartOffset() const override { return 0xFFFFF000u; }
            bool Finish() override { return true; }
        };
        return std::make_unique<LateOutput>();
    });
    EXPECT_FALSE(maker.Make(Request()));
    EXPECT_EQ(maker.FailureReason(),
              "The package was not built: cannot write " + Out("site.vkpf")
                      + ": it would pass 4 GiB, the most a package holds.");
    EXPECT_TRUE(FolderNames(m_Tree.Path("out")).empty());
}

// Every call of a build fails in turn. Each outcome is either the older package and receipt byte
// for byte with a message naming the cause, or a complete new package with a receipt that is
// either new and whole or the older one as it was; never a temporary file.
class FaultSweepTest : public BuildFaultTest
{
protected:
    void SetUp() override
    {
        CContentMaker first;
        ASSERT_TRUE(first.Make(Request())) << first.FailureReason();
        m_OldPackage = test::ReadWholeFile(Out("site.vkpf"));
        m_OldReceipt = test::ReadWholeFile(Out("site.txt"));
        m_Tree.Write("src/new.txt", "a file only the new package holds");
    }

    void RestoreOld() const
    {
        m_Tree.Write("out/site.vkpf", m_OldPackage);
        m_Tree.Write("out/site.txt", m_OldReceipt);
    }

    void Sweep(bool unnamed, unsigned threads)
    {
        static constexpr FsCall kCalls[] = {
                FsCall::OpenSource,    FsCall::Read,   FsCall::Info,       FsCall::CreateFile,
                FsCall::CreateUnnamed, FsCall::Write,  FsCall::Seek,       FsCall::Sync,
                FsCall::Link,          FsCall::Close,  FsCall::Stat,       FsCall::ListFolder,
                FsCall::Rename,        FsCall::Remove, FsCall::SyncFolder,
        };
        static constexpr int kErrors[] = {ENOSPC, EIO, EACCES};
        RestoreOld();
        FaultFileSystem counting;
        if (!unnamed)
            counting.FailNth(FsCall::CreateUnnamed, 1, EOPNOTSUPP);
        {
            CContentMaker maker;
            maker.SetFileSystem(counting);
            maker.SetThreads(threads);
            ASSERT_TRUE(maker.Make(Request())) << maker.FailureReason();
        }
        std::size_t runs = 0;
        for (const FsCall call : kCalls) {
            for (std::size_t n = 1; n <= counting.Count(call); ++n) {
                if (!unnamed && call == FsCall::CreateUnnamed)
                    continue; // already failing: that is this mode
                const int error = kErrors[(n + runs) % 3];
                RestoreOld();
                FaultFileSystem files;
                if (!unnamed)
                    files.FailNth(FsCall::CreateUnnamed, 1, EOPNOTSUPP);
                files.FailNth(call, n, error);
                CContentMaker maker;
                maker.SetFileSystem(files);
                maker.SetThreads(threads);
                const bool built = maker.Make(Request());
                Check(built, maker, error,
                      std::string(test::FsCallName(call)) + " #" + std::to_string(n) + " "
                              + platform::ErrorText(error) + (unnamed ? "" : " (named)"));
                ++runs;
            }
        }
        EXPECT_GT(runs, 20u);
    }

    void Check(bool built, const CContentMaker &maker, int error, const std::string &context)
    {
        SCOPED_TRACE(context);
        const std::string cause = platform::ErrorText(error);
        EXPECT_EQ(FolderNames(m_Tree.Path("out")),
                  (std::set<std::string>{"site.vkpf", "site.txt"}));
        const test::Bytes package = test::ReadWholeFile(Out("site.vkpf"));
        const std::string receipt = Text(test::ReadWholeFile(Out("site.txt")));
        if (package == m_OldPackage) {
            EXPECT_FALSE(built);
            EXPECT_EQ(maker.Outcome(), MakeOutcome::NotBuilt);
            EXPECT_TRUE(maker.OlderPackageExisted());
            EXPECT_THAT(maker.FailureReason(), HasSubstr(": " + cause));
            EXPECT_EQ(receipt, Text(m_OldReceipt));
            return;
        }
        EXPECT_THAT(Unpack(Out("site.vkpf")).names,
                    testing::UnorderedElementsAre(kContentIndexName, "index.html",
                                                  "images/logo.png", "data/bundle.zip",
                                                  "readme.txt", "new.txt"));
        // The package stands. A folder that could not be synced makes it written but perhaps
        // not yet on disk: neither success nor "not built".
        if (built) {
            EXPECT_EQ(maker.Outcome(), MakeOutcome::Built);
        } else {
            EXPECT_EQ(maker.Outcome(), MakeOutcome::WrittenNotDurable);
            EXPECT_EQ(maker.FailureReason(),
                      "The package " + Out("site.vkpf")
                              + " was written but may not yet be on disk: cannot sync "
                              + m_Tree.Path("out") + ": " + cause + ".");
        }
        // The receipt describes the package that stands, or is the older one as it was.
        const std::string newSize = std::to_string(package.size());
        if (maker.ReceiptProblem().empty()) {
            EXPECT_EQ(receipt, newSize);
        } else if (receipt == newSize) {
            EXPECT_THAT(maker.ReceiptProblem(),
                        HasSubstr("was written but may not yet be on disk: cannot sync "
                                  + m_Tree.Path("out") + ": " + cause));
        } else {
            EXPECT_EQ(receipt, Text(m_OldReceipt));
            EXPECT_THAT(maker.ReceiptProblem(), HasSubstr("was not written: " + cause));
        }
    }

    test::Bytes m_OldPackage;
    test::Bytes m_OldReceipt;
};

// On several threads the calls come in another order from run to run (the n-th read may be of
// any file): every outcome must still be one of the two.
TEST_F(FaultSweepTest, EveryCallFailingInTurn)
{
    Sweep(true, 1);
    Sweep(true, 4);
}

TEST_F(FaultSweepTest, EveryCallFailingInTurnWithoutUnnamedFiles)
{
    Sweep(false, 1);
    Sweep(false, 4);
}

} // namespace
} // namespace vk
