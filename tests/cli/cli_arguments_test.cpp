#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command_line.h"
#include "cli/expiry_argument.h"

namespace vk::cli {
namespace {

struct ExpiryCase
{
    const char *text;
    std::optional<CivilDateTime> expected;
};

TEST(ExpiryArgumentTest, ReadsTheThreeFormsAndNothingElse)
{
    const CivilDateTime now{2026, 12, 12, 13, 35, 7};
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
    for (const ExpiryCase &c : cases)
        EXPECT_EQ(ParseExpiry(c.text, now), c.expected) << c.text;
}

struct ArgumentsCase
{
    std::vector<std::string> args;
    const char *error; // nullptr: parses
};

TEST(CommandLineTest, RefusesMalformedCommandLines)
{
    const ArgumentsCase cases[] = {
            {{}, "no command given; try vkpack --help"},
            {{"pack"}, "unknown command \"pack\"; try vkpack --help"},
            {{"build", "--source"}, "--source needs a value"},
            {{"build", "--colour", "red"},
             "unknown option \"--colour\" for build; try vkpack --help"},
            {{"build", "--password", "a", "--token"},
             "give only one of --password, --password-file and --token"},
            {{"build", "--password", "a", "--password-file", "f"},
             "give only one of --password, --password-file and --token"},
            {{"inspect"}, "inspect takes exactly one package file"},
            {{"inspect", "a.vkpf", "b.vkpf"}, "inspect takes exactly one package file"},
            {{"build"}, nullptr},
            {{"build", "--token", "--quiet", "--expires", "2027-01-31"}, nullptr},
            {{"build", "--password", ""}, nullptr},
    };
    for (const ArgumentsCase &c : cases) {
        std::string error;
        const auto parsed = ParseArguments(c.args, error);
        EXPECT_EQ(parsed.has_value(), c.error == nullptr) << testing::PrintToString(c.args);
        if (c.error) {
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST(CommandLineTest, FillsTheBuildFields)
{
    std::string error;
    const auto parsed = ParseArguments({"build", "--source", "s", "--output", "o", "--name", "n",
                                        "--password", "", "--expires", "2027-01-31", "--quiet"},
                                       error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->command, Command::Build);
    EXPECT_EQ(parsed->source, "s");
    EXPECT_EQ(parsed->output, "o");
    EXPECT_EQ(parsed->name, "n");
    EXPECT_EQ(parsed->password, std::optional<std::string>(""));
    EXPECT_FALSE(parsed->token);
    EXPECT_EQ(parsed->expires, std::optional<std::string>("2027-01-31"));
    EXPECT_TRUE(parsed->quiet);
}

} // namespace
} // namespace vk::cli
