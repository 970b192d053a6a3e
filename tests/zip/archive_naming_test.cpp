// Which names are stored, and the two time forms of an entry.
#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/file_time.h"
#include "zip/archive_stored_suffix.h"
#include "zip/archive_time.h"

namespace vk {
namespace {

// One name and whether IsStoredSuffix should accept it; PrintTo makes gtest show the name rather
// than raw bytes when a case fails.
struct SuffixCase
{
    std::string_view name;
    bool stored;

    friend void PrintTo(const SuffixCase &c, std::ostream *os) { *os << c.name; }
};

class StoredSuffixTest : public testing::TestWithParam<SuffixCase>
{
};

TEST_P(StoredSuffixTest, DecidesByTheLastDotOfTheWholeName)
{
    EXPECT_EQ(IsStoredSuffix(GetParam().name), GetParam().stored) << GetParam().name;
}

// The cases show that the match ignores case (ZIP, GZ, Arj, Z and z all pass). They show it reads
// only what follows the last dot of the whole string, so "a.zip/readme" and "dir.gz/file" fail.
// They also show it needs the whole suffix, so "zipx" and "a.g" fail. A name that is only ".gz"
// counts as stored, while a trailing dot leaves nothing to match.
INSTANTIATE_TEST_SUITE_P(
        Names, StoredSuffixTest,
        testing::Values(SuffixCase{"pics/Photos.ZIP", true}, SuffixCase{"x.tar.gz", true},
                        SuffixCase{"movie.GZ", true}, SuffixCase{"bundle.tgz", true},
                        SuffixCase{"old.Z", true}, SuffixCase{"old.z", true},
                        SuffixCase{"a.zoo", true}, SuffixCase{"a.ARC", true},
                        SuffixCase{"a.lzh", true}, SuffixCase{"a.Arj", true},
                        SuffixCase{"a.zip/readme", false}, SuffixCase{"data.zipx", false},
                        SuffixCase{"clip.mp3", false}, SuffixCase{"image.png", false},
                        SuffixCase{"noextension", false}, SuffixCase{"zip", false},
                        SuffixCase{"archive.zip.", false}, SuffixCase{".gz", true},
                        SuffixCase{"dir.gz/file", false}, SuffixCase{"a.g", false}),
        [](const auto &testInfo) {
            // gtest parameter names may hold only letters, digits and underscores, so every other
            // character becomes '_'. The case index is appended to keep names unique; for example,
            // "x.tar.gz" at index 1 becomes "x_tar_gz_1".
            std::string s;
            for (char c : testInfo.param.name)
                s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            return s + "_" + std::to_string(testInfo.index);
        });

struct TimeCase
{
    std::string_view label;
    std::int64_t unixSeconds;
    std::uint32_t dos; // date << 16 | time

    friend void PrintTo(const TimeCase &c, std::ostream *os) { *os << c.label; }
};

class DosTimeTest : public testing::TestWithParam<TimeCase>
{
};

// The expected fields are the UTC calendar of the Unix seconds: 1715956678 is 2024-05-17 14:37:58.
// ToUnixTime must return the unclamped seconds even where the DOS form is clamped.
TEST_P(DosTimeTest, PacksTheCalendarFieldsWithoutZoneConversion)
{
    const TimeCase &c = GetParam();
    // A fraction of a second changes neither form (Unix time rounds toward zero, so only for
    // times after 1970).
    const platform::FileTime t =
            platform::FileTimeFromUnix(c.unixSeconds, c.unixSeconds >= 0 ? 999999999 : 0);
    EXPECT_EQ(ToDosDateTime(t), c.dos);
    EXPECT_EQ(ToUnixTime(t), c.unixSeconds);
}

// Packs the year as an offset from 1980 into bits 25 to 31, the month into 21 to 24, the day into
// 16 to 20, the hour into 11 to 15 and the minute into 5 to 10. The seconds are halved into bits 0
// to 4, so odd seconds fall to the even second below.
constexpr std::uint32_t Dos(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi,
                            unsigned s)
{
    // For 2024-05-17 14:37:58 the time word is 14<<11 | 37<<5 | 58/2, which is 0x7000 + 0x4A0 +
    // 0x1D = 0x74BD.
    return ((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | (s / 2);
}

// Cases cover both ends of the DOS range (1980-01-01 00:00:00 and 2107-12-31 23:59:58), a leap day
// and the last second of a year.
INSTANTIATE_TEST_SUITE_P(
        Times, DosTimeTest,
        testing::Values(
                TimeCase{"afternoon", 1715956678, Dos(2024, 5, 17, 14, 37, 58)},
                TimeCase{"odd_second_rounds_down", 1715956679, Dos(2024, 5, 17, 14, 37, 58)},
                TimeCase{"first_dos_second", 315532800, Dos(1980, 1, 1, 0, 0, 0)},
                TimeCase{"leap_day", 951782400, Dos(2000, 2, 29, 0, 0, 0)},
                TimeCase{"end_of_year", 1704067199, Dos(2023, 12, 31, 23, 59, 58)},
                TimeCase{"last_dos_second", 4354819198, Dos(2107, 12, 31, 23, 59, 58)},
                // Outside the DOS range the value is clamped, never wrapped into another year.
                TimeCase{"unix_epoch_clamped", 0, Dos(1980, 1, 1, 0, 0, 0)},
                TimeCase{"before_1970_clamped", -86400 * 365, Dos(1980, 1, 1, 0, 0, 0)},
                TimeCase{"after_2107_clamped", 4354819200 + 86400, Dos(2107, 12, 31, 23, 59, 58)}),
        [](const auto &testInfo) { return std::string(testInfo.param.label); });

TEST(DosTimeTest, TheTimeWordOfTheCheckByteExample)
{
    const std::uint32_t dos = ToDosDateTime(platform::FileTimeFromUnix(1715956678, 0));
    // The low 16 bits are the time word, 0x74BD as traced in Dos.
    EXPECT_EQ(dos & 0xFFFF, 0x74BDu);
    // Bits 8 to 15 are the high byte of that time word, 0x74.
    EXPECT_EQ((dos >> 8) & 0xFF, 0x74u);
}

TEST(UnixTimeTest, RoundsTowardZeroLikeASignedDivision)
{
    // Five units before the epoch is a fraction of a second, which truncates to 0 rather than
    // flooring to -1.
    EXPECT_EQ(ToUnixTime(platform::kUnixEpochAsFileTime - 5), 0);
    EXPECT_EQ(ToUnixTime(platform::kUnixEpochAsFileTime - 10000000), -1);
    // File time 0 lies 11,644,473,600 seconds before 1970.
    EXPECT_EQ(ToUnixTime(0), -11644473600);
}

} // namespace
} // namespace vk
