/*
 * Tests the walk that gathers a source folder's files for a package. WalkSourceFolder returns the
 * files with their entry names, the total bytes and the problems found. VisitSourceFolder hands
 * each file to a callback and returns a summary. The tests build trees in a TempTree and check
 * four things: the order of names against std::filesystem's own listing, how links are followed,
 * the limits that halt a walk, and the exact wording of problems for files a package cannot hold.
 * One test drops root through AsOtherUser so that file modes take effect.
 */
#include "packager/source_walk.h"

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "packager/package_limits.h"
#include "support/as_other_user.h"
#include "support/temp_tree.h"
#include "zip/archive_writer.h"

namespace vk {
namespace {

namespace fs = std::filesystem;
using test::AsOtherUser;
using test::TempTree;
using testing::ElementsAre;
using testing::HasSubstr;

// Keeps the walk's order, so a test can compare against an expected sequence; tests that are not
// about order compare with UnorderedElementsAre instead.
std::vector<std::string> Names(const SourceWalk &walk)
{
    std::vector<std::string> names;
    for (const SourceFile &file : walk.files)
        names.push_back(file.entryName);
    return names;
}

// The order a package must follow, found independently of the walk under test: every folder's
// entries as std::filesystem lists them, a subfolder completely before its next sibling.
void ListingOrder(const fs::path &folder, const std::string &prefix, std::vector<std::string> &out)
{
    // The recursion runs inside the loop, so a subfolder's names come before its later siblings. A
    // folder holding no files adds no name at all.
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
        const std::string name = prefix + entry.path().filename().string();
        if (entry.is_directory())
            ListingOrder(entry.path(), name + "/", out);
        else
            out.push_back(name);
    }
}

TEST(SourceWalkTest, FollowsTheListingOrderDepthFirst)
{
    TempTree tree;
    // Enough names that any sorting, or breadth-first order, would show.
    for (const char *name :
         {"zeta.html", "alpha.css", ".hidden", "mid/b.txt", "mid/a.txt", "mid/deep/x.bin",
          "mid/deep/.dot", "Beta.JS", "0first", "empty/inner/"})
        if (std::string(name).ends_with("/"))
            tree.Folder(name);
        else
            tree.Write(name, name);
    // The forty names are distinct and created out of sorted order: 7919 leaves 41 modulo the
    // prime 101, and i stays below 101, e.g. i = 1, 2, 3 give f41, f82, f22.
    for (int i = 0; i < 40; ++i)
        tree.Write("many/f" + std::to_string(i * 7919 % 101), "x");

    // The empty set skips no file by identity.
    const SourceWalk walk = WalkSourceFolder(tree.Path(), {});
    EXPECT_TRUE(walk.problems.empty());
    std::vector<std::string> expected;
    // The expected order comes from directory_iterator itself, so the test holds whatever order
    // the file system lists in; the walk may neither sort nor go breadth-first.
    ListingOrder(tree.Path(), "", expected);
    EXPECT_EQ(Names(walk), expected);
    EXPECT_THAT(Names(walk), testing::Contains(".hidden"));
    EXPECT_THAT(Names(walk), testing::Contains("mid/deep/.dot"));
    // Folders never become entries, so empty/ with only an empty inner/ leaves no trace.
    EXPECT_THAT(Names(walk), testing::Not(testing::Contains("empty")));
}

TEST(SourceWalkTest, TrailingSlashGivesTheSameNames)
{
    TempTree tree;
    tree.Write("index.html", "i");
    tree.Write("images/logo.png", "png");
    const SourceWalk plain = WalkSourceFolder(tree.Path(), {});
    const SourceWalk slashed = WalkSourceFolder(tree.Path() + "/", {});
    // Extra slashes after the source folder must not reach the entry names, e.g. as a leading "/"
    // before index.html.
    const SourceWalk doubled = WalkSourceFolder(tree.Path() + "//", {});
    EXPECT_THAT(Names(plain), testing::UnorderedElementsAre("index.html", "images/logo.png"));
    EXPECT_EQ(Names(slashed), Names(plain));
    EXPECT_EQ(Names(doubled), Names(plain));
    // FullPath joins the source folder and the entry name with exactly one slash.
    EXPECT_EQ(plain.FullPath(plain.files[0]), tree.Path() + "/" + plain.files[0].entryName);
}

TEST(SourceWalkTest, EmptySourceHoldsNothing)
{
    TempTree tree;
    tree.Folder("a/b/c");
    tree.Folder("d");
    const SourceWalk walk = WalkSourceFolder(tree.Path(), {});
    EXPECT_TRUE(walk.files.empty());
    EXPECT_TRUE(walk.problems.empty());
    // Folders with no files make an empty walk, and that is not a problem.
    EXPECT_EQ(walk.totalBytes, 0u);

    // A missing source folder gives no files and one problem naming the folder and the lowercase
    // reason.
    const SourceWalk missing = WalkSourceFolder(tree.Path("nowhere"), {});
    EXPECT_TRUE(missing.files.empty());
    EXPECT_THAT(missing.problems,
                ElementsAre("cannot list the source folder " + tree.Path("nowhere")
                            + ": no such file or directory"));
}

TEST(SourceWalkTest, CountsBytes)
{
    TempTree tree;
    tree.Write("a", std::string(1000, 'a'));
    tree.Write("b/c", std::string(24, 'c'));
    // 1000 + 24 = 1024: sizes add up across folders, and folders count nothing.
    EXPECT_EQ(WalkSourceFolder(tree.Path(), {}).totalBytes, 1024u);
}

TEST(SourceWalkTest, LinkLoopsEndAndOtherFolderLinksAreWalked)
{
    TempTree tree;
    tree.Write("site/page.html", "p");
    tree.Write("site/sub/deeper/file.txt", "f");
    tree.Write("shared/common.css", "c");
    // Two links form loops: up points at site/sub, an ancestor, and self points back at site. Both
    // must end without a problem and add no names. linked reaches a folder outside the source and
    // is walked under the link's name, and a file link is packed under its own name.
    fs::create_directory_symlink("..", tree.Path("site/sub/deeper/up"));
    fs::create_directory_symlink(tree.Path("site"), tree.Path("site/sub/self"));
    fs::create_directory_symlink("../shared", tree.Path("site/linked"));
    fs::create_symlink("page.html", tree.Path("site/alias.html"));

    const SourceWalk walk = WalkSourceFolder(tree.Path("site"), {});
    EXPECT_TRUE(walk.problems.empty());
    EXPECT_THAT(Names(walk),
                testing::UnorderedElementsAre("page.html", "sub/deeper/file.txt",
                                              "linked/common.css", "alias.html"));
}

TEST(SourceWalkTest, AFolderLinkedTwiceIsWalkedUnderBothNames)
{
    TempTree tree;
    tree.Write("shared/style.css", "s");
    tree.Write("src/index.html", "i");
    fs::create_directory_symlink(tree.Path("shared"), tree.Path("src/css"));
    // Two links to one folder that is not an ancestor are no loop. Its files appear under each
    // link's name, so a folder may not be skipped just because it was seen before.
    fs::create_directory_symlink("../shared", tree.Path("src/theme"));
    const SourceWalk walk = WalkSourceFolder(tree.Path("src"), {});
    EXPECT_TRUE(walk.problems.empty());
    EXPECT_THAT(Names(walk),
                testing::UnorderedElementsAre("index.html", "css/style.css", "theme/style.css"));
}

// Trees no walk may follow to their end. Each must halt quickly, naming the limit it met.
struct HostileCase
{
    // Used as the test's name through PrintTo and the suite's name generator.
    const char *name;
    // Makes the tree in `t` and returns the source folder to walk.
    std::string (*make)(const TempTree &t);
    const char *limit; // a piece of the last problem

