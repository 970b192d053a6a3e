// A change of the whole text made from outside the control. Undo and redo are the same swap of the
// shown text with the stored one.
#pragma once

#include <string>

#include "ui/editex/edit_command.h"

namespace vk {

class CSetTextCommand final : public CEditExCommand
{
public:
    // Captures the text before the change: build it before the new text is set.
    explicit CSetTextCommand(CEditExOwner &owner);
    // For a change already made: textBefore is the text it replaced.
    CSetTextCommand(CEditExOwner &owner, std::u16string textBefore);

    void Undo() override { Swap(); }
    void Execute() override { Swap(); }

private:
    // Shows the stored text with everything selected and keeps the text it replaced.
    void Swap();

    std::u16string m_Text;
};

} // namespace vk
