/*
 * Inserts and removes the text at the position captured on construction. Both directions rely on
 * the text around that position being as the other one left it.
 */
#include "ui/editex/insert_text_command.h"

#include <utility>

namespace vk {

CInsertTextCommand::CInsertTextCommand(CEditExOwner &owner, std::u16string text)
    : CEditExCommand(owner), m_Text(std::move(text)), m_Position(owner.GetSelection().start)
{
}

void CInsertTextCommand::Undo()
{
    m_Owner->RemoveText(m_Position, static_cast<std::int32_t>(m_Text.size()));
    m_Owner->SetSelection(m_Position, m_Position);
    m_Owner->ScrollCaret();
}

void CInsertTextCommand::Execute()
{
    m_Owner->InsertText(m_Text, m_Position);
    // Four units inserted at 2 leave the caret at 6.
    const std::int32_t caret = m_Position + static_cast<std::int32_t>(m_Text.size());
    m_Owner->SetSelection(caret, caret);
    m_Owner->ScrollCaret();
}

} // namespace vk
