/*
 * Replays scripted edits against CEditExHistory over an in-memory owner and checks, after every
 * step, the text, the selection, CanUndo, CanRedo and whether the owner was asked to scroll the
 * caret. Typing, Backspace, Delete and outside text changes go through the simulated-control
 * helpers, which record a command and then change the text themselves, while ranged deletions,
 * undo and redo run a command. Further tests cover single commands on their own, character
 * deletions that must be refused, and how the history owns its entries, using a scripted command
 * that logs its destruction and can throw from Undo or Execute.
 */
#include "ui/editex/edit_history.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/editex/memory_edit_owner.h"
#include "tests/editex/simulated_control.h"
#include "ui/editex/delete_character_command.h"
#include "ui/editex/delete_selection_command.h"
#include "ui/editex/set_text_command.h"

namespace vk {
namespace {

using test::MemoryEditOwner;
using Placement = CDeleteSelectionCommand::CaretPlacement;

// What a Step replays: Type, Backspace, Delete and SetText record a command and let the helper
// change the text, Select records nothing, and DeleteRange, Undo and Redo make a command run.
enum class Action {
    Type, // arg typed at the selection
    Backspace,
    Delete,
    Select, // range selected, nothing recorded
    DeleteRange, // range selected, recorded with placement and executed
    SetText, // arg set from outside
    Undo,
    Redo,
};

// One scripted action followed by the state expected right after it; the helper functions below
// and the braced cases fill it by position, so the field order matters.
struct Step
{
    Action action;
    // Read only by Type and SetText.
    std::u16string arg;
    // Read only by Select and DeleteRange.
    EditSelection range;
    // Read only by DeleteRange, which passes it to the command it builds.
    Placement placement;
    // The state after the step.
    std::u16string text;
    EditSelection selection;
    bool canUndo;
    bool canRedo;
    // Compared with the return of Undo or Redo and unused for other actions; false also tells the
    // test that no command ran, so no scroll may be requested.
    bool done = true; // the result of Undo and Redo
};

// Starting text and selection for the owner, then the steps applied to it in order; name becomes
// the gtest parameter name.
struct ScenarioCase
{
    std::string_view name;
    std::u16string text;
    EditSelection selection;
    std::vector<Step> steps;
};

// Found by gtest through argument lookup, so a failing case is printed by its name instead of the
// raw bytes of the struct.
void PrintTo(const ScenarioCase &c, std::ostream *os)
{
    *os << c.name;
}

// Short names for the three caret placements of CDeleteSelectionCommand.
constexpr auto kAtStart = CDeleteSelectionCommand::CaretAtStart;
constexpr auto kAtEnd = CDeleteSelectionCommand::CaretAtEnd;
constexpr auto kRestored = CDeleteSelectionCommand::SelectRestored;

// A typing step always expects an entry to undo and an empty redo side, since each added command
// discards what could be redone.
Step Type(std::u16string arg, std::u16string text, EditSelection selection)
{
    return {Action::Type, std::move(arg), {}, kRestored, std::move(text), selection, true, false};
}

// Same shape as Type for Backspace or Delete; a press that records nothing cannot use it and
// spells out its Step with canUndo false.
Step Press(Action key, std::u16string text, EditSelection selection)
{
    return {key, u"", {}, kRestored, std::move(text), selection, true, false};
}

// done defaults to true; pass false where the history has nothing left to undo and the text and
// selection must stay as they were.
Step UndoStep(std::u16string text, EditSelection selection, bool canUndo, bool canRedo,
              bool done = true)
{
    return {Action::Undo, u"", {}, kRestored, std::move(text), selection, canUndo, canRedo, done};
}

Step RedoStep(std::u16string text, EditSelection selection, bool canUndo, bool canRedo,
              bool done = true)
{
    return {Action::Redo, u"", {}, kRestored, std::move(text), selection, canUndo, canRedo, done};
}

class HistoryScenarioTest : public testing::TestWithParam<ScenarioCase>
{
};

// One owner and one history serve every step of a case, so each expectation depends on all steps
// before it.
TEST_P(HistoryScenarioTest, LeavesTextAndSelectionAfterEachStep)
{
    const auto &c = GetParam();
    MemoryEditOwner owner(c.text, c.selection);
    CEditExHistory history;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        // Labels failures with the step index, since all steps of a case run inside one test.
        SCOPED_TRACE("step " + std::to_string(i));
        const Step &step = c.steps[i];
        // Scroll requests are only ever appended, so comparing the count before and after tells
        // whether this step scrolled.
        const std::size_t scrollsBefore = owner.scrolls.size();
        switch (step.action) {
        case Action::Type:
            test::TypeText(owner, history, step.arg);
            break;
        case Action::Backspace:
        case Action::Delete:
            test::PressBackspaceOrDelete(owner, history, step.action == Action::Backspace);
            break;
        // Moves the owner's selection without touching the history, as a mouse or arrow key would.
        case Action::Select:
            owner.SetSelection(step.range.start, step.range.end);
            break;
        // Selects the range, adds a delete-selection command and executes it, the way the word and
        // line deletions work.
        case Action::DeleteRange:
            test::DeleteRange(owner, history, step.range, step.placement);
            break;
        case Action::SetText:
            test::SetTextFromOutside(owner, history, step.arg);
            break;
        case Action::Undo:
            EXPECT_EQ(history.Undo(), step.done);
            break;
        case Action::Redo:
            EXPECT_EQ(history.Redo(), step.done);
            break;
        }
        EXPECT_EQ(owner.text, step.text);
        EXPECT_EQ(owner.selection, step.selection);
        EXPECT_EQ(history.CanUndo(), step.canUndo);
        EXPECT_EQ(history.CanRedo(), step.canRedo);
        // Only a command's Execute or Undo scrolls: a step that only records a command leaves the
        // text change to the helper, and an Undo or Redo that found nothing returns false and runs
        // nothing.
        const bool commandRan = step.action == Action::DeleteRange
                || ((step.action == Action::Undo || step.action == Action::Redo) && step.done);
        if (commandRan) {
            // Every undo and execute ends with the caret brought into view.
            ASSERT_GT(owner.scrolls.size(), scrollsBefore);
            // The owner stores the selection at each scroll, so this proves the scroll came after
            // the caret was placed.
            EXPECT_EQ(owner.scrolls.back(), step.selection);
        } else {
            EXPECT_EQ(owner.scrolls.size(), scrollsBefore);
        }
    }
}

// In NewEditAfterUndoEmptiesRedo, undoing b and then typing c drops b from the redo side, so Redo
// returns false and "ac" stays. In BackwardRangeCaretAtEnd, deleting 0..5 of "hello world" leaves
// " world" with the caret at 0, and the undo puts it at 5, the end of the restored range; with
// kAtStart the undo puts it at 0. The SetText cases show that undo and redo select the whole text
// swapped in, and that setting the same text is still an entry.
INSTANTIATE_TEST_SUITE_P(
        Cases, HistoryScenarioTest,
        testing::Values(
                ScenarioCase{"TypingAbcTakesThreeUndos",
                             u"",
                             {0, 0},
                             {Type(u"a", u"a", {1, 1}), Type(u"b", u"ab", {2, 2}),
                              Type(u"c", u"abc", {3, 3}), UndoStep(u"ab", {2, 2}, true, true),
                              UndoStep(u"a", {1, 1}, true, true),
                              UndoStep(u"", {0, 0}, false, true),
                              UndoStep(u"", {0, 0}, false, true, false)}},
                ScenarioCase{"NewEditAfterUndoEmptiesRedo",
                             u"",
                             {0, 0},
                             {Type(u"a", u"a", {1, 1}), Type(u"b", u"ab", {2, 2}),
                              UndoStep(u"a", {1, 1}, true, true), Type(u"c", u"ac", {2, 2}),
                              RedoStep(u"ac", {2, 2}, true, false, false),
                              UndoStep(u"a", {1, 1}, true, true),
                              UndoStep(u"", {0, 0}, false, true)}},
                ScenarioCase{"RedoAfterTwoUndosKeepsOrder",
                             u"",
                             {0, 0},
                             {Type(u"a", u"a", {1, 1}), Type(u"b", u"ab", {2, 2}),
                              Type(u"c", u"abc", {3, 3}), UndoStep(u"ab", {2, 2}, true, true),
                              UndoStep(u"a", {1, 1}, true, true),
                              RedoStep(u"ab", {2, 2}, true, true),
                              RedoStep(u"abc", {3, 3}, true, false),
                              RedoStep(u"abc", {3, 3}, true, false, false)}},
                ScenarioCase{"BackspaceInAbcd",
                             u"abcd",
                             {3, 3},
                             {Press(Action::Backspace, u"abd", {2, 2}),
                              UndoStep(u"abcd", {3, 3}, false, true),
                              RedoStep(u"abd", {2, 2}, true, false)}},
                ScenarioCase{"DeleteInAbcd",
                             u"abcd",
                             {1, 1},
                             {Press(Action::Delete, u"acd", {1, 1}),
                              UndoStep(u"abcd", {1, 1}, false, true),
                              RedoStep(u"acd", {1, 1}, true, false)}},
                ScenarioCase{"BackspaceAtStartAndDeleteAtEndRecordNothing",
                             u"ab",
                             {0, 0},
                             {{Action::Backspace, u"", {}, kRestored, u"ab", {0, 0}, false, false},
                              {Action::Select, u"", {2, 2}, kRestored, u"ab", {2, 2}, false, false},
                              {Action::Delete, u"", {}, kRestored, u"ab", {2, 2}, false, false}}},
                ScenarioCase{"BackspaceOverSelectionSelectsItAgainOnUndo",
                             u"abcdef",
                             {1, 4},
                             {Press(Action::Backspace, u"aef", {1, 1}),
                              UndoStep(u"abcdef", {1, 4}, false, true),
                              RedoStep(u"aef", {1, 1}, true, false)}},
                ScenarioCase{"TypingOverWorld",
                             u"hello world",
                             {6, 11},
                             {Type(u"X", u"hello X", {7, 7}),
                              UndoStep(u"hello world", {6, 11}, false, true),
                              RedoStep(u"hello X", {7, 7}, true, false)}},
                ScenarioCase{
                        "BackwardRangeCaretAtEnd",
                        u"hello world",
                        {11, 11},
                        {{Action::DeleteRange, u"", {0, 5}, kAtEnd, u" world", {0, 0}, true, false},
                         UndoStep(u"hello world", {5, 5}, false, true),
                         RedoStep(u" world", {0, 0}, true, false)}},
                ScenarioCase{
                        "ForwardRangeCaretAtStart",
                        u"foo bar",
                        {0, 0},
                        {{Action::DeleteRange, u"", {0, 4}, kAtStart, u"bar", {0, 0}, true, false},
                         UndoStep(u"foo bar", {0, 0}, false, true),
                         RedoStep(u"bar", {0, 0}, true, false)}},
                ScenarioCase{"SetTextSwapsBothWays",
                             u"old",
                             {1, 1},
                             {{Action::SetText, u"new", {}, kRestored, u"new", {3, 3}, true, false},
                              UndoStep(u"old", {0, 3}, false, true),
                              RedoStep(u"new", {0, 3}, true, false),
                              UndoStep(u"old", {0, 3}, false, true)}},
                ScenarioCase{
                        "SetTextToTheSameTextIsAnEntry",
                        u"same",
                        {0, 0},
                        {{Action::SetText, u"same", {}, kRestored, u"same", {4, 4}, true, false},
                         UndoStep(u"same", {0, 4}, false, true)}},
                ScenarioCase{"UndoAndRedoOnEmptyHistory",
                             u"text",
                             {2, 2},
                             {UndoStep(u"text", {2, 2}, false, false, false),
                              RedoStep(u"text", {2, 2}, false, false, false)}}),
        [](const auto &testInfo) { return std::string(testInfo.param.name); });

// A placement matching none of the three still lets Execute delete the selection 1..3, but Undo
// only writes the text back and neither places the caret nor scrolls.
TEST(DeleteSelectionCommandTest, UnknownPlacementRestoresTextButLeavesSelectionAlone)
{
    MemoryEditOwner owner(u"abcdef", {1, 3});
    CDeleteSelectionCommand command(owner, static_cast<Placement>(7));
    command.Execute();
    ASSERT_EQ(owner.text, u"adef");
    // Moving the caret elsewhere first shows that the expected {6, 6} comes from the write back,
    // not from any selection the command kept.
    owner.selection = {4, 4};
    const std::size_t scrolls = owner.scrolls.size();
    command.Undo();
    EXPECT_EQ(owner.text, u"abcdef");
    // The owner's own caret after the write back (the end of the text), nothing set on top.
    EXPECT_EQ(owner.selection, (EditSelection{6, 6}));
    EXPECT_EQ(owner.scrolls.size(), scrolls);
}

// Built with the old text while the owner already holds the new one, so Undo comes first; each
// direction writes the other text and selects all three of its units.
TEST(SetTextCommandTest, ForAChangeAlreadyMadeSwapsWithTheTextGiven)
{
    MemoryEditOwner owner(u"new", {3, 3});
    CSetTextCommand command(owner, u"old");
    command.Undo();
    EXPECT_EQ(owner.text, u"old");
    EXPECT_EQ(owner.selection, (EditSelection{0, 3}));
    command.Execute();
    EXPECT_EQ(owner.text, u"new");
    EXPECT_EQ(owner.selection, (EditSelection{0, 3}));
}

struct RefusedDeletionCase
{
    std::string_view name;
    std::u16string text;
    EditSelection caret;
    bool isBackspace;

