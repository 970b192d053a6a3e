/*
 * Checks the order and wording of ValidateRequestFields' messages, plus the archive name rules of
 * ArchiveNameProblem. Those rules cover reserved characters, control characters, "." and "..",
 * length and Windows device names. Each fixture test gets a fresh temporary tree holding folders
 * src and out and a regular file file.txt. The tree is built in SetUp and removed in TearDown, so
 * existing and missing paths and a file standing in for a folder can all be passed.
 */
#include "packager/request_validation.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "packager/archive_name.h"

namespace vk {
namespace {

namespace fs = std::filesystem;

class RequestValidationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps concurrent test processes apart. remove_all clears anything left
        // from an earlier run with the same id.
        m_Root = fs::path(testing::TempDir()) / ("vk_validation_" + std::to_string(::getpid()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "src");
        fs::create_directories(m_Root / "out");
        // A regular file, so cases can give a file where a folder is expected.
        std::ofstream(m_Root / "file.txt") << "x";
    }
    void TearDown() override { fs::remove_all(m_Root); }

    std::string Path(std::string_view name) const { return (m_Root / name).string(); }

    fs::path m_Root;
};

struct FieldsCase
{
    std::string_view name;
    std::string_view source, output, archive;
    std::int32_t protection;
    std::string password;
    // std::nullopt means validation passes; otherwise the exact message expected.
    std::optional<std::string> expected;
};

TEST_F(RequestValidationTest, FirstFailingCheckWins)
{
    const std::string src = Path("src"), out = Path("out"), file = Path("file.txt"),
                      missing = Path("missing");
    // 112 bytes is the longest viewer password accepted, and 113 is one past it.
    const std::string long113(113, 'p'), long112(112, 'p');
    // The cases fix this order: empty source, then empty output (before the source is checked on
    // disk), then a missing or non-folder source, then a bad output, then an empty or bad archive
    // name, and last the password length. "   " counts as given, not empty. With protection 1 the
    // password length is not checked.
    const FieldsCase cases[] = {
            {"everything_empty", "", "", "", 0, "", kNoSourceFolderText},
            {"output_empty", src, "", "n", 0, "", kNoOutputFolderText},
            {"empty_output_before_bad_source", missing, "", "", 0, "", kNoOutputFolderText},
            {"source_missing", missing, out, "", 0, "", kBadSourceFolderText},
            {"source_is_a_file", file, out, "n", 0, "", kBadSourceFolderText},
            {"output_is_a_file", src, file, "", 0, "", kBadOutputFolderText},
            {"name_empty", src, out, "", 0, long113, kNoArchiveNameText},
            {"spaces_are_not_empty", "   ", out, "n", 0, "", kBadSourceFolderText},
            {"password_over_112", src, out, "n", 0, long113,
             "The viewer password is 113 bytes long; a package holds at most 112."},
            {"password_of_112", src, out, "n", 0, long112, std::nullopt},
            {"token_ignores_password", src, out, "author_", 1, long113, std::nullopt},
            {"empty_password_is_fine", src, out, "site", 0, "", std::nullopt},
            {"bad_name_before_long_password", src, out, "a?b", 0, long113,
             "The archive name cannot contain \"?\": a file name may not hold / \\ : * ? \" < > | "
             "or control characters."},
    };
    for (const FieldsCase &c : cases) {
        const RequestFields fields{c.source, c.output, c.archive, c.protection, c.password};
        // All cases run in one test, so the streamed name tells which one failed.
        EXPECT_EQ(ValidateRequestFields(fields), c.expected) << c.name;
    }
}

TEST(ArchiveNameTest, RefusesNamesNoFileCanCarry)
{
    // 251 bytes is refused, while the 250-byte name below is accepted.
    const std::string tooLong(251, 'n');
    const std::string_view refused[] = {
            "a/b",
            "a\\b",
            "a:b",
            "a*b",
            "a?b",
            "a\"b",
            "a<b",
            "a>b",
            "a|b",
            ".",
            "..",
            "tab\there",
            std::string_view("nul\0byte", 8),
            "del\x7F",
            "CON",
            "nul",
            "Com1",
            "LPT9",
            tooLong,
    };
    for (std::string_view name : refused)
        EXPECT_TRUE(ArchiveNameProblem(name)) << name;
}

TEST(ArchiveNameTest, AcceptsOrdinaryNames)
{
    const std::string longest(250, 'n');
    // Names only near a device name pass, such as COM10 (two digits), COM1x or ".CON" (text beyond
    // the reserved name). "..." passes although "." and ".." do not.
    const std::string_view accepted[] = {
            "site", "author_site", "a.b", "...", ".hidden", "with space", "caf\xC3\xA9", longest,
            // Near the device names without being one.
            "CONSOLE", "CON_site", "xcon.txt", "COM10", "LPT", "COM", "COM1x", "COM\xC2\xB4",
            "NUL_", "AUX1.txt", ".CON", "COM\xC2\xB9x.a"};
    for (std::string_view name : accepted)
        EXPECT_EQ(ArchiveNameProblem(name), std::nullopt) << name;
}

// Windows takes CON, PRN, AUX, NUL, COM0-9, LPT0-9 and COM/LPT with a superscript 1, 2 or 3 as
// the device, whatever extension follows the first '.', and ignores spaces before it.
TEST(ArchiveNameTest, RefusesWindowsDeviceNamesWithAnyExtension)
{
    // Matching ignores case ("con", "Con"), takes everything after the first '.' as the extension,
    // and ignores spaces before it ("CON .txt", "nul ").
    const std::string_view devices[] = {
            "CON",         "con.txt",       "Con.",        "PRN.html", "aux.a.b",  "nul.tar.gz",
            "NUL",         "COM1.x",        "com9",        "COM0",     "lpt0.txt", "LPT9.a.b",
            "COM\xC2\xB9", "lpt\xC2\xB2.x", "LPT\xC2\xB3", "CON .txt", "nul ",
    };
    for (std::string_view name : devices) {
        const auto problem = ArchiveNameProblem(name);
        ASSERT_TRUE(problem) << name;
        // Only the device part of the message is checked, so the surrounding wording may change.
        EXPECT_THAT(*problem, testing::HasSubstr("is a device name on Windows")) << name;
    }
}

TEST(ArchiveNameTest, NamesTheOffendingControlCharacter)
{
    // The control character is named as 0x followed by two uppercase hex digits; newline gives
    // 0x0A.
    EXPECT_EQ(ArchiveNameProblem("a\nb"),
              "The archive name cannot contain the control character 0x0A: a file name may not "
              "hold / \\ : * ? \" < > | or control characters.");
}

} // namespace
} // namespace vk
