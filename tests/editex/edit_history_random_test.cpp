// Random sequences of every kind of recorded edit, with undos and redos mixed in, checked against a
// log of the states each edit went between.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/editex/memory_edit_owner.h"
#include "tests/editex/simulated_control.h"
#include "ui/editex/edit_history.h"

namespace vk {
namespace {

using test::MemoryEditOwner;

// One recorded edit: the text on either side and the selection its undo and its redo leave.
struct Entry
{
    std::u16string before;
    std::u16string after;
    EditSelection afterUndo;
    EditSelection afterRedo;
};

class RandomEdits
{
public:
    explicit RandomEdits(std::uint32_t seed) : m_Random(seed) { }

    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_Random); }

    std::u16string Text(int maxLength)
    {
        // A small alphabet makes word-like runs and repeated texts likely.
        static constexpr char16_t kAlphabet[] = u"ab _.\x00e9\n";
        std::u16string text(static_cast<std::size_t>(Below(maxLength + 1)), u'a');
        for (auto &unit : text)
            unit = kAlphabet[Below(static_cast<int>(std::size(kAlphabet)) - 1)];
        return text;
    }

    EditSelection Range(std::int32_t length)
    {
        std::int32_t a = Below(length + 1);
        std::int32_t b = Below(length + 1);
        return {std::min(a, b), std::max(a, b)};
    }

private:
    std::mt19937 m_Random;
};

constexpr auto kAtStart = CDeleteSelectionCommand::CaretAtStart;
constexpr auto kAtEnd = CDeleteSelectionCommand::CaretAtEnd;
constexpr auto kRestored = CDeleteSelectionCommand::SelectRestored;

// Makes one random edit, or none when the chosen key has nothing to act on; returns whether an
// entry was recorded and fills it.
bool MakeRandomEdit(RandomEdits &random, MemoryEditOwner &owner, CEditExHistory &history,
                    Entry &entry)
{
    entry.before = owner.text;
    const EditSelection s = owner.selection;
    const auto length = owner.Length();
    switch (random.Below(6)) {
    case 0: { // typing or pasting, over the selection if there is one
        std::u16string text = random.Text(4);
        if (s.start == s.end && text.empty())
            text = u"z";
        test::TypeText(owner, history, text);
        const auto caret = s.start + static_cast<std::int32_t>(text.size());
        entry.afterUndo = s;
        entry.afterRedo = {caret, caret};
        break;
    }
    case 1: { // Backspace
        if (s.start == s.end && s.start == 0)
            return false;
        test::PressBackspaceOrDelete(owner, history, true);
        entry.afterUndo = s;
        entry.afterRedo = s.start == s.end ? EditSelection{s.start - 1, s.start - 1}
                                           : EditSelection{s.start, s.start};
        break;
    }
    case 2: { // Delete
        if (s.start == s.end && s.start == length)
            return false;
        test::PressBackspaceOrDelete(owner, history, false);
        entry.afterUndo = s;
        entry.afterRedo = {s.start, s.start};
        break;
    }
    case 3: { // a word or line deletion, recorded and executed
        const EditSelection range = random.Range(length);
        const auto placement = random.Below(2) == 0 ? kAtStart
                : random.Below(2)                   ? kAtEnd
                                                    : kRestored;
        test::DeleteRange(owner, history, range, placement);
        entry.afterUndo = placement == kAtStart ? EditSelection{range.start, range.start}
                : placement == kAtEnd           ? EditSelection{range.end, range.end}
                                                : range;
        entry.afterRedo = {range.start, range.start};
        break;
    }
    case 4: { // the text set from outside, sometimes to the same text
        const std::u16string text = random.Below(4) == 0 ? owner.text : random.Text(8);
        test::SetTextFromOutside(owner, history, text);
        entry.afterUndo = {0, static_cast<std::int32_t>(entry.before.size())};
        entry.afterRedo = {0, static_cast<std::int32_t>(text.size())};
        break;
    }
    default: // the caret moves or a selection is made: nothing is recorded
        owner.selection = random.Range(length);
        return false;
    }
    entry.after = owner.text;
    return true;
}

void ExpectUndone(MemoryEditOwner &owner, CEditExHistory &history, const Entry &entry)
{
    ASSERT_TRUE(history.Undo());
    ASSERT_EQ(owner.text, entry.before);
    ASSERT_EQ(owner.selection, entry.afterUndo);
}

void ExpectRedone(MemoryEditOwner &owner, CEditExHistory &history, const Entry &entry)
{
    ASSERT_TRUE(history.Redo());
    ASSERT_EQ(owner.text, entry.after);
    ASSERT_EQ(owner.selection, entry.afterRedo);
}

// The mirrors of the two stacks, kept in step with the history under test.
struct Mirror
{
    std::vector<Entry> done; // the undo stack
    std::vector<Entry> undone; // the redo stack

    void Undo(MemoryEditOwner &owner, CEditExHistory &history)
    {
        undone.push_back(done.back());
        done.pop_back();
        ExpectUndone(owner, history, undone.back());
    }

    void Redo(MemoryEditOwner &owner, CEditExHistory &history)
    {
        done.push_back(undone.back());
        undone.pop_back();
        ExpectRedone(owner, history, done.back());
    }
};

class RandomHistoryTest : public testing::TestWithParam<std::uint32_t>
{
};

TEST_P(RandomHistoryTest, UndoAllGivesFirstTextAndRedoAllTheLast)
{
    RandomEdits random(GetParam());
    const std::u16string first = random.Text(10);
    MemoryEditOwner owner(first, {0, 0});
    CEditExHistory history;
    Mirror stacks;

    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int what = random.Below(10);
        if (what == 0 && !stacks.done.empty()) {
            stacks.Undo(owner, history);
        } else if (what == 1 && !stacks.undone.empty()) {
            stacks.Redo(owner, history);
        } else {
            Entry entry;
            if (MakeRandomEdit(random, owner, history, entry)) {
                stacks.done.push_back(entry);
                stacks.undone.clear();
            }
        }
        ASSERT_EQ(history.CanUndo(), !stacks.done.empty());
        ASSERT_EQ(history.CanRedo(), !stacks.undone.empty());
    }

    // The sequence may end in the middle of undos: the last text is the one after the newest edit.
    while (!stacks.undone.empty())
        stacks.Redo(owner, history);
    const std::u16string last = owner.text;
    while (!stacks.done.empty())
        stacks.Undo(owner, history);
    EXPECT_FALSE(history.Undo());
    EXPECT_EQ(owner.text, first);
    while (!stacks.undone.empty())
        stacks.Redo(owner, history);
    EXPECT_FALSE(history.Redo());
    EXPECT_EQ(owner.text, last);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomHistoryTest, testing::Range<std::uint32_t>(1, 301));

} // namespace
} // namespace vk
