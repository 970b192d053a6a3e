// Archives of whole folder trees, opened by other readers: unzip, 7z and Python's zipfile test
// and extract them with the password, and the extracted files equal the originals.
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "support/temp_tree.h"
#include "support/zip_parse.h"
#include "zip/archive_writer.h"

namespace vk {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Builds archives from folder trees and checks them with external tools run through the shell.
// unzip and 7z test and extract each archive, Python's zipfile also extracts the smaller ones, and
// each extraction is compared file by file with the source. Each TreeCase fills src/ in a fresh
// temporary tree. BuildArchive adds a 40-byte index entry from memory, then every regular file
// below src/ under its relative name, with kPassword. Quote wraps arguments for a POSIX shell, and
// RunCommand captures both output streams so that a failure prints what the tool said.
constexpr const char *kPassword = "Interop&Pass 42";

struct TreeCase
{
    std::string_view label;
    std::function<void(test::TempTree &)> fill; // writes the tree below "src/"
    bool checkWithPython; // Python decrypts slowly: only small trees

    // Lets gtest print a case by its label rather than by its bytes.
    friend void PrintTo(const TreeCase &c, std::ostream *os) { *os << c.label; }
};

std::string Quote(const std::string &s)
{
    // Inside single quotes the shell expands nothing; each embedded quote becomes '\'' (close,
    // escaped quote, reopen), so it's gives 'it'\''s'.
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command; its exit status and what it printed.
int RunCommand(const std::string &command, std::string &output)
{
    output.clear();
    // 2>&1 merges error output into the pipe, so the tools' messages land in output.
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    std::array<char, 4096> chunk;
    // fread returns 0 at the end of the stream, which ends the loop.
    while (std::size_t n = fread(chunk.data(), 1, chunk.size(), pipe))
        output.append(chunk.data(), n);
    const int status = pclose(pipe);
    // A tool killed by a signal gives -1, the same as a failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Relative name -> content of every regular file below `root`.
std::map<std::string, Bytes> ReadTree(const fs::path &root)
{
    std::map<std::string, Bytes> files;
    // Non-regular entries are skipped and names are made relative to root, so root/a/b.txt becomes
    // a/b.txt.
    for (const auto &item : fs::recursive_directory_iterator(root))
        if (item.is_regular_file())
            files[fs::relative(item.path(), root).string()] = test::ReadWholeFile(item.path());
    return files;
}

void ExpectSameTree(const std::map<std::string, Bytes> &expected, const fs::path &extracted,
                    const std::string &reader)
{
    const std::map<std::string, Bytes> actual = ReadTree(extracted);
    // Comparing sizes catches extra files; each expected name must then exist with identical
    // bytes.
    EXPECT_EQ(actual.size(), expected.size()) << reader;
    for (const auto &[name, content] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end()) {
            ADD_FAILURE() << reader << " did not extract " << name;
            continue;
        }
        // Compared inside EXPECT_TRUE, so a mismatch reports the file name, not the whole byte
        // vectors.
        EXPECT_TRUE(found->second == content) << reader << " changed " << name;
    }
}

std::string BuildArchive(test::TempTree &tree)
{
    const fs::path source = tree.Root() / "src";
    // The archive is written beside src, not inside it, so the walk below never picks it up.
    const std::string archive = tree.Path("package.vkpf");
    ArchiveHandle *handle = CreateArchive(archive.c_str(), kPassword);
    // EXPECT rather than ASSERT, because ASSERT_* only works in functions returning void.
    EXPECT_NE(handle, nullptr);
    const std::string index(40, 'i');
    EXPECT_EQ(AddMemoryEntry(handle, "m_ContentIndex.dat", index.data(), index.size()), ArchiveOk);
    for (const auto &item : fs::recursive_directory_iterator(source)) {
        if (!item.is_regular_file())
            continue;
        const std::string name = fs::relative(item.path(), source).string();
        EXPECT_EQ(AddFileEntry(handle, name.c_str(), item.path().c_str()), ArchiveOk) << name;
    }
    EXPECT_EQ(CloseArchive(handle), ArchiveOk);
    return archive;
}

class InteropTest : public testing::TestWithParam<TreeCase>
{
};

TEST_P(InteropTest, ReadersTestAndExtractIdenticalContent)
{
    test::TempTree tree;
    GetParam().fill(tree);
    const std::string archive = BuildArchive(tree);
    std::map<std::string, Bytes> expected = ReadTree(tree.Root() / "src");
    expected["m_ContentIndex.dat"] = Bytes(40, 'i');
    std::string output;

    // -t makes unzip decrypt each entry and check its CRC before the extracting run.
    EXPECT_EQ(RunCommand("unzip -P " + Quote(kPassword) + " -t " + Quote(archive), output), 0)
            << output;
    const std::string byUnzip = tree.Path("unzip");
    ASSERT_EQ(RunCommand("unzip -q -P " + Quote(kPassword) + " " + Quote(archive) + " -d "
                                 + Quote(byUnzip),
                         output),
              0)
            << output;
    ExpectSameTree(expected, byUnzip, "unzip");

    // 7z takes the password joined to -p; the shell joins the quoted text to the flag, and the
    // same holds for -o below.
    EXPECT_EQ(RunCommand("7z t -p" + Quote(kPassword) + " " + Quote(archive), output), 0) << output;
    const std::string by7z = tree.Path("7z");
    ASSERT_EQ(
            RunCommand("7z x -y -p" + Quote(kPassword) + " -o" + Quote(by7z) + " " + Quote(archive),
                       output),
            0)
            << output;
    ExpectSameTree(expected, by7z, "7z");

    if (!GetParam().checkWithPython)
        return;
    // zipfile checks each CRC as it reads; names without the UTF-8 flag come back as code page
    // 437 text, which maps every byte, so encoding them again gives the stored bytes.
    const std::string script = R"(
import os, sys, zipfile
archive, password, out = sys.argv[1], sys.argv[2].encode(), sys.argv[3]
with zipfile.ZipFile(archive) as z:
    for info in z.infolist():
        name = info.filename
        if not info.flag_bits & 0x800:
            name = name.encode('cp437').decode('utf-8')
        data = z.read(info, pwd=password)
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)
)";
    const std::string byPython = tree.Path("python");
    // Archive, password and output folder are passed as arguments, so none of them is spliced into
    // the Python source.
    ASSERT_EQ(RunCommand("python3 -c " + Quote(script) + " " + Quote(archive) + " "
                                 + Quote(kPassword) + " " + Quote(byPython),
                         output),
              0)
            << output;
    ExpectSameTree(expected, byPython, "python");
}

