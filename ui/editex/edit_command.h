// The base of every recorded edit. A command edits its owner's text only through the owner's
// operations and changes the text only with SetTextSilently, so undoing and redoing is never
// recorded as a new edit.
#pragma once

#include "ui/editex/edit_owner.h"

namespace vk {

class CEditExCommand
{
public:
    virtual ~CEditExCommand() = default;
    CEditExCommand(const CEditExCommand &) = delete;
    CEditExCommand &operator=(const CEditExCommand &) = delete;

    // Reverses the edit. May throw; the history then leaves the command where it was.
    virtual void Undo() = 0;
    // Performs the edit: the first time for edits the control cannot make itself, again on redo.
    virtual void Execute() = 0;

protected:
    // The owner is not owned and must outlive the command.
    explicit CEditExCommand(CEditExOwner &owner) : m_Owner(&owner) { }

    CEditExOwner *m_Owner;
};

} // namespace vk
