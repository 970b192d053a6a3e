/*
 * Records one character that Backspace or Delete removes: the constructor keeps it and its index
 * from the caret and the owner's text, Execute removes it, Undo puts it back.
 */
#include "ui/editex/delete_character_command.h"

#include <stdexcept>
#include <string>

namespace vk {

namespace {

std::int32_t PositionOfDeletedCharacter(const CEditExOwner &owner, bool isBackspace)
{
    const std::int32_t caret = owner.GetSelection().end;
    // Without a selection, end is the caret: with the caret at 3, Backspace takes the character at
    // 2 and Delete the one at 3.
    const std::int32_t position = isBackspace ? caret - 1 : caret;
    // The end of the text holds no character: a Delete there would have nothing to put back.
    if (position < 0 || position >= static_cast<std::int32_t>(owner.GetWindowText().size()))
        throw std::invalid_argument("no character to delete at this position");
    return position;
}

} // namespace

CDeleteCharacterCommand::CDeleteCharacterCommand(CEditExOwner &owner, bool isBackspace)
    : CEditExCommand(owner),
      m_Character(0),
      m_Position(PositionOfDeletedCharacter(owner, isBackspace)),
      m_IsBackspace(isBackspace)
{
    m_Character = owner.GetWindowText()[static_cast<std::size_t>(m_Position)];
}

void CDeleteCharacterCommand::Undo()
{
    m_Owner->InsertCharacter(m_Character, m_Position);
    // Backspace from index 2 restores the caret to 3, behind the character; Delete leaves it at 2.
    const std::int32_t caret = m_IsBackspace ? m_Position + 1 : m_Position;
    m_Owner->SetSelection(caret, caret);
    m_Owner->ScrollCaret();
}

void CDeleteCharacterCommand::Execute()
{
    m_Owner->RemoveText(m_Position, 1);
    m_Owner->SetSelection(m_Position, m_Position);
    m_Owner->ScrollCaret();
}

} // namespace vk