TEST(InteropTest, ArchiveWithoutPasswordOpensEverywhere)
{
    test::TempTree tree;
    const std::string stored = tree.Write("src/x.zip", test::NoiseBytes(3000, 8));
    const std::string deflated = tree.Write("src/page.html", test::TextBytes(30000));
    const std::string archive = tree.Path("plain.zip");
    ArchiveHandle *handle = CreateArchive(archive.c_str(), nullptr);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(AddFileEntry(handle, "x.zip", stored.c_str()), ArchiveOk);
    ASSERT_EQ(AddFileEntry(handle, "page.html", deflated.c_str()), ArchiveOk);
    ASSERT_EQ(CloseArchive(handle), ArchiveOk);
    const std::map<std::string, Bytes> expected = ReadTree(tree.Root() / "src");

    std::string output;
    const std::string byUnzip = tree.Path("unzip");
    ASSERT_EQ(RunCommand("unzip -q " + Quote(archive) + " -d " + Quote(byUnzip), output), 0)
            << output;
    ExpectSameTree(expected, byUnzip, "unzip");
    const std::string by7z = tree.Path("7z");
    ASSERT_EQ(RunCommand("7z x -y -o" + Quote(by7z) + " " + Quote(archive), output), 0) << output;
    ExpectSameTree(expected, by7z, "7z");
    // zipfile's own test reads every entry and checks its CRC; it names a damaged one.
    EXPECT_EQ(RunCommand("python3 -m zipfile -t " + Quote(archive), output), 0) << output;
    // The output must be exactly zipfile's success line, so any message about an entry fails the
    // test.
    EXPECT_EQ(output, "Done testing\n");
}

