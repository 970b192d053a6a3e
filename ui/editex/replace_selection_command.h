// The replacement of the selection by a typed or pasted text: a deletion of the selection followed
// by an insertion at its start, undone as one step.
#pragma once

#include <memory>
#include <string>

#include "ui/editex/delete_selection_command.h"
#include "ui/editex/insert_text_command.h"

namespace vk {

class CReplaceSelectionCommand final : public CEditExCommand
{
public:
    // Captures the selection, its text and the new text; both parts see the same selection.
    CReplaceSelectionCommand(CEditExOwner &owner, std::u16string text);
    ~CReplaceSelectionCommand() override;

    // Removes the new text and restores the old one, selected again.
    void Undo() override;
    // Replaces the selection; caret after the new text.
    void Execute() override;

private:
    std::unique_ptr<CDeleteSelectionCommand> m_Delete;
    std::unique_ptr<CInsertTextCommand> m_Insert;
};

} // namespace vk
