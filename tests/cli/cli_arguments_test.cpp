/*
 * Checks the command-line layer against tables of inputs and exact expected results: expiry
 * parsing against a fixed moment, argument refusals and acceptances, help requests, exclude
 * patterns, password files, console line escaping and the progress line. Each table-driven test
 * loops over its rows with EXPECT where it can, so one bad row does not hide the others, and
 * streams the input into the failure message so the row names itself.
 */
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/exclude_patterns.h"
#include "cli/expiry_argument.h"
#include "cli/password_file.h"
#include "cli/progress_meter.h"
#include "support/temp_tree.h"

namespace vk::cli {
namespace {

// One row of the expiry table: the argument text and the date-time it must yield, or nullopt when
// ParseExpiry must refuse it.
struct ExpiryCase
{
    const char *text;
    std::optional<CivilDateTime> expected;
};

TEST(ExpiryArgumentTest, ReadsTheThreeFormsAndNothingElse)
{
    // A fixed "now" keeps the date-only row repeatable, because its 13:35:07 is what "2027-01-31"
    // must take.
    const CivilDateTime now{2026, 12, 12, 13, 35, 7};
    // The accepted rows cover the three forms and a leap day, since 2028 is a leap year. Each
    // refused row has a single flaw: 29 February in 2027, which is not a leap year; month 13; hour
    // 24; minute 60; a space instead of T; a one-digit month or second; an hour without minutes; a
    // trailing zone letter; a signed year; an empty text; or the year 0099.
    const ExpiryCase cases[] = {
            // A date alone takes the time of day now, as the window's date picker does.
            {"2027-01-31", CivilDateTime{2027, 1, 31, 13, 35, 7}},
            {"2027-01-31T14:30", CivilDateTime{2027, 1, 31, 14, 30, 0}},
            {"2027-01-31T14:30:59", CivilDateTime{2027, 1, 31, 14, 30, 59}},
            {"2028-02-29T00:00", CivilDateTime{2028, 2, 29, 0, 0, 0}},
            {"2027-02-29", std::nullopt},
            {"2027-13-01", std::nullopt},
            {"2027-01-31T24:00", std::nullopt},
            {"2027-01-31T14:60", std::nullopt},
            {"2027-01-31 14:30", std::nullopt},
            {"2027-1-31", std::nullopt},
            {"2027-01-31T14", std::nullopt},
            {"2027-01-31T14:30:5", std::nullopt},
            {"2027-01-31T14:30:00Z", std::nullopt},
            {"+027-01-31", std::nullopt},
            {"", std::nullopt},
            {"0099-12-31", std::nullopt},
    };
    // Streaming the text after EXPECT_EQ names the failing row in the test log.
    for (const ExpiryCase &c : cases)
        EXPECT_EQ(ParseExpiry(c.text, now), c.expected) << c.text;
}

// One refusal: the argument list, and the exact error text ParseArguments must set while returning
// nothing.
struct RefusalCase
{
    std::vector<std::string> args;
    const char *error;
};

// Every refusal names the option at fault (or the command), so a script's author knows what to
// mend; the parser starts afresh for every call, whatever the previous one left behind.
TEST(CommandLineTest, RefusesMalformedCommandLinesNamingTheOption)
{
    // Some rows show the rules at work. In "-tx", build knows -t, so the message names -x alone.
    // "-n a --name=b" counts as one option given twice, and so do -q and --quiet. The values 0,
    // -2, 4x and 4097 all fall outside the whole numbers from 1 to 4096. After "--", the word
    // "--quiet" is an operand, which build refuses.
    const RefusalCase cases[] = {
            {{}, "no command given; try vkpack --help"},
            {{"pack"}, "unknown command \"pack\"; try vkpack --help"},
            {{"--source", "s", "build"},
             "--source: unknown option; give the command first (vkpack build ...); try vkpack "
             "--help"},
            {{"help", "pack"}, "help: unknown command \"pack\"; try vkpack --help"},
            {{"--version", "build"}, "--version: takes nothing more"},
            {{"build", "--source"}, "--source: needs a value; try vkpack build --help"},
            {{"build", "-s"}, "--source: needs a value; try vkpack build --help"},
            {{"build", "--password-file"},
             "--password-file: needs a value; try vkpack build --help"},
            {{"build", "--colour", "red"},
             "--colour: unknown option for build; try vkpack build --help"},
            {{"build", "--colour=red"},
             "--colour: unknown option for build; try vkpack build --help"},
            {{"build", "-x"}, "-x: unknown option for build; try vkpack build --help"},
            {{"build", "-tx"}, "-x: unknown option for build; try vkpack build --help"},
            {{"build", "--token=yes"}, "--token: takes no value; try vkpack build --help"},
            {{"inspect", "--token", "p.vkpf"},
             "--token: unknown option for inspect; try vkpack inspect --help"},
            {{"verify", "--output", "o", "p.vkpf"},
             "--output: unknown option for verify; try vkpack verify --help"},
            {{"build", "--name", "a", "--name", "b"}, "--name: given twice; give it once"},
            {{"build", "-n", "a", "--name=b"}, "--name: given twice; give it once"},
            {{"build", "-q", "--quiet"}, "--quiet: given twice; give it once"},
            {{"build", "--password", "a", "--token"},
             "--token: give only one of --password, --password-file and --token"},
            {{"build", "-t", "--password-file", "f"},
             "--password-file: give only one of --password, --password-file and --token"},
            {{"build", "-j", "0"}, "--threads: give a whole number from 1 to 4096, not \"0\""},
            {{"build", "--threads=-2"},
             "--threads: give a whole number from 1 to 4096, not \"-2\""},
            {{"build", "-j", "4x"}, "--threads: give a whole number from 1 to 4096, not \"4x\""},
            {{"build", "-j", "4097"},
             "--threads: give a whole number from 1 to 4096, not \"4097\""},
            {{"build", "--exclude="}, "--exclude: give a pattern, such as .git or *.bak"},
            {{"build", "site"},
             "build takes no operands, only options (\"site\"); try vkpack build --help"},
            {{"build", "--", "--quiet"},
             "build takes no operands, only options (\"--quiet\"); try vkpack build --help"},
            {{"inspect"}, "inspect takes exactly one package file; try vkpack inspect --help"},
            {{"list", "a.vkpf", "b.vkpf"},
             "list takes exactly one package file; try vkpack list --help"},
            {{"verify", "--source", "s"},
             "verify takes exactly one package file; try vkpack verify --help"},
    };
    // The error string is declared inside the loop, so each row starts with it empty, and a
    // message left by an earlier row cannot pass for this one's.
    for (const RefusalCase &c : cases) {
        std::string error;
        EXPECT_FALSE(ParseArguments(c.args, error)) << testing::PrintToString(c.args);
        EXPECT_EQ(error, c.error) << testing::PrintToString(c.args);
    }
}

TEST(CommandLineTest, AcceptsGnuForms)
{
    std::string error;
    // Short options, grouped flags, --opt=value, options after operands, "--" before an operand
    // that looks like an option.
    auto parsed = ParseArguments({"build", "-s", "src", "--output=out", "-n", "n", "-tq",
                                  "--expires=2027-01-31", "-j", "8", "--exclude", ".git",
                                  "--exclude=*.bak", "--dry-run", "--no-reuse", "--verbose"},
                                 error);
    // ASSERT stops the test here, because every later check dereferences parsed.
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->command, Command::Build);
    EXPECT_EQ(parsed->source, "src");
    EXPECT_EQ(parsed->output, "out");
    EXPECT_EQ(parsed->name, "n");
    EXPECT_TRUE(parsed->token);
    EXPECT_TRUE(parsed->quiet);
    EXPECT_EQ(parsed->expires, std::optional<std::string>("2027-01-31"));
    EXPECT_EQ(parsed->threads, 8u);
    EXPECT_EQ(parsed->excludes, (std::vector<std::string>{".git", "*.bak"}));
    EXPECT_TRUE(parsed->dryRun);
    EXPECT_TRUE(parsed->noReuse);
    EXPECT_TRUE(parsed->verbose);
    EXPECT_FALSE(parsed->password);