void CopySite(test::TempTree &tree)
{
    // A relative path: the test must run from a folder that contains examples/site.
    fs::copy("examples/site", tree.Root() / "src", fs::copy_options::recursive);
}

std::string Text(std::size_t n)
{
    return test::TextBytes(n);
}

INSTANTIATE_TEST_SUITE_P(
        Trees, InteropTest,
        testing::Values(TreeCase{"example_site", CopySite, true},
                        TreeCase{"empty_files",
                                 [](test::TempTree &tree) {
                                     tree.Write("src/empty.txt", "");
                                     tree.Write("src/x.zip", "");
                                     tree.Write("src/folder/empty.html", "");
                                 },
                                 true},
                        TreeCase{"stored_and_deflated",
                                 [](test::TempTree &tree) {
                                     tree.Write("src/x.zip", test::NoiseBytes(5000, 1));
                                     tree.Write("src/movie.GZ", test::NoiseBytes(80000, 2));
                                     tree.Write("src/bundle.tgz", test::NoiseBytes(300, 3));
                                     tree.Write("src/page.html", Text(30000));
                                 },
                                 true},
                        TreeCase{"file_of_20_MB",
                                 [](test::TempTree &tree) {
                                     // 10 MiB of noise with 10 MiB of text inserted at the 4 MiB
                                     // mark, 20 MiB in all, so compressible data lies between two
                                     // stretches of noise.
                                     Bytes big = test::NoiseBytes(10 << 20, 4);
                                     const std::string text = Text(10 << 20);
                                     big.insert(big.begin() + (4 << 20), text.begin(), text.end());
                                     tree.Write("src/big.bin", big);
                                 },
                                 false},
                        TreeCase{"thousand_small_files",
                                 [](test::TempTree &tree) {
                                     // A thousand files spread over d0 to d9, sized (i % 50) * 7
                                     // bytes, from 0 to 343, so some of them are empty.
                                     for (int i = 0; i < 1000; ++i)
                                         tree.Write("src/d" + std::to_string(i % 10) + "/f"
                                                            + std::to_string(i) + ".txt",
                                                    Text(static_cast<std::size_t>(i % 50) * 7));
                                 },
                                 true},
                        TreeCase{"nested_folders",
                                 [](test::TempTree &tree) {
                                     tree.Write("src/a/b/c/d/e/f/g/deep.txt", Text(500));
                                     tree.Write("src/a/top.css", Text(200));
                                     tree.Write("src/a/b/c/archive.zip", test::NoiseBytes(100, 5));
                                 },
                                 true},
                        TreeCase{"spaces_and_utf8_names",
                                 [](test::TempTree &tree) {
                                     tree.Write("src/with space.txt", Text(100));
                                     // Names are given as UTF-8 bytes, including a folder name, so
                                     // every reader must rebuild them and their folders exactly.
                                     tree.Write("src/\xC3\xBCn\xC3\xAF"
                                                "c\xC3\xB6"
                                                "d\xC3\xA9/"
                                                "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt",
                                                Text(300));
                                     tree.Write("src/\xE6\x97\xA5\xE6\x9C\xAC \xE5\x90\x8D.html",
                                                Text(400));
                                 },
                                 true}),
        [](const auto &testInfo) { return std::string(testInfo.param.label); });

} // namespace
} // namespace vk
