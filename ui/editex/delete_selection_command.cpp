/*
 * Records a range deletion with its text, both read from the owner's selection at construction, so
 * Execute removes the range and Undo inserts the text at its start again.
 */
#include "ui/editex/delete_selection_command.h"

namespace vk {

CDeleteSelectionCommand::CDeleteSelectionCommand(CEditExOwner &owner, CaretPlacement caretAfterUndo)
    : CEditExCommand(owner),
      m_Start(0),
      m_End(0),
      m_Text(owner.GetSelectedText()),
      m_CaretAfterUndo(caretAfterUndo)
{
    const EditSelection selection = owner.GetSelection();
    m_Start = selection.start;
    m_End = selection.end;
}

void CDeleteSelectionCommand::Undo()
{
    m_Owner->InsertText(m_Text, m_Start);
    switch (m_CaretAfterUndo) {
    case CaretAtStart:
        m_Owner->SetSelection(m_Start, m_Start);
        break;
    case CaretAtEnd:
        m_Owner->SetSelection(m_End, m_End);
        break;
    // Deleting 2..5 and undoing reinserts those three characters at 2 and selects 2..5 again.
    case SelectRestored:
        m_Owner->SetSelection(m_Start, m_End);
        break;
    default:
        return;
    }
    m_Owner->ScrollCaret();
}

void CDeleteSelectionCommand::Execute()
{
    m_Owner->RemoveText(m_Start, m_End - m_Start);
    m_Owner->SetSelection(m_Start, m_Start);
    m_Owner->ScrollCaret();
}

} // namespace vk
