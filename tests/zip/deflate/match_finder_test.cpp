// The search along the prefix chains against the plain walk of the 3-byte chain: at every
// position of an input the two must find the same length and the same match start, whatever the
// step budget, the best length to beat and the length at which a search stops.
#include "zip/deflate/match_finder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "test_data.h"
#include "zip/deflate/deflate.h"

namespace vk::test {
namespace {

struct MemoryInput
{
    const ByteVector *bytes;
    std::size_t position;
};

int ReadMemory(DeflateContext *context, std::uint8_t *destination, std::uint32_t capacity)
{
    auto &input = *static_cast<MemoryInput *>(context->owner);
    const std::size_t n = std::min<std::size_t>(capacity, input.bytes->size() - input.position);
    std::memcpy(destination, input.bytes->data() + input.position, n);
    input.position += n;
    return static_cast<int>(n);
}

struct SearchCase
{
    std::string name;
    ByteVector input;
    std::uint32_t chain_limit;
    std::uint32_t stop_at;
};

void PrintTo(const SearchCase &c, std::ostream *os)
{
    *os << c.name;
}

class PrefixChainSearchTest : public testing::TestWithParam<SearchCase>
{
};

// Inserts every position, as the lazy loop does, and searches at each one twice: along the
// 3-byte chain only, then with the prefix chains. The best length to beat cycles through values
// that enter each prefix chain, and just below them.
TEST_P(PrefixChainSearchTest, FindsWhatThePlainWalkFinds)
{
    const SearchCase &c = GetParam();
    static constexpr std::uint32_t kBestToBeat[] = {2, 3, 4, 6, 7, 8, 12, 15, 16, 20, 40, 100};
    DeflateContextPtr context(deflate_alloc());
    DeflateContext &z = *context;
    MemoryInput input{&c.input, 0};
    z.owner = &input;
    z.read_input = ReadMemory;
    match_init(z, 8, nullptr);
    MatchState &m = z.match;
    m.chain_limit = c.chain_limit;
    m.stop_at = c.stop_at;

    std::size_t searches = 0;
    for (std::uint32_t step = 0; m.lookahead != 0; ++step) {
        if (m.lookahead >= kMinMatch) {
            const std::uint32_t candidate = hash_insert(m, m.string_start);
            if (candidate != 0 && m.string_start - candidate <= kMaxDistance) {
                if (m.stop_at > m.lookahead)
                    m.stop_at = m.lookahead;
                m.prev_length = kBestToBeat[step % std::size(kBestToBeat)];
                m.match_start = 1;
                m.prefix_chains = false;
                const std::uint32_t plain = find_match(z, candidate);
                const std::uint32_t plain_start = m.match_start;
                m.match_start = 1;
                m.prefix_chains = true;
                const std::uint32_t found = find_match(z, candidate);
                ASSERT_EQ(found, plain) << "at input offset " << input.position - m.lookahead;
                ASSERT_EQ(m.match_start, plain_start)
                        << "at input offset " << input.position - m.lookahead;
                ++searches;
            }
        }
        ++m.string_start;
        --m.lookahead;
        if (m.lookahead < kMinLookahead)
            refill_window(z);
    }
    EXPECT_EQ(z.failure, nullptr);
    EXPECT_GT(searches, c.input.size() / 2);
}

// Four byte values: the 3-byte chains are long, most candidates differ in their fourth byte or
// soon after, and 15-bit keys of longer prefixes collide.
ByteVector FewValues(std::size_t size, std::uint64_t seed)
{
    ByteVector bytes = RandomBytes(size, seed);
    for (auto &b : bytes)
        b &= 0x03;
    return bytes;
}

// "abc" and one of four bytes, over and over: 70000 positions under one 3-byte key, more than a
// 16-bit count holds, so ranks wrap while searches walk long chains.
ByteVector OneKeyManyTimes(std::uint64_t seed)
{
    ByteVector bytes = FewValues(280000, seed);
    for (std::size_t n = 0; n + 3 < bytes.size(); n += 4)
        std::memcpy(&bytes[n], "abc", 3);
    return bytes;
}

std::vector<SearchCase> Cases()
{
    // Inputs over 65536 bytes slide the window: links, ranks and prefix chains move with it.
    const ByteVector text = TextBytes(150000, 7);
    const ByteVector few = FewValues(100000, 11);
    const ByteVector mixed =
            Concatenate({Repeated(70000, 'a'), TextBytes(20000, 3), Periodic(30000, 37, 5),
                         FewValues(20000, 9), Periodic(20000, 4099, 13)});
    std::vector<SearchCase> cases;
    for (std::uint32_t chain_limit : {1u, 2u, 5u, 32u, 1024u}) {
        const std::string budget = "budget" + std::to_string(chain_limit);
        cases.push_back({"Text_" + budget, text, chain_limit, 258});
        cases.push_back({"FewValues_" + budget, few, chain_limit, 258});
        cases.push_back({"Mixed_" + budget, mixed, chain_limit, 258});
    }
    const ByteVector one_key = OneKeyManyTimes(17);
    cases.push_back({"OneKey_budget5", one_key, 5, 258});
    cases.push_back({"OneKey_budget1024", one_key, 1024, 258});
    // A lower stop ends searches on the prefix chains before their budget or limit.
    cases.push_back({"Text_stop20", text, 1024, 20});
    cases.push_back({"FewValues_stop9", few, 1024, 9});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Inputs, PrefixChainSearchTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<SearchCase> &testInfo) {
                             return testInfo.param.name;
                         });

} // namespace
} // namespace vk::test