    friend void PrintTo(const HostileCase &c, std::ostream *os) { *os << c.name; }
};

class SourceWalkHostileTest : public testing::TestWithParam<HostileCase>
{
};

TEST_P(SourceWalkHostileTest, HaltsNamingTheLimit)
{
    TempTree tree;
    const std::string source = GetParam().make(tree);
    // Empty options and an empty visitor: only the summary is checked.
    const WalkSummary walk = VisitSourceFolder(source, {}, {});
    EXPECT_TRUE(walk.halted);
    ASSERT_FALSE(walk.problems.empty());
    EXPECT_THAT(walk.problems.back(), HasSubstr(GetParam().limit));
    // The list holds at most kMaxWalkProblems problems and the one that halts the walk, so a tree
    // full of bad entries cannot grow it without bound.
    EXPECT_LE(walk.problems.size(), kMaxWalkProblems + 1);
}

// Whichever limit a system tree meets first depends on the machine; every one of them names
// itself with "the most".
INSTANTIATE_TEST_SUITE_P(
        Trees, SourceWalkHostileTest,
        testing::Values(
                HostileCase{"link_to_the_root",
                            [](const TempTree &tree) {
                                tree.Write("src/index.html", "i");
                                // A link to / opens the whole machine to the walk.
                                fs::create_directory_symlink("/", tree.Path("src/root"));
                                return tree.Path("src");
                            },
                            "the most"},
                HostileCase{"link_to_proc",
                            [](const TempTree &tree) {
                                tree.Write("src/index.html", "i");
                                // /proc holds a folder per process, each with links leading back
                                // to / and elsewhere.
                                fs::create_directory_symlink("/proc", tree.Path("src/proc"));
                                return tree.Path("src");
                            },
                            "the most"},
                HostileCase{"proc_self_as_source",
                            [](const TempTree &) { return std::string("/proc/self"); }, "the most"},
                HostileCase{"two_links_to_each_next_level",
                            [](const TempTree &tree) {
                                // 2^24 routes to the last level, and not one file.
                                constexpr int kLevels = 24;
                                // There are 25 folders, l0 to l24. Each folder but the last holds
                                // links a and b to the next level, so the routes double at each
                                // level: 2 reach l1, 4 reach l2, 2^24 reach l24. Different routes
                                // to one folder are not loops, so only the limit on folders
                                // entered can stop the walk.
                                for (int level = 0; level <= kLevels; ++level)
                                    tree.Folder("src/l" + std::to_string(level));
                                for (int level = 0; level < kLevels; ++level) {
                                    const std::string next = "../l" + std::to_string(level + 1);
                                    const std::string here = "src/l" + std::to_string(level);
                                    fs::create_directory_symlink(next, tree.Path(here + "/a"));
                                    fs::create_directory_symlink(next, tree.Path(here + "/b"));
                                }
                                return tree.Path("src/l0");
                            },
                            "folders, the most a build enters"}),
        [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST(SourceWalkTest, SkipsTheFilesItIsToldTo)
{
    TempTree tree;
    tree.Write("keep.txt", "k");
    tree.Write("out/site.vkpf", "old package");
    tree.Write("out/site.txt", "11");
    struct stat st
    {
    };
    // The skip set holds (device, inode) pairs, so the file is matched by identity and not by
    // name, and out/site.txt beside it is still taken.
    ASSERT_EQ(::stat(tree.Path("out/site.vkpf").c_str(), &st), 0);
    const SourceWalk walk =
            WalkSourceFolder(tree.Path(), {{static_cast<std::uint64_t>(st.st_dev), st.st_ino}});
    EXPECT_THAT(Names(walk), testing::UnorderedElementsAre("keep.txt", "out/site.txt"));
}

struct ProblemCase
{
    const char *name;
    void (*make)(const TempTree &);
    const char *expected;

    friend void PrintTo(const ProblemCase &c, std::ostream *os) { *os << c.name; }
};

class SourceWalkProblemTest : public testing::TestWithParam<ProblemCase>
{
};

// Every one of these is a file the package would silently lack; the walk must name it. None of
// them may be opened: a FIFO would block the walk forever.
TEST_P(SourceWalkProblemTest, NamesTheFileAndTheReason)
{
    TempTree tree;
    // fine.txt lies outside src/, so it is never walked; the one problem must come from the case's
    // own entry.
    tree.Write("fine.txt", "ok");
    GetParam().make(tree);
    const SourceWalk walk = WalkSourceFolder(tree.Path("src"), {});
    // Each case adds one bad entry, and the walk must give exactly one problem for it.
    ASSERT_EQ(walk.problems.size(), 1u) << testing::PrintToString(walk.problems);
    // For the backslash cases the expected text holds two backslashes where the file name holds
    // one.
    EXPECT_EQ(walk.problems[0], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
        Cases, SourceWalkProblemTest,
        testing::Values(
                ProblemCase{"fifo",
                            [](const TempTree &tree) {
                                tree.Folder("src/media");
                                ASSERT_EQ(::mkfifo(tree.Path("src/media/pipe").c_str(), 0644), 0);
                            },
                            "media/pipe is a FIFO, not a file; it cannot be packed"},
                ProblemCase{"socket",
                            [](const TempTree &tree) {
                                tree.Folder("src");
                                // Binding a Unix socket leaves a socket file at the path, even
                                // after close. address{} zeroes sun_path, and the assert keeps
                                // room for its terminating zero, since copy writes none.
                                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                                sockaddr_un address{};
                                address.sun_family = AF_UNIX;
                                const std::string path = tree.Path("src/sock");
                                ASSERT_LT(path.size(), sizeof address.sun_path);
                                path.copy(address.sun_path, path.size());
                                ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address),
                                                 sizeof address),
                                          0);
                                ::close(fd);
                            },
                            "sock is a socket, not a file; it cannot be packed"},
                ProblemCase{"device_behind_a_link",
                            [](const TempTree &tree) {
                                tree.Folder("src");
                                // The entry is a file link, so the walk must judge the type of the
                                // link's target.
                                fs::create_symlink("/dev/null", tree.Path("src/null"));
                            },
                            "null is a character device, not a file; it cannot be packed"},
                ProblemCase{"dangling_link",
                            [](const TempTree &tree) {
                                tree.Folder("src/img");
                                // The target does not exist, so the error met in reading the
                                // target becomes the reason.
                                fs::create_symlink("gone.png", tree.Path("src/img/logo.png"));
                            },
                            "cannot read img/logo.png: no such file or directory"},
                ProblemCase{"backslash_in_name",
                            [](const TempTree &tree) { tree.Write("src/a\\b.txt", "x"); },
                            "a\\\\b.txt: the name holds a backslash, which a package reads as a "
                            "folder separator; rename the file"},
                ProblemCase{"backslash_in_folder_name",
                            [](const TempTree &tree) { tree.Write("src/x\\y/b.txt", "x"); },
                            "x\\\\y/b.txt: the name holds a backslash, which a package reads as "
                            "a folder separator; rename the file"}),
        [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST(SourceWalkTest, NameOf259BytesIsFineAnd260HaltsTheWalk)
{
    const std::string folder(200, 'd');
    for (const std::size_t length : {259u, 260u}) {
        TempTree tree;
        // The path is a 200-byte folder, a slash and length - 201 bytes of file name, so it is
        // exactly length bytes long: 200 + 1 + 58 = 259, and 200 + 1 + 59 = 260.
        const std::string name = folder + "/" + std::string(length - folder.size() - 1, 'f');
        tree.Write("src/" + name, "x");
        const SourceWalk walk = WalkSourceFolder(tree.Path("src"), {});
        if (length == 259) {
            EXPECT_THAT(Names(walk), ElementsAre(name));
            EXPECT_TRUE(walk.problems.empty());
            continue;
        }
        // A path that is too long halts the whole walk; it does not merely skip the file.
        EXPECT_TRUE(walk.files.empty());
        EXPECT_TRUE(walk.halted);
        EXPECT_THAT(walk.problems,
                    ElementsAre(name
                                + ": the path is 260 bytes long; a package holds paths of at "
                                  "most 259 bytes"));
    }
}

TEST(SourceWalkTest, FilesOverTheSizeLimitAreProblems)
{
    // Sparse files: nothing is read, so nothing of the size is ever written to the disk.
    TempTree tree;
    tree.Write("src/largest.bin", ""); // deflated: it may shrink to fit
    tree.Write("src/too_large.bin", "");
    // kMaxEntrySize is the largest size taken; one byte more is refused, with both byte counts
    // shown in the problem.
    fs::resize_file(tree.Path("src/largest.bin"), kMaxEntrySize);
    fs::resize_file(tree.Path("src/too_large.bin"), kMaxEntrySize + 1);
    const SourceWalk walk = WalkSourceFolder(tree.Path("src"), {});
    EXPECT_THAT(Names(walk), ElementsAre("largest.bin"));
    EXPECT_THAT(walk.problems,
                ElementsAre("too_large.bin is 4294967283 bytes; a package holds files "
                            "of at most 4294967282 bytes (4 GiB less 14)"));
}

// A source folder at one of the limits of what a package holds: the entries the end record can
// count, and the 4 GiB its offsets can reach. Sparse or empty files: nothing is read.
struct PackageLimitCase
{
    const char *name;
    void (*make)(const TempTree &); // fills src/
    std::size_t files; // the files the walk takes
    // A pattern of the one problem, which halts the walk; null when the walk takes everything.
    const char *problem;

    friend void PrintTo(const PackageLimitCase &c, std::ostream *os) { *os << c.name; }
};

class SourceWalkPackageLimitTest : public testing::TestWithParam<PackageLimitCase>
{
};

TEST_P(SourceWalkPackageLimitTest, TakesWhatFitsAndHaltsAtTheFileBeyond)
{
    const PackageLimitCase &c = GetParam();
    TempTree tree;
    c.make(tree);
    // A fatal assertion inside make, such as a failed fopen, returns only from make; the test
    // stops here so that it does not walk a half-built tree.
    if (HasFatalFailure())
        return;
    const SourceWalk walk = WalkSourceFolder(tree.Path("src"), {});
    EXPECT_EQ(walk.files.size(), c.files);
    if (!c.problem) {
        EXPECT_FALSE(walk.halted);
        EXPECT_TRUE(walk.problems.empty()) << testing::PrintToString(walk.problems);
        return;
    }
    EXPECT_TRUE(walk.halted);
    ASSERT_EQ(walk.problems.size(), 1u) << testing::PrintToString(walk.problems);
    // MatchesRegex must match the whole problem, not just a part of it.
    EXPECT_THAT(walk.problems[0], testing::MatchesRegex(c.problem));
}

INSTANTIATE_TEST_SUITE_P(
        Limits, SourceWalkPackageLimitTest,
        testing::Values(
                // The index record takes one of the 65535 entries the end record can count.
                PackageLimitCase{"more_files_than_entries",
                                 [](const TempTree &tree) {
                                     tree.Folder("src/a");
                                     tree.Folder("src/b");
                                     // The files alternate between a/ and b/, and there are ten
                                     // more than kMaxArchiveEntries. The walk therefore meets the
                                     // limit whichever folder it lists first, and the problem may
                                     // name a file in either.
                                     for (std::size_t i = 0; i < kMaxArchiveEntries + 10; ++i) {
                                         const std::string path = tree.Path(
                                                 (i % 2 ? "src/a/" : "src/b/") + std::to_string(i));
                                         // Each file is made empty, so only their number counts
                                         // toward a limit.
                                         std::FILE *file = std::fopen(path.c_str(), "w");
                                         ASSERT_TRUE(file);
                                         std::fclose(file);
                                     }
                                 },
                                 65534,
                                 "[ab]/[0-9]+: the source folder holds more than 65534 files, "
                                 "the most a package holds"},
                // Stored files count whole, so two of 2.5 GiB cannot fit.
                PackageLimitCase{"stored_files_past_4_gib",
                                 [](const TempTree &tree) {
                                     for (const char *name : {"src/one.zip", "src/two.zip"}) {
                                         tree.Write(name, "");
                                         // 5 << 29 bytes is 2.5 GiB (5 × 512 MiB). One such file
                                         // fits, but a second would make 5 GiB, so the walk takes
                                         // one and halts on whichever it lists second.
                                         fs::resize_file(tree.Path(name), 5ull << 29);
                                     }
                                 },
                                 1,
                                 "(one|two)\\.zip: with it the package would pass 4 GiB, the "
                                 "most a package holds"},
                // Deflated files may shrink, so three of nearly 4 GiB each are not refused.
                PackageLimitCase{
                        "deflated_files_that_may_shrink",
                        [](const TempTree &tree) {
                            for (const char *name : {"src/a.bin", "src/b.bin", "src/c.bin"}) {
                                tree.Write(name, "");
                                // Each file is kMaxEntrySize, the largest taken. Together they
                                // pass 4 GiB raw, but they are not refused because they are
                                // deflated rather than stored like the .zip files above.
                                fs::resize_file(tree.Path(name), kMaxEntrySize);
                            }
                        },
                        3, nullptr}),
        [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST(SourceWalkTest, CollectsEveryProblem)
{
    TempTree tree;
    tree.Write("src/good.txt", "g");
    ASSERT_EQ(::mkfifo(tree.Path("src/p1").c_str(), 0644), 0);
    tree.Folder("src/sub");
    ASSERT_EQ(::mkfifo(tree.Path("src/sub/p2").c_str(), 0644), 0);
    const SourceWalk walk = WalkSourceFolder(tree.Path("src"), {});
    // Problems do not stop the walk: both FIFOs are named, and good.txt is still taken.
    EXPECT_THAT(Names(walk), ElementsAre("good.txt"));
    EXPECT_EQ(walk.problems.size(), 2u);
}

TEST(SourceWalkTest, UnreadableFilesAndFoldersAreProblems)
{
    TempTree tree;
    ::chmod(tree.Path().c_str(), 0755);
    tree.Write("src/open.txt", "o");
    tree.Write("src/secret.txt", "s");
    tree.Write("src/locked/inside.txt", "i");
    ::chmod(tree.Path("src").c_str(), 0755);
    ::chmod(tree.Path("src/open.txt").c_str(), 0644);
    ::chmod(tree.Path("src/secret.txt").c_str(), 0600);
    ::chmod(tree.Path("src/locked").c_str(), 0700);
    const std::string src = tree.Path("src");
    // Root reads any file whatever its mode, so the walk runs in a child as another user. Its
    // verdict comes back as the exit status, with 0 meaning every check held.
    const int status = AsOtherUser([&] {
        const SourceWalk walk = WalkSourceFolder(src, {});
        const bool right = walk.files.size() == 1 && walk.files[0].entryName == "open.txt"
                && walk.problems.size() == 2;
        bool named = true;
        // Problem order is not checked; each of the two problems must be one of the expected
        // texts.
        for (const std::string &problem : walk.problems)
            named = named
                    && (problem == "cannot read secret.txt: permission denied"
                        || problem == "cannot list locked: permission denied");
        return right && named ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace vk

namespace vk {
namespace {

// What the predicate excludes is neither checked nor visited: an excluded FIFO, which the walk
// would otherwise refuse, and an excluded unreadable file are no problem; an excluded folder is not
// entered at all, and the predicate sees folders and files by their path below the source folder.
TEST(SourceWalkTest, ExclusionLeavesOutFilesAndWholeFolders)
{
    test::TempTree tree;
    tree.Write("index.html", "i");
    tree.Write("page.bak", "b");
    tree.Write(".git/config", "c");
    tree.Write(".git/objects/aa", "o");
    tree.Write("img/logo.png", "l");
    tree.Write("img/old.bak", "b");
    ASSERT_EQ(::mkfifo(tree.Path("img/pipe").c_str(), 0600), 0);

    // Records every path offered to the predicate, so the test can show that nothing below .git
    // was ever asked about.
    std::vector<std::string> asked;
    WalkOptions options;
    options.exclude = [&](std::string_view path) {
        asked.emplace_back(path);
        // Paths come relative to the source folder with no leading slash, e.g. "img/old.bak".
        return path == ".git" || path.ends_with(".bak") || path == "img/pipe";
    };
    std::vector<std::string> visited;
    // The visitor returns true for every file.
    const WalkSummary walk = VisitSourceFolder(tree.Path(), options,
                                               [&](const SourceFile &file, const std::string &) {
                                                   visited.push_back(file.entryName);
                                                   return true;
                                               });
    EXPECT_THAT(walk.problems, testing::IsEmpty());
    EXPECT_THAT(visited, testing::UnorderedElementsAre("index.html", "img/logo.png"));
    EXPECT_EQ(walk.fileCount, 2u);
    // Only visited files count: index.html and img/logo.png are one byte each.
    EXPECT_EQ(walk.totalBytes, 2u);
    EXPECT_THAT(asked, testing::Contains("img")); // folders are asked about too
    EXPECT_THAT(asked, testing::Not(testing::Contains(testing::HasSubstr(".git/"))));
}

} // namespace
} // namespace vk
