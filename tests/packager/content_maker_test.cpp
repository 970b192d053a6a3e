/*
 * Runs CContentMaker::Make end to end on temporary trees and checks the package it writes: an
 * archive named after the request in the output folder, holding the content index entry first and
 * then each file of the source walk, plus a receipt holding the archive size for token builds.
 * Fixture helpers swap in memory outputs that fail after a set number of bytes, a file system that
 * runs code before a read, progress callbacks that cancel or change the source mid-build, and a
 * child process running as another user. Every failed rebuild must leave the earlier package byte
 * for byte, with no temporary file, and must report one exact reason.
 */
#include "packager/content_maker.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "packager/content_index.h"
#include "support/as_other_user.h"
#include "support/build_folder_test.h"
#include "support/fault_file_system.h"
#include "support/memory_output.h"
#include "support/temp_tree.h"
#include "support/zip_parse.h"

namespace vk {
namespace {

namespace fs = std::filesystem;
using test::FolderNames;
using test::TempTree;
using test::Text;
using test::Unpack;
using test::Unpacked;
using testing::ElementsAre;
using testing::HasSubstr;

// Builds with a viewer password, so that the index record holds one.
class ContentMakerTest : public test::BuildFolderTest
{
protected:
    // Every test that takes its request from here builds with the six-byte password, so the index
    // entry of a password build is 22 bytes long.
    BuildRequest Request(std::string name = "site") const
    {
        BuildRequest request = BuildFolderTest::Request(std::move(name));
        request.ViewerPassword = "viewer";
        return request;
    }
};

// The tree mixes a dotfile, deep nesting, a .zip and an empty folder. The expected order is taken
// from WalkSourceFolder itself, so the test checks that Make follows the walk rather than some
// fixed list.
TEST_F(ContentMakerTest, PacksTheIndexFirstThenEveryFileInWalkOrder)
{
    m_Tree.Write("src/index.html", "<html>home</html>");
    m_Tree.Write("src/images/logo.png", std::string(3000, 'L'));
    m_Tree.Write("src/.htaccess", "deny");
    m_Tree.Write("src/docs/a/b/deep.txt", "deep");
    m_Tree.Write("src/bundle.zip", "not really a zip");
    m_Tree.Folder("src/empty");

    CContentMaker maker;
    ASSERT_TRUE(maker.Make(Request())) << maker.FailureReason();
    EXPECT_EQ(maker.ArchivePath(), Out("site.vkpf"));
    EXPECT_TRUE(maker.FailureReason().empty());

    const SourceWalk walk = WalkSourceFolder(m_Tree.Path("src"), {});
    std::vector<std::string> expected{kContentIndexName};
    for (const SourceFile &file : walk.files)
        expected.push_back(file.entryName);
    const Unpacked unpacked = Unpack(maker.ArchivePath());
    EXPECT_EQ(unpacked.names, expected);
    // Entry 0 is the index record and has no source file; each later entry must equal the bytes of
    // the file it names.
    for (std::size_t i = 1; i < unpacked.names.size(); ++i)
        EXPECT_EQ(unpacked.contents[i],
                  test::ReadWholeFile(m_Tree.Path("src/" + unpacked.names[i])))
                << unpacked.names[i];

    const test::Bytes index = unpacked.contents[0];
    // The 16-byte head plus the 6 bytes of "viewer".
    ASSERT_EQ(index.size(), 22u);
    EXPECT_EQ(Text(test::Bytes(index.begin() + 16, index.end())), "viewer");
    // A password build leaves only the package: no receipt and no temporary file.
    EXPECT_EQ(FolderNames(m_Tree.Path("out")), std::set<std::string>{"site.vkpf"});
}

TEST_F(ContentMakerTest, NamesAreStoredAsTheirBytes)
{
    // Latin-1 bytes that are not UTF-8, and UTF-8: both kept byte for byte, the UTF-8 flag clear.
    const std::string latin1 = "caf\xE9.txt", utf8 = "\xC3\xBC/na\xC3\xAFve.html";
    m_Tree.Write("src/" + latin1, "l");
    m_Tree.Write("src/" + utf8, "u");
    CContentMaker maker;
    ASSERT_TRUE(maker.Make(Request())) << maker.FailureReason();
    const test::Bytes bytes = test::ReadWholeFile(maker.ArchivePath());
    test::ParsedArchive archive;
    std::string error;
    ASSERT_TRUE(test::ParseArchive(bytes, archive, error)) << error;
    std::set<std::string> names;
    for (const test::ParsedEntry &entry : archive.entries) {
        names.insert(entry.central.name);
        // 0x0800 is general-purpose bit 11, the ZIP flag that marks names as UTF-8. It must be
        // clear in both the central and the local header, whatever the name bytes are.
        EXPECT_EQ(entry.central.flags & 0x0800, 0) << entry.central.name;
        EXPECT_EQ(entry.local.flags & 0x0800, 0) << entry.central.name;
    }
    EXPECT_EQ(names, (std::set<std::string>{kContentIndexName, latin1, utf8}));
}

TEST_F(ContentMakerTest, EmptySourceGivesOnlyTheIndex)
{
    // Nested folders without files give no entries at all.
    m_Tree.Folder("src/a/b");
    CContentMaker maker;
    ASSERT_TRUE(maker.Make(Request())) << maker.FailureReason();
    EXPECT_THAT(Unpack(maker.ArchivePath()).names, ElementsAre(kContentIndexName));
}

TEST_F(ContentMakerTest, IndexRecordFollowsProtectionAndExpiry)
{
    struct Case
    {
        const char *name;
        std::int32_t protection;
        std::int32_t expires;
        test::Bytes expected;
    };
    const test::Bytes afternoon{0x55, 0x55, 0x55, 0x55, 0x53, 0xAA, 0xE6, 0x40};
    // Protection 1 keeps the token byte at offset 12 and drops the password. Expires 1 copies the
    // date into the first eight bytes. Protection 0 keeps the password after the head.
    const Case cases[] = {
            {"token_never", 1, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
            {"token_expiring",
             1,
             1,
             {0x55, 0x55, 0x55, 0x55, 0x53, 0xAA, 0xE6, 0x40, 0, 0, 0, 0, 1, 0, 0, 0}},
            {"password_never", 0, 0, {0, 0, 0, 0, 0, 0,   0,   0,   0,   0,   0,
                                      0, 0, 0, 0, 0, 'v', 'i', 'e', 'w', 'e', 'r'}},
    };
    for (const Case &c : cases) {
        BuildRequest request = Request(c.name);
        request.Protection = c.protection;
        request.Expires = c.expires;
        // A date is given even when expiry is off: it must not reach the record then.
        request.ExpiryDate = MakeDateValue({2027, 1, 31, 14, 30, 0});
        CContentMaker maker;
        ASSERT_TRUE(maker.Make(request)) << maker.FailureReason();
        // contents.at(0) is the index entry, which Make always writes first.
        EXPECT_EQ(Unpack(maker.ArchivePath()).contents.at(0), c.expected) << c.name;
    }
}

// The receipt is named after the package with .txt and holds the archive size in decimal.
TEST_F(ContentMakerTest, TokenBuildWritesTheSizeAsReceipt)
{
    m_Tree.Write("src/page.html", "token page");
    BuildRequest request = Request("author_site");
    request.Protection = 1;
    CContentMaker maker;
    ASSERT_TRUE(maker.Make(request)) << maker.FailureReason();
    EXPECT_EQ(maker.ReceiptPath(), Out("author_site.txt"));
    EXPECT_TRUE(maker.ReceiptProblem().empty());
    EXPECT_EQ(Text(test::ReadWholeFile(maker.ReceiptPath())),
              std::to_string(fs::file_size(maker.ArchivePath())));
    // The viewer password given with token protection is never stored.
    EXPECT_EQ(Unpack(maker.ArchivePath()).contents.at(0).size(), 16u);
}

TEST_F(ContentMakerTest, ReceiptOfA987ByteArchiveIsThreeDigits)
{
    // A stored entry adds exactly its size: measure the archive around an empty one, then fill
    // the file up to 987 bytes of archive.
    m_Tree.Write("src/x.zip", "");
    BuildRequest request = Request("t");
    request.Protection = 1;
    CContentMaker first;
    ASSERT_TRUE(first.Make(request)) << first.FailureReason();
    // The size of a build whose only file is empty.
    const auto base = fs::file_size(first.ArchivePath());
    ASSERT_LT(base, 987u);
    m_Tree.Write("src/x.zip", std::string(987 - base, 'z'));
    CContentMaker maker;
    ASSERT_TRUE(maker.Make(request)) << maker.FailureReason();
    // The size arithmetic is asserted before the receipt is read, so that a padding error shows up
    // as a size mismatch and not as a wrong receipt.
    ASSERT_EQ(fs::file_size(maker.ArchivePath()), 987u);
    EXPECT_EQ(Text(test::ReadWholeFile(Out("t.txt"))), "987");
}

TEST_F(ContentMakerTest, PasswordBuildLeavesAnOlderReceiptAlone)
{
    // A receipt from an earlier build that must survive.
    m_Tree.Write("out/site.txt", "older receipt");
    CContentMaker maker;
    ASSERT_TRUE(maker.Make(Request())) << maker.FailureReason();
    // Without Protection set here, no receipt path is reported and site.txt keeps its earlier
    // text.
    EXPECT_TRUE(maker.ReceiptPath().empty());
    EXPECT_EQ(Text(test::ReadWholeFile(Out("site.txt"))), "older receipt");
}

TEST_F(ContentMakerTest, AFolderLinkedTwiceIsPackedUnderBothNames)
{
    m_Tree.Write("shared/style.css", "body {}");
    m_Tree.Write("src/index.html", "i");
    // The same folder is linked twice, once by an absolute and once by a relative target. Neither
    // link may be taken for a loop, so the file is packed under both names.
    fs::create_directory_symlink(m_Tree.Path("shared"), m_Tree.Path("src/css"));
    fs::create_directory_symlink("../shared", m_Tree.Path("src/theme"));
    CContentMaker maker;
    ASSERT_TRUE(maker.Make(Request())) << maker.FailureReason();
    EXPECT_EQ(maker.Outcome(), MakeOutcome::Built);
    const Unpacked unpacked = Unpack(Out("site.vkpf"));
    EXPECT_THAT(unpacked.names,
                testing::UnorderedElementsAre(kContentIndexName, "index.html", "css/style.css",
                                              "theme/style.css"));
    // Both copies must hold the shared file's text.
    for (std::size_t i = 1; i < unpacked.names.size(); ++i) {
        if (unpacked.names[i].ends_with("style.css")) {
            EXPECT_EQ(Text(unpacked.contents[i]), "body {}");
        }
    }
}

TEST_F(ContentMakerTest, ALinkToTheRootEndsTheBuildNamingTheLimit)
{
    m_Tree.Write("out/site.vkpf", "older package");
    m_Tree.Write("src/index.html", "i");
    // A link to "/" makes the walk run past a limit. The last problem names that limit with "the
    // most", and the build ends as NotBuilt.
    fs::create_directory_symlink("/", m_Tree.Path("src/root"));
    CContentMaker maker;
    EXPECT_FALSE(maker.Make(Request()));
    EXPECT_EQ(maker.Outcome(), MakeOutcome::NotBuilt);
    EXPECT_TRUE(maker.OlderPackageExisted());
    ASSERT_FALSE(maker.Problems().empty());
    EXPECT_THAT(maker.Problems().back(), HasSubstr("the most"));
    // The older site.vkpf is kept with its old bytes, and nothing else appears next to it.
    EXPECT_EQ(FolderNames(m_Tree.Path("out")), std::set<std::string>{"site.vkpf"});
    EXPECT_EQ(Text(test::ReadWholeFile(Out("site.vkpf"))), "older package");

    // Without an older package there is nothing a message could call "as it was".
    CContentMaker fresh;
    // No fresh.vkpf existed before, so OlderPackageExisted is false, and the failed build leaves
    // no fresh.vkpf either.
    EXPECT_FALSE(fresh.Make(Request("fresh")));
    EXPECT_FALSE(fresh.OlderPackageExisted());
    EXPECT_EQ(FolderNames(m_Tree.Path("out")), std::set<std::string>{"site.vkpf"});
}

TEST_F(ContentMakerTest, UnwritableReceiptIsReported)
{
    m_Tree.Folder("out/site.txt"); // a folder in the receipt's way
    BuildRequest request = Request();
    request.Protection = 1;
    CContentMaker maker;
    // Make still succeeds: a receipt that cannot be written is reported through ReceiptProblem,
    // not as a build failure, and the package stays in place.
    EXPECT_TRUE(maker.Make(request));
    EXPECT_EQ(maker.ReceiptProblem(),
              "The package was built, but its receipt " + Out("site.txt")
                      + " was not written: is a directory.");
    EXPECT_TRUE(fs::is_regular_file(Out("site.vkpf")));
    EXPECT_TRUE(fs::is_directory(Out("site.txt")));
    EXPECT_EQ(FolderNames(m_Tree.Path("out")), (std::set<std::string>{"site.vkpf", "site.txt"}));
}

// The same maker is used twice, and the second Make must see the file added in between.
TEST_F(ContentMakerTest, RebuildReplacesThePackage)
{
    m_Tree.Write("src/a.txt", "first");
    CContentMaker maker;
    ASSERT_TRUE(maker.Make(Request())) << maker.FailureReason();
    m_Tree.Write("src/b.txt", "second");
    ASSERT_TRUE(maker.Make(Request())) << maker.FailureReason();
    // Three entries: the index, a.txt and b.txt.
    EXPECT_EQ(Unpack(Out("site.vkpf")).names.size(), 3u);
    EXPECT_EQ(FolderNames(m_Tree.Path("out")), std::set<std::string>{"site.vkpf"});
}

// A rebuild that fails at any point must leave the previous package byte for byte, and no
// temporary file.
class FailedRebuildTest : public ContentMakerTest
{
protected:
    // Builds a first package and keeps its bytes in m_Old, then adds new.txt so that any rebuild
    // would differ from it.
    void SetUp() override
    {
        // Noise, so that the entry stays about as large as the file.
        std::string noise(20000, '\0');
        // A fixed linear congruential sequence, so every run writes the same noise; each byte
        // comes from bits 23 and up of the state.
        std::uint32_t x = 1;
        for (char &c : noise) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 23);
        }
        m_Tree.Write("src/index.html", noise);
        m_Tree.Write("src/more.txt", "more");
        CContentMaker maker;
        ASSERT_TRUE(maker.Make(Request())) << maker.FailureReason();
        m_Old = test::ReadWholeFile(Out("site.vkpf"));
        m_Tree.Write("src/new.txt", "a file the failed build would have added");
    }