    friend void PrintTo(const RefusedDeletionCase &c, std::ostream *os) { *os << c.name; }
};

class RefusedDeletionTest : public testing::TestWithParam<RefusedDeletionCase>
{
};

// The throw may come from building the command or from AddCommand; either way nothing is added and
// the text is untouched.
TEST_P(RefusedDeletionTest, ThrowsInvalidArgumentAndAddsNothing)
{
    const auto &c = GetParam();
    MemoryEditOwner owner(c.text, c.caret);
    CEditExHistory history;
    EXPECT_THROW(
            history.AddCommand(std::make_unique<CDeleteCharacterCommand>(owner, c.isBackspace)),
            std::invalid_argument);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(owner.text, c.text);
}

// A caret outside the text, at 5 in a three-unit text or at -1, is refused rather than clamped,
// like a caret with nothing on the chosen side.
INSTANTIATE_TEST_SUITE_P(
        Cases, RefusedDeletionTest,
        testing::Values(RefusedDeletionCase{"BackspaceAtStart", u"abc", {0, 0}, true},
                        RefusedDeletionCase{"DeleteAtEnd", u"abc", {3, 3}, false},
                        RefusedDeletionCase{"BackspaceInEmptyText", u"", {0, 0}, true},
                        RefusedDeletionCase{"DeleteInEmptyText", u"", {0, 0}, false},
                        RefusedDeletionCase{"BackspaceBeyondEnd", u"abc", {5, 5}, true},
                        RefusedDeletionCase{"DeleteBeforeStart", u"abc", {-1, -1}, false}),
        [](const auto &testInfo) { return std::string(testInfo.param.name); });

// A command that logs what happens to it and fails on cue.
class ScriptedCommand final : public CEditExCommand
{
public:
    // deleted is held by reference and must outlive the command; the fixture's vector outlives
    // every history declared in a test body.
    ScriptedCommand(CEditExOwner &owner, int id, std::vector<int> &deleted)
        : CEditExCommand(owner), m_Id(id), m_Deleted(deleted)
    {
    }
    // Logs the id on destruction, so tests can read when and in what order the history deleted its
    // entries.
    ~ScriptedCommand() override { m_Deleted.push_back(m_Id); }

