/*
 * Keeps two stacks of owned commands. AddCommand pushes onto the undo stack and empties the redo
 * stack. Undo and Redo run the top command, then move it across. The destructor deletes whatever
 * remains.
 */
#include "ui/editex/edit_history.h"

#include <stdexcept>
#include <utility>

namespace vk {

CEditExHistory::~CEditExHistory()
{
    ClearUndo();
    ClearRedo();
}

void CEditExHistory::AddCommand(std::unique_ptr<CEditExCommand> command)
{
    // A null command is refused before anything changes, so the redo entries survive it.
    if (!command)
        throw std::invalid_argument("no command to add");
    m_UndoStack.push_back(std::move(command));
    ClearRedo();
}

template <typename Step>
void CEditExHistory::Move(Stack &from, Stack &to, Step step)
{
    // Room first: once the command has changed the text, moving it must not fail.
    to.reserve(to.size() + 1);
    step(*from.back());
    to.push_back(std::move(from.back()));
    from.pop_back();
}

bool CEditExHistory::Undo()
{
    if (m_UndoStack.empty())
        return false;
    Move(m_UndoStack, m_RedoStack, [](CEditExCommand &command) { command.Undo(); });
    return true;
}

bool CEditExHistory::Redo()
{
    if (m_RedoStack.empty())
        return false;
    Move(m_RedoStack, m_UndoStack, [](CEditExCommand &command) { command.Execute(); });
    return true;
}

void CEditExHistory::ClearUndo()
{
    Clear(m_UndoStack);
}

void CEditExHistory::ClearRedo()
{
    Clear(m_RedoStack);
}

void CEditExHistory::Clear(Stack &stack)
{
    // Pops one entry at a time, so entries are destroyed newest first.
    while (!stack.empty())
        stack.pop_back();
}

} // namespace vk
