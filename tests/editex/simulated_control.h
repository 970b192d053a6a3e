// Edits made the way the edit control makes them, on an in-memory owner: the command is recorded
// first and the text is then changed as the widget would change it, or, for the word and line
// deletions, the range is selected, recorded and executed by its command.
#pragma once

#include <memory>
#include <string>

#include "tests/editex/memory_edit_owner.h"
#include "ui/editex/delete_character_command.h"
#include "ui/editex/delete_selection_command.h"
#include "ui/editex/edit_history.h"
#include "ui/editex/insert_text_command.h"
#include "ui/editex/replace_selection_command.h"
#include "ui/editex/set_text_command.h"

namespace vk::test {

// What the widget does on its own once the edit has been recorded.
inline void WidgetReplaceSelection(MemoryEditOwner &owner, const std::u16string &text)
{
    const EditSelection s = owner.selection;
    owner.text.replace(static_cast<std::size_t>(s.start), static_cast<std::size_t>(s.end - s.start),
                       text);
    const auto caret = s.start + static_cast<std::int32_t>(text.size());
    owner.selection = {caret, caret};
}

inline void WidgetRemove(MemoryEditOwner &owner, std::int32_t start, std::int32_t end)
{
    owner.text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    owner.selection = {start, start};
}

inline void TypeText(MemoryEditOwner &owner, CEditExHistory &history, const std::u16string &text)
{
    if (owner.selection.start == owner.selection.end)
        history.AddCommand(std::make_unique<CInsertTextCommand>(owner, text));
    else
        history.AddCommand(std::make_unique<CReplaceSelectionCommand>(owner, text));
    WidgetReplaceSelection(owner, text);
}

// Backspace (or Delete) at a caret deletes one character, over a selection the selection; at the
// start (or end) of the text it records and changes nothing.
inline void PressBackspaceOrDelete(MemoryEditOwner &owner, CEditExHistory &history, bool backspace)
{
    const EditSelection s = owner.selection;
    if (s.start != s.end) {
        history.AddCommand(std::make_unique<CDeleteSelectionCommand>(
                owner, CDeleteSelectionCommand::SelectRestored));
        WidgetRemove(owner, s.start, s.end);
    } else if (backspace ? s.start > 0 : s.start < owner.Length()) {
        history.AddCommand(std::make_unique<CDeleteCharacterCommand>(owner, backspace));
        WidgetRemove(owner, backspace ? s.start - 1 : s.start, backspace ? s.start : s.start + 1);
    }
}

inline void DeleteRange(MemoryEditOwner &owner, CEditExHistory &history, EditSelection range,
                        CDeleteSelectionCommand::CaretPlacement placement)
{
    owner.SetSelection(range.start, range.end);
    auto command = std::make_unique<CDeleteSelectionCommand>(owner, placement);
    CDeleteSelectionCommand &added = *command;
    history.AddCommand(std::move(command));
    added.Execute();
}

inline void SetTextFromOutside(MemoryEditOwner &owner, CEditExHistory &history,
                               const std::u16string &text)
{
    history.AddCommand(std::make_unique<CSetTextCommand>(owner));
    owner.text = text;
    owner.selection = {owner.Length(), owner.Length()};
}

} // namespace vk::test