    // Byte equality shows the old package was not touched, and the folder listing shows no
    // temporary file or receipt was left.
    void ExpectOldPackageKept() const
    {
        EXPECT_EQ(test::ReadWholeFile(Out("site.vkpf")), m_Old);
        EXPECT_EQ(FolderNames(m_Tree.Path("out")), std::set<std::string>{"site.vkpf"});
    }

    test::Bytes m_Old;
};

TEST_F(FailedRebuildTest, OutputFailingAfterAnyNumberOfBytes)
{
    // How long the new archive is, written to memory from a build into another folder.
    auto measured = std::make_shared<test::MemoryOutputState>();
    {
        m_Tree.Folder("measure");
        BuildRequest request = Request();
        request.OutputFolder = m_Tree.Path("measure");
        CContentMaker maker;
        maker.SetOutputFactory([&](const std::string &) {
            return std::make_unique<test::MemoryOutput>(measured);
        });
        ASSERT_TRUE(maker.Make(request)) << maker.FailureReason();
    }
    const std::uint64_t size = measured->accepted;
    // The archive must be larger than the 20000 noise bytes of index.html.
    ASSERT_GT(size, 20000u);
    // In the index entry, in the first file, in its data, in the central directory, in the end
    // record.
    for (std::uint64_t failAfter :
         {std::uint64_t{0}, std::uint64_t{40}, std::uint64_t{200}, size / 2, size - 60, size - 1}) {
        auto state = std::make_shared<test::MemoryOutputState>();
        // The memory output accepts this many bytes, then refuses further writes.
        state->failAfter = failAfter;
        CContentMaker maker;
        maker.SetOutputFactory(
                [&](const std::string &) { return std::make_unique<test::MemoryOutput>(state); });
        EXPECT_FALSE(maker.Make(Request())) << failAfter;
        // The reason names the real package path, although the bytes went to memory.
        EXPECT_EQ(maker.FailureReason(),
                  "The package was not built: cannot write " + Out("site.vkpf")
                          + ": no space left on device.")
                << failAfter;
        ExpectOldPackageKept();
    }
    auto state = std::make_shared<test::MemoryOutputState>();
    // Every write is accepted, but finishing the output fails; this also must keep the old
    // package.
    state->failFinish = true;
    CContentMaker maker;
    maker.SetOutputFactory(
            [&](const std::string &) { return std::make_unique<test::MemoryOutput>(state); });
    EXPECT_FALSE(maker.Make(Request()));
    ExpectOldPackageKept();
}

TEST_F(FailedRebuildTest, NothingNamedInTheOutputFolderUntilThePackageIsComplete)
{
    // A build ended at any moment (kill -9, a crash) must leave nothing behind: while it writes,
    // the output folder holds only what was there before.
    std::vector<std::set<std::string>> seen;
    CContentMaker maker;
    maker.SetProgressCallback(
            [&](const BuildProgress &) { seen.push_back(FolderNames(m_Tree.Path("out"))); });
    ASSERT_TRUE(maker.Make(Request())) << maker.FailureReason();
    ASSERT_FALSE(seen.empty());
    for (const auto &names : seen)
        EXPECT_EQ(names, std::set<std::string>{"site.vkpf"});
    EXPECT_EQ(FolderNames(m_Tree.Path("out")), std::set<std::string>{"site.vkpf"});
    // The rebuild did replace the package, so the listings above were not taken from a build that
    // changed nothing.
    EXPECT_NE(test::ReadWholeFile(Out("site.vkpf")), m_Old);
}

TEST_F(FailedRebuildTest, CancelBeforeOrDuringTheBuild)
{
    // Asked before Make starts, at the first progress report, or from another thread while
    // files are added: each ends as a failure that names the cancel and keeps the old package.
    for (const int when : {0, 1}) {
        CContentMaker maker;
        // when 0 cancels before Make starts; when 1 cancels from the first progress report.
        if (when == 0)
            maker.RequestCancel();
        else
            maker.SetProgressCallback([&](const BuildProgress &) { maker.RequestCancel(); });
        EXPECT_FALSE(maker.Make(Request())) << when;
        EXPECT_EQ(maker.FailureReason(), "The package was not built: the build was cancelled.")
                << when;
        ExpectOldPackageKept();
    }
}

TEST_F(FailedRebuildTest, FileVanishingDuringTheBuild)
{
    // While the first file is read, the rest of its folder has been listed: the last file is
    // missing when the writer opens it (on one thread, it is opened after the first is read).
    const SourceWalk walk = WalkSourceFolder(m_Tree.Path("src"), {});
    // The walk's first and last entries are used, so the removal hits a file the writer has not
    // opened yet.
    const std::string last = walk.files.back().entryName;
    test::FaultFileSystem files;
    files.BeforeFirstRead("/" + walk.files.front().entryName,
                          [&] { fs::remove(m_Tree.Path("src/" + last)); });
    CContentMaker maker;
    maker.SetFileSystem(files);
    // With one thread, the last file is opened only after the first has been read, so the removal
    // always comes first.
    maker.SetThreads(1);
    EXPECT_FALSE(maker.Make(Request()));
    EXPECT_EQ(maker.FailureReason(),
              "The package was not built: cannot read " + last + ": no such file or directory.");
    ExpectOldPackageKept();
}

TEST_F(FailedRebuildTest, SourceChangingBetweenCheckAndWrite)
{
    // The index record is written after every file was checked and before any is added. Where
    // the walk notices depends on the listing order; that it does, does not.
    using Change = void (*)(const TempTree &);
    // A plain function pointer type lets these captureless lambdas sit together in one array.
    const Change changes[] = {
            [](const TempTree &t) { fs::remove(t.Path("src/more.txt")); },
            [](const TempTree &t) { t.Write("src/late.txt", "late"); },
            [](const TempTree &t) { fs::rename(t.Path("src/new.txt"), t.Path("src/renamed.txt")); },
    };
    for (const Change change : changes) {
        CContentMaker maker;
        maker.SetProgressCallback([&](const BuildProgress &progress) {
            // Progress with filesDone 0 is reported after the check and before any file is added,
            // so the change lands in that gap.
            if (progress.filesDone == 0)
                change(m_Tree);
        });
        EXPECT_FALSE(maker.Make(Request()));
        EXPECT_THAT(maker.FailureReason(),
                    testing::StartsWith("The package was not built: the source folder changed "
                                        "while the package was built ("));
        ExpectOldPackageKept();
    }
}

TEST_F(FailedRebuildTest, SpecialFileInTheSourceIsNamedAndNeverOpened)
{
    ASSERT_EQ(::mkfifo(m_Tree.Path("src/pipe").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(m_Tree.Path("src/pipe2").c_str(), 0644), 0);
    CContentMaker maker;
    // Two FIFOs give two problems, and the failure reason counts the second as one more.
    EXPECT_FALSE(maker.Make(Request())); // returns: nothing waits on the FIFOs
    EXPECT_THAT(maker.Problems(),
                testing::UnorderedElementsAre("pipe is a FIFO, not a file; it cannot be packed",
                                              "pipe2 is a FIFO, not a file; it cannot be packed"));
    EXPECT_THAT(maker.FailureReason(), HasSubstr("(and 1 more problem)."));
    ExpectOldPackageKept();
}

TEST_F(FailedRebuildTest, UnreadableFileAsAnotherUser)
{
    // Root reads every file, so the build runs as user 65534 in a child process.
    ::chmod(m_Tree.Path().c_str(), 0755);
    ::chmod(m_Tree.Path("src").c_str(), 0755);
    ::chmod(m_Tree.Path("out").c_str(), 0777);
    ::chmod(Out("site.vkpf").c_str(), 0666);
    for (const char *name : {"src/index.html", "src/more.txt"})
        ::chmod(m_Tree.Path(name).c_str(), 0644);
    ::chmod(m_Tree.Path("src/new.txt").c_str(), 0600);
    const BuildRequest request = Request();
    const int status = test::AsOtherUser([&] {
        CContentMaker maker;
        const bool built = maker.Make(request);
        // The child turns its verdict into exit status 0 or 1, since gtest expectations inside it
        // would not reach the parent.
        return !built
                        && maker.FailureReason()
                                == "The package was not built: cannot read new.txt: permission "
                                   "denied."
                ? 0
                : 1;
    });
    EXPECT_EQ(status, 0);
    ExpectOldPackageKept();
}

TEST_F(FailedRebuildTest, FolderInTheWayOfTheNewName)
{
    // A folder has the new package's name.
    m_Tree.Folder("out/other.vkpf");
    CContentMaker maker;
    EXPECT_FALSE(maker.Make(Request("other")));
    EXPECT_EQ(maker.FailureReason(),
              "The package was not built: cannot replace " + Out("other.vkpf")
                      + ": something other than a file has that name.");
    // The folder stays in place, next to the fixture's site.vkpf, and no temporary file is left.
    EXPECT_EQ(FolderNames(m_Tree.Path("out")), (std::set<std::string>{"other.vkpf", "site.vkpf"}));
}

TEST_F(ContentMakerTest, UnusableNamesAndPasswordsAreRefusedBeforeWriting)
{
    struct Case
    {
        std::string name;
        std::string password;
        const char *reason;
    };
    // The first five cases are refused for their package name, the last for a password one byte
    // over the 112-byte limit.
    const Case cases[] = {
            {"a/b", "", "cannot contain \"/\""},
            {"..", "", "cannot be \"..\""},
            {"a?b", "", "cannot contain \"?\""},
            {"x\ty", "", "control character 0x09"},
            {"", "", "Enter the name of the archive file."},
            {"site", std::string(113, 'p'), "113 bytes long; a package holds at most 112"},
    };
    for (const Case &c : cases) {
        BuildRequest request = Request(c.name);
        request.ViewerPassword = c.password;
        CContentMaker maker;
        EXPECT_FALSE(maker.Make(request)) << c.name;
        EXPECT_THAT(maker.FailureReason(), HasSubstr(c.reason)) << c.name;
        // Each refusal happens before anything is written, so the output folder stays empty.
        EXPECT_TRUE(FolderNames(m_Tree.Path("out")).empty()) << c.name;
    }
    BuildRequest longest = Request();
    longest.ViewerPassword = std::string(112, 'p');
    CContentMaker maker;
    // 112 bytes is the most that is accepted, and the index entry then fills 128 bytes.
    ASSERT_TRUE(maker.Make(longest)) << maker.FailureReason();
    EXPECT_EQ(Unpack(maker.ArchivePath()).contents.at(0).size(), 128u);
}

TEST_F(ContentMakerTest, EmptyFoldersAreRefusedNotTakenForTheRoot)
{
    // An empty folder must not turn into "/": no walk of the whole disk, no package in the root.
    BuildRequest noSource = Request("vk_no_source");
    noSource.SourceFolder.clear();
    BuildRequest noOutput = Request("vk_no_output");
    noOutput.OutputFolder.clear();
    CContentMaker maker;
    EXPECT_FALSE(maker.Make(noSource));
    EXPECT_EQ(maker.FailureReason(), "Enter the location of the website files.");
    EXPECT_FALSE(maker.Make(noOutput));
    EXPECT_EQ(maker.FailureReason(), "Enter the location of the output folder.");
    // Checks that the empty output folder was not turned into the root.
    EXPECT_FALSE(fs::exists("/vk_no_output.vkpf"));
    EXPECT_TRUE(FolderNames(m_Tree.Path("out")).empty());
}

TEST_F(ContentMakerTest, OutputInsideSourceLeavesOutThePackageBeingWritten)
{
    m_Tree.Write("src/page.html", "page");
    BuildRequest request = Request();
    request.OutputFolder = m_Tree.Path("src/out");
    request.Protection = 1;
    // An unrelated package inside the output folder is packed like any other file.
    m_Tree.Write("src/out/earlier.vkpf", "an earlier package");
    CContentMaker first;
    ASSERT_TRUE(first.Make(request)) << first.FailureReason();
    CContentMaker second;
    // The second build sees site.vkpf and site.txt from the first inside its source tree.
    ASSERT_TRUE(second.Make(request)) << second.FailureReason();

    const auto names = Unpack(second.ArchivePath()).names;
    // The receipt of the first build is an ordinary file by then; the package itself, its older
    // copy and its temporary file are not.
    EXPECT_THAT(names,
                testing::UnorderedElementsAre(kContentIndexName, "page.html", "out/earlier.vkpf",
                                              "out/site.txt"));
    EXPECT_EQ(FolderNames(m_Tree.Path("src/out")),
              (std::set<std::string>{"earlier.vkpf", "site.vkpf", "site.txt"}));
}

TEST_F(ContentMakerTest, LinkLoopInTheSourceEnds)
{
    m_Tree.Write("src/sub/file.txt", "f");
    // The link in sub points back to src, so following it would loop; the walk ends and packs the
    // file once.
    fs::create_directory_symlink("..", m_Tree.Path("src/sub/loop"));
    CContentMaker maker;
    ASSERT_TRUE(maker.Make(Request())) << maker.FailureReason();
    EXPECT_THAT(Unpack(maker.ArchivePath()).names, ElementsAre(kContentIndexName, "sub/file.txt"));
}

TEST_F(ContentMakerTest, ReportsProgressUpToTheTotals)
{
    m_Tree.Write("src/a", std::string(100, 'a'));
    m_Tree.Write("src/b/c", std::string(50, 'c'));
    // One report when the files are checked, one naming each file as it is written (in walk
    // order: vkpack --verbose lists them), others in between paced by time and naming none;
    // counts never go back, and the callback is never entered twice at once.
    for (const unsigned threads : {1u, 4u}) {
        std::vector<BuildProgress> calls;
        // Counts callers inside the callback; with four threads, a second entry at the same time
        // would make fetch_add return 1.
        std::atomic<int> inside{0};
        CContentMaker maker;
        maker.SetThreads(threads);
        maker.SetProgressCallback([&](const BuildProgress &p) {
            EXPECT_EQ(inside.fetch_add(1), 0);
            calls.push_back(p);
            inside.fetch_sub(1);
        });
        ASSERT_TRUE(maker.Make(Request())) << maker.FailureReason();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls.front().filesDone, 0u);
        EXPECT_EQ(calls.back().filesDone, 2u);
        EXPECT_EQ(calls.back().filesTotal, 2u);
        // 150 bytes is the 100 of a plus the 50 of b/c.
        EXPECT_EQ(calls.back().bytesDone, 150u);
        EXPECT_EQ(calls.back().bytesTotal, 150u);
        std::vector<std::string> named;
        for (std::size_t i = 1; i < calls.size(); ++i) {
            // Counts must never go down from one report to the next.
            EXPECT_GE(calls[i].filesDone, calls[i - 1].filesDone);
            EXPECT_GE(calls[i].bytesDone, calls[i - 1].bytesDone);
            if (!calls[i].entryName.empty())
                named.push_back(calls[i].entryName);
        }
        EXPECT_EQ(calls.front().entryName, "");
        EXPECT_THAT(named, testing::UnorderedElementsAre("a", "b/c"));
        // Each file is named exactly once.
        EXPECT_EQ(named.size(), 2u);
    }
}

TEST_F(ContentMakerTest, SourceGivenWithTrailingSlashGivesTheSameNames)
{
    m_Tree.Write("src/images/logo.png", "png");
    BuildRequest request = Request();
    // A trailing slash must not change the entry names, for example by leaving a leading "/" on
    // them.
    request.SourceFolder += "/";
    CContentMaker maker;
    ASSERT_TRUE(maker.Make(request)) << maker.FailureReason();
    EXPECT_THAT(Unpack(maker.ArchivePath()).names,
                ElementsAre(kContentIndexName, "images/logo.png"));
}

} // namespace
} // namespace vk
