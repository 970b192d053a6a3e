/*
 * Stores one whole text and swaps it with the shown one on every call, so Undo and Redo alternate
 * between the same two texts.
 */
#include "ui/editex/set_text_command.h"

#include <utility>

namespace vk {

CSetTextCommand::CSetTextCommand(CEditExOwner &owner)
    : CEditExCommand(owner), m_Text(owner.GetWindowText())
{
}

CSetTextCommand::CSetTextCommand(CEditExOwner &owner, std::u16string textBefore)
    : CEditExCommand(owner), m_Text(std::move(textBefore))
{
}

void CSetTextCommand::Swap()
{
    // Read first, because SetTextSilently replaces it.
    std::u16string shown = m_Owner->GetWindowText();
    m_Owner->SetTextSilently(m_Text);
    m_Owner->SetSelection(0, -1);
    m_Owner->ScrollCaret();
    m_Text = std::move(shown);
}

} // namespace vk
