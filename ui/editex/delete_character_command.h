// The deletion of one character by Backspace or Delete at a caret, recorded before it happens.
#pragma once

#include <cstdint>

#include "ui/editex/edit_command.h"

namespace vk {

class CDeleteCharacterCommand final : public CEditExCommand
{
public:
    // Captures the character that Backspace (before the caret) or Delete (after it) removes; build
    // it only when there is no selection. Throws std::invalid_argument when no character is there
    // (caret at 0 for Backspace, at the end for Delete).
    CDeleteCharacterCommand(CEditExOwner &owner, bool isBackspace);

    // Puts the character back; the caret returns to where it was before the key.
    void Undo() override;
    // Removes the character; caret at its position.
    void Execute() override;

private:
    char16_t m_Character;
    std::int32_t m_Position;
    bool m_IsBackspace;
};

} // namespace vk
