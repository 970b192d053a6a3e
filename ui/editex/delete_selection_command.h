// The deletion of a range: the selection (Backspace, Delete, cut, clear, typing over it) or a range
// the control selected itself for a word or line deletion.
#pragma once

#include <cstdint>
#include <string>

#include "ui/editex/edit_command.h"

namespace vk {

class CDeleteSelectionCommand final : public CEditExCommand
{
public:
    // Where the caret goes when the deletion is undone.
    enum CaretPlacement : std::int32_t {
        CaretAtStart = 0, // forward deletions: the caret stays in front of the restored text
        CaretAtEnd = 1, // backward deletions: the caret stays behind it
        SelectRestored = 2, // deleted selections: the restored text is selected again
    };

    // Captures the current selection and its text.
    CDeleteSelectionCommand(CEditExOwner &owner, CaretPlacement caretAfterUndo);

    // Inserts the removed text again and places the caret by the placement. An unknown placement
    // leaves the selection alone and does not scroll.
    void Undo() override;
    // Removes the range; caret at its start.
    void Execute() override;

private:
    std::int32_t m_Start;
    std::int32_t m_End;
    std::u16string m_Text;
    CaretPlacement m_CaretAfterUndo;
};

} // namespace vk