    // Throws before counting, so a failed Undo leaves undos unchanged.
    void Undo() override
    {
        if (failUndo)
            throw std::bad_alloc();
        ++undos;
    }
    // Likewise a failed Execute leaves executes unchanged.
    void Execute() override
    {
        if (failExecute)
            throw std::bad_alloc();
        ++executes;
    }

    // Set by a test to make the next calls throw, and cleared again to retry.
    bool failUndo = false;
    bool failExecute = false;
    int undos = 0;
    int executes = 0;

private:
    int m_Id;
    std::vector<int> &m_Deleted;
};

class HistoryOwnershipTest : public testing::Test
{
protected:
    // Keeps a reference before handing ownership to the history; it stays valid only while the
    // history still holds the entry.
    ScriptedCommand &Add(CEditExHistory &history, int id)
    {
        auto command = std::make_unique<ScriptedCommand>(owner, id, deleted);
        ScriptedCommand &added = *command;
        history.AddCommand(std::move(command));
        return added;
    }

    MemoryEditOwner owner;
    std::vector<int> deleted;
};

// The history only records: the caller must already have made the change or execute the command
// itself, as the DeleteRange helper does.
TEST_F(HistoryOwnershipTest, AddingNeverExecutes)
{
    CEditExHistory history;
    ScriptedCommand &command = Add(history, 1);
    EXPECT_EQ(command.executes, 0);
    EXPECT_EQ(command.undos, 0);
}

TEST_F(HistoryOwnershipTest, RefusesANullCommand)
{
    CEditExHistory history;
    EXPECT_THROW(history.AddCommand(nullptr), std::invalid_argument);
    EXPECT_FALSE(history.CanUndo());
}

// Five entries and three undos leave 1 and 2 on the undo side and 3, 4 and 5 on the redo side with
// 3 newest; the expected order is the undo side newest first, then the redo side newest first.
TEST_F(HistoryOwnershipTest, DestroyingDeletesEveryEntryOnceUndoSideFirstNewestFirst)
{
    {
        CEditExHistory history;
        for (int id = 1; id <= 5; ++id)
            Add(history, id);
        ASSERT_TRUE(history.Undo()); // 5
        ASSERT_TRUE(history.Undo()); // 4
        ASSERT_TRUE(history.Undo()); // 3, now the newest on the redo side
        // Undo moves entries between the sides without deleting any.
        EXPECT_TRUE(deleted.empty());
    }
    EXPECT_EQ(deleted, (std::vector<int>{2, 1, 3, 4, 5}));
}

// After two undos the redo side holds 2, the newest, and 3; adding 4 deletes both in that order
// and leaves 1 and 4 to undo.
TEST_F(HistoryOwnershipTest, NewEntryDeletesTheRedoSideNewestFirst)
{
    CEditExHistory history;
    for (int id = 1; id <= 3; ++id)
        Add(history, id);
    ASSERT_TRUE(history.Undo());
    ASSERT_TRUE(history.Undo());
    Add(history, 4);
    EXPECT_EQ(deleted, (std::vector<int>{2, 3}));
    EXPECT_FALSE(history.CanRedo());
    ASSERT_TRUE(history.Undo()); // 4 is undone, 1 is still there
    ASSERT_TRUE(history.Undo());
    EXPECT_FALSE(history.Undo());
}

// Four entries and two undos leave 1 and 2 to undo and 3 and 4 to redo; each clear deletes only
// its own side, newest first.
TEST_F(HistoryOwnershipTest, ClearUndoAndClearRedoDeleteOnlyTheirSide)
{
    CEditExHistory history;
    for (int id = 1; id <= 4; ++id)
        Add(history, id);
    ASSERT_TRUE(history.Undo());
    ASSERT_TRUE(history.Undo());
    history.ClearUndo();
    EXPECT_EQ(deleted, (std::vector<int>{2, 1}));
    EXPECT_FALSE(history.CanUndo());
    EXPECT_TRUE(history.CanRedo());
    history.ClearRedo();
    EXPECT_EQ(deleted, (std::vector<int>{2, 1, 3, 4}));
    EXPECT_FALSE(history.CanRedo());
}

TEST_F(HistoryOwnershipTest, CommandThatThrowsStaysOnItsStack)
{
    CEditExHistory history;
    ScriptedCommand &first = Add(history, 1);
    ScriptedCommand &second = Add(history, 2);

    // A command whose Undo throws stays the newest on the undo side: nothing reaches the redo
    // side, and a retry undoes that same command.
    second.failUndo = true;
    EXPECT_THROW(history.Undo(), std::bad_alloc);
    EXPECT_FALSE(history.CanRedo());
    second.failUndo = false;
    ASSERT_TRUE(history.Undo()); // the same command is still the newest
    EXPECT_EQ(second.undos, 1);
    EXPECT_EQ(first.undos, 0);

    ASSERT_TRUE(history.Undo());
    // With both undone, first is the newest on the redo side; a throwing Execute leaves it there
    // and the undo side empty, and the retries then redo first and second in turn.
    first.failExecute = true;
    EXPECT_THROW(history.Redo(), std::bad_alloc);
    EXPECT_FALSE(history.CanUndo());
    first.failExecute = false;
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(first.executes, 1);
    ASSERT_TRUE(history.Redo()); // the other entry was not lost
    EXPECT_EQ(second.executes, 1);
    EXPECT_FALSE(history.CanRedo());
    // No failure deleted a command.
    EXPECT_TRUE(deleted.empty());
}

} // namespace
} // namespace vk
