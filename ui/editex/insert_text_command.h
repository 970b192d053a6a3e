// An insertion of a text at the caret, recorded before the text is inserted.
#pragma once

#include <cstdint>
#include <string>

#include "ui/editex/edit_command.h"

namespace vk {

class CInsertTextCommand final : public CEditExCommand
{
public:
    // Captures the insertion point: the current selection start.
    CInsertTextCommand(CEditExOwner &owner, std::u16string text);

    // Removes the text again; caret at the insertion point.
    void Undo() override;
    // Inserts the text; caret after it.
    void Execute() override;

private:
    std::u16string m_Text;
    std::int32_t m_Position;
};

} // namespace vk
