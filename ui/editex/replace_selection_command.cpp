/*
 * Runs a deletion and an insertion built from the same selection as one command. Execute deletes
 * first and then inserts, and Undo runs them in reverse, so each part sees the text it left
 * behind.
 */
#include "ui/editex/replace_selection_command.h"

#include <utility>

namespace vk {

CReplaceSelectionCommand::CReplaceSelectionCommand(CEditExOwner &owner, std::u16string text)
    : CEditExCommand(owner),
      m_Delete(std::make_unique<CDeleteSelectionCommand>(owner,
                                                         CDeleteSelectionCommand::SelectRestored)),
      m_Insert(std::make_unique<CInsertTextCommand>(owner, std::move(text)))
{
}

CReplaceSelectionCommand::~CReplaceSelectionCommand()
{
    m_Delete.reset();
    m_Insert.reset();
}

void CReplaceSelectionCommand::Undo()
{
    m_Insert->Undo();
    m_Delete->Undo();
}

void CReplaceSelectionCommand::Execute()
{
    m_Delete->Execute();
    m_Insert->Execute();
}

} // namespace vk