    // "--password=" with nothing after the sign gives an empty password, which the optional tells
    // apart from the unset password checked above.
    parsed = ParseArguments({"build", "--password="}, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->password, std::optional<std::string>(""));
    // This parse reports threads as 0 and noReuse as false, although the previous parse set both,
    // so its result holds nothing from before.
    EXPECT_EQ(parsed->threads, 0u); // not given: one per core
    EXPECT_FALSE(parsed->noReuse);

    // Options may follow verify's package operand, and verify accepts --source and --exclude.
    parsed = ParseArguments({"verify", "p.vkpf", "-s", "src", "--exclude", ".git"}, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->command, Command::Verify);
    EXPECT_EQ(parsed->package, "p.vkpf");
    EXPECT_EQ(parsed->source, "src");

    // After "--", a name starting with dashes is taken as the package instead of as an option.
    parsed = ParseArguments({"inspect", "--", "--odd.vkpf"}, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->package, "--odd.vkpf");

    parsed = ParseArguments({"list", "--json", "p.vkpf"}, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->command, Command::List);
    EXPECT_TRUE(parsed->json);
}

// One help request: the arguments, and the command whose help is wanted, or nullopt for the
// general help.
struct HelpCase
{
    std::vector<std::string> args;
    std::optional<Command> topic;
};

TEST(CommandLineTest, HelpForEveryCommandInEveryForm)
{
    // Help is reached through --help, -h or the help command, before or after a command name. With
    // no command, the topic is nullopt.
    const HelpCase cases[] = {
            {{"--help"}, std::nullopt},
            {{"-h"}, std::nullopt},
            {{"help"}, std::nullopt},
            {{"help", "build"}, Command::Build},
            {{"--help", "verify"}, Command::Verify},
            {{"build", "--help"}, Command::Build},
            // Help wins over what else is wrong, as a user asking for it needs it most then.
            {{"build", "-n", "a", "-h", "stray"}, Command::Build},
            {{"inspect", "-h"}, Command::Inspect},
            {{"list", "--help"}, Command::List},
    };
    for (const HelpCase &c : cases) {
        std::string error;
        const auto parsed = ParseArguments(c.args, error);
        ASSERT_TRUE(parsed) << testing::PrintToString(c.args) << ": " << error;
        EXPECT_EQ(parsed->command, Command::Help) << testing::PrintToString(c.args);
        EXPECT_EQ(parsed->helpTopic, c.topic) << testing::PrintToString(c.args);
    }
    // The build help text must list the exclude option with its PATTERN operand.
    EXPECT_NE(std::string(HelpText(Command::Build)).find("--exclude PATTERN"), std::string::npos);
    std::string error;
    // -V asks for the version even when it comes after a command.
    EXPECT_EQ(ParseArguments({"build", "-V"}, error)->command, Command::Version);
}

struct ExcludeCase
{
    const char *path;
    bool excluded;
};

TEST(ExcludePatternsTest, NamesMatchAnywherePathsMatchWhole)
{
    // The patterns cover the kinds checked below: a plain name, a name with a wildcard, a path
    // through a folder, a name with a trailing slash, and a leading character followed by a
    // wildcard.
    const ExclusionPredicate exclude =
            MakeExclusion({".git", "*.bak", "images/*.psd", "build/", "~*"});
    const ExcludeCase cases[] = {
            {".git", true},
            {"sub/.git", true},
            {".gitignore", false},
            {"page.bak", true},
            {"deep/er/page.bak", true},
            {"page.bak.html", false},
            {"images/logo.psd", true},
            {"images/raw/logo.psd", false}, // '*' stays within one folder
            {"other/images/logo.psd", false},
            {"build", true},
            {"src/build", true},
            {"~draft.txt", true},
            {"index.html", false},
    };
    for (const ExcludeCase &c : cases)
        EXPECT_EQ(exclude(c.path), c.excluded) << c.path;
    // With an empty list the returned predicate converts to false, so a caller can skip the check
    // for every file.
    EXPECT_FALSE(MakeExclusion({})); // no patterns: no predicate, nothing asked
}

struct PasswordFileCase
{
    const char *name;
    std::string content;
    std::optional<std::string> password; // nullopt: refused
};

TEST(PasswordFileTest, FirstLineOnlyAndNeverMoreThanAPasswordNeeds)
{
    // 112 bytes is the most a package holds, as the error text below states, and the rows test
    // both sides of that limit, with and without a CR.
    const std::string max(112, 'p');
    const PasswordFileCase cases[] = {
            {"first line", "from-a-file\nsecond line\n", "from-a-file"},
            {"crlf", "secret\r\n", "secret"},
            {"no line end", "secret", "secret"},
            {"empty", "", ""},
            {"empty first line", "\nsecret\n", ""},
            {"112 bytes", max + "\n", max},
            {"112 bytes crlf", max + "\r\n", max},
            {"113 bytes", max + "p\n", std::nullopt},
            {"a long line", std::string(100000, 'p'), std::nullopt},
    };
    // TempTree gives each row its own file, written under the row's name.
    test::TempTree tree;
    for (const PasswordFileCase &c : cases) {
        const std::string path = tree.Write(c.name, c.content);
        std::string password, error;
        const bool ok = ReadPasswordFile(path, password, error);
        EXPECT_EQ(ok, c.password.has_value()) << c.name << ": " << error;
        // The password is compared only when the read succeeded and the row expects success; a
        // mismatch in ok has already been reported above.
        if (ok && c.password) {
            EXPECT_EQ(password, *c.password) << c.name;
        }
    }
    // An endless source ends at once, refused as too long.
    std::string password, error;
    // Reading /dev/zero never meets a line end, so this passes only if the reader stops after the
    // limit instead of reading until the end.
    EXPECT_FALSE(ReadPasswordFile("/dev/zero", password, error));
    EXPECT_EQ(error,
              "The viewer password in /dev/zero is longer than 112 bytes; a package holds "
              "at most 112.");
    // A missing file gives the "cannot read" sentence, followed by a colon and the lower-case
    // errno text.
    EXPECT_FALSE(ReadPasswordFile(tree.Path("none"), password, error));
    EXPECT_EQ(error, "cannot read " + tree.Path("none") + ": no such file or directory");
}

TEST(ConsoleTest, OneMessageOneLine)
{
    // A name that tries to forge a line or drive the terminal stays on one harmless line, while
    // a sentence quoting a backslash keeps it.
    EXPECT_EQ(LineSafe("cannot read evil\nvkpack: build succeeded"),
              "cannot read evil\\x0avkpack: build succeeded");
    // Bytes below space, and a byte that is not valid UTF-8, become \x escapes with two lower-case
    // hex digits; the printable characters around them stay as they are.
    EXPECT_EQ(LineSafe("x\x1b]0;title\x07 \xff"), "x\\x1b]0;title\\x07 \\xff");
    // A backslash already in the text stays a single backslash; only control bytes and invalid
    // bytes are escaped.
    EXPECT_EQ(LineSafe("cannot contain \"\\\""), "cannot contain \"\\\"");
    // A valid two-byte UTF-8 sequence passes through unchanged.
    EXPECT_EQ(LineSafe("caf\xc3\xa9"), "caf\xc3\xa9");
}

TEST(ProgressMeterTest, LineShowsPercentRateAndTimeLeft)
{
    // The fields are, in order: files done, files in all, bytes done, bytes in all, then an empty
    // last member.
    const BuildProgress halfway{5, 10, 50 * 1024 * 1024, 100 * 1024 * 1024, {}};
    // 50 MiB in 10 s is 5.0 MiB/s, and the 50 MiB still to come take 10 s at that rate.
    EXPECT_EQ(ProgressMeter::LineText(halfway, 10.0),
              "vkpack:  50%  5 of 10 files, 50.0 of 100.0 MiB, 5.0 MiB/s, 10 s left");
    // The same progress after 0.1 s leaves out both the rate and the time left.
    EXPECT_EQ(ProgressMeter::LineText(halfway, 0.1), // too early to tell a rate
              "vkpack:  50%  5 of 10 files, 50.0 of 100.0 MiB");
    const BuildProgress slow{1, 10, 1024 * 1024, 1000ull * 1024 * 1024, {}};
    // 1 MiB in 100 s is 10.24 KiB/s, shown as 10.2. The remaining 999 MiB at 0.01 MiB/s take 99900
    // s, which is 27 h 45 min. 1 of 1000 MiB is 0.1 percent, shown as 0%.
    EXPECT_EQ(ProgressMeter::LineText(slow, 100.0),
              "vkpack:   0%  1 of 10 files, 1.0 of 1000.0 MiB, 10.2 KiB/s, 27 h 45 min left");
    // With 0 bytes in all there is no byte share, so 3 of 4 files gives 75%.
    const BuildProgress emptyFiles{3, 4, 0, 0, {}}; // no bytes at all: files tell the share
    EXPECT_EQ(ProgressMeter::LineText(emptyFiles, 1.0),
              "vkpack:  75%  3 of 4 files, 0.0 of 0.0 MiB");
}

} // namespace
} // namespace vk::cli
