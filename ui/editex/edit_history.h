// The undo and redo stacks of one edit control. Every recorded edit is its own entry: nothing is
// merged and nothing is dropped until the history is destroyed or a new edit discards the redo
// side.
#pragma once

#include <memory>
#include <vector>

#include "ui/editex/edit_command.h"

namespace vk {

class CEditExHistory
{
public:
    CEditExHistory() = default;
    // Deletes the undo entries, then the redo entries, each newest first.
    ~CEditExHistory();
    CEditExHistory(const CEditExHistory &) = delete;
    CEditExHistory &operator=(const CEditExHistory &) = delete;

    // Takes an edit already made (or about to be made by the caller); does not execute it.
    // Everything that could have been redone is deleted. Throws std::invalid_argument on a null
    // command.
    void AddCommand(std::unique_ptr<CEditExCommand> command);
    // Undoes the newest entry and moves it to the redo stack. False when there is nothing to undo.
    // If the command throws, the exception propagates and the command stays on the undo stack.
    bool Undo();
    // Executes the most recently undone entry again and moves it back. False when there is nothing
    // to redo. If the command throws, it stays on the redo stack.
    bool Redo();
    [[nodiscard]] bool CanUndo() const { return !m_UndoStack.empty(); }
    [[nodiscard]] bool CanRedo() const { return !m_RedoStack.empty(); }
    void ClearUndo();
    void ClearRedo();

private:
    using Stack = std::vector<std::unique_ptr<CEditExCommand>>;

    static void Clear(Stack &stack);
    // Runs step on the top of from, then moves the command to to; nothing moves if step throws.
    template <typename Step>
    static void Move(Stack &from, Stack &to, Step step);

    Stack m_UndoStack;
    Stack m_RedoStack;
};

} // namespace vk
