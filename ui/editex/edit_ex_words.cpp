// Word and line deletions of CEditEx: the field selects the range itself, then records and
// executes its deletion. None of them reaches into the protected prefix.
#include <algorithm>

#include "ui/editex/edit_ex.h"

namespace vk {

// Sorts a code unit into 0 for whitespace, 1 for punctuation or symbols and 2 otherwise; word
// moves stop where the class changes. ASCII goes by ranges, so '_' and '$' count as punctuation.
int CEditEx::CharacterClass(char16_t c)
{
    if (c < 0x80) {
        if (c == u' ' || (c >= u'\t' && c <= u'\r'))
            return 0;
        const bool punctuation = (c >= u'!' && c <= u'/') || (c >= u':' && c <= u'@')
                || (c >= u'[' && c <= u'`') || (c >= u'{' && c <= u'~');
        return punctuation ? 1 : 2;
    }
    const QChar character(c);
    if (character.isSpace())
        return 0;
    return character.isPunct() || character.isSymbol() ? 1 : 2;
}

// Selects from the start of the word before start up to end, skipping whitespace left of start and
// then the run of the class found there. In "foo bar  " with start 9, i passes the spaces to 6 and
// runs back to 4, giving [4, 9). Needs start >= 1.
void CEditEx::SelectWordLeft(std::int32_t start, std::int32_t end)
{
    const std::u16string current = GetWindowText();
    const auto classAt = [&](std::int32_t i) {
        return CharacterClass(current[static_cast<std::size_t>(i)]);
    };
    std::int32_t i = start - 1;
    while (i > 0 && classAt(i) == 0)
        --i;
    const int run = classAt(i);
    while (i > 0 && classAt(i - 1) == run)
        --i;
    SetSelection(i, end);
}

// Widens the selection to the end of the run of the class at from plus the whitespace after it. In
// "foo bar", from 0 gives [anchor, 4). Needs from < length.
void CEditEx::SelectWordRight(std::int32_t anchor, std::int32_t from)
{
    const std::u16string current = GetWindowText();
    const auto length = static_cast<std::int32_t>(current.size());
    const auto classAt = [&](std::int32_t i) {
        return CharacterClass(current[static_cast<std::size_t>(i)]);
    };
    const int run = classAt(from);
    std::int32_t i = from + 1;
    while (i < length && classAt(i) == run)
        ++i;
    while (i < length && classAt(i) == 0)
        ++i;
    SetSelection(anchor, i);
}

void CEditEx::DeleteToStart()
{
    const EditSelection selection = GetSelection();
    // m_ProtectedEnd is the last protected index, or -1 without a prefix.
    const std::int32_t start = std::max(m_ProtectedEnd + 1, 0);
    if (selection.end <= start)
        return;
    SetSelection(start, selection.end);
    ScrollCaret();
    DeleteSelection(CDeleteSelectionCommand::CaretAtEnd);
}

void CEditEx::DeleteToEnd()
{
    const EditSelection selection = GetSelection();
    const auto length = static_cast<std::int32_t>(text().size());
    if (selection.start == length)
        return;
    SetSelection(selection.start, length);
    ScrollCaret();
    DeleteSelection(CDeleteSelectionCommand::CaretAtStart);
}

void CEditEx::DeletePreviousWord()
{
    const EditSelection selection = GetSelection();
    if (selection.start <= 0)
        return;
    SelectWordLeft(selection.start, selection.end);
    const EditSelection word = GetSelection();
    // The word may run on into the prefix when the prefix ends in the same class of character.
    const std::int32_t start = std::max(word.start, m_ProtectedEnd + 1);
    // In "abc_-" with m_ProtectedEnd 3, caret 5 selects "_-" from 3, which is clamped to 4. Caret
    // 4 clamps to the empty [4, 4) and returns here.
    if (start >= word.end)
        return;
    SetSelection(start, word.end);
    DeleteSelection(CDeleteSelectionCommand::CaretAtEnd);
}

void CEditEx::DeleteNextWord()
{
    const EditSelection selection = GetSelection();
    if (selection.end >= static_cast<std::int32_t>(text().size()))
        return;
    // The selection start stays the anchor, so a selection is deleted together with the word after
    // it.
    SelectWordRight(selection.start, selection.end);
    DeleteSelection(CDeleteSelectionCommand::CaretAtStart);
}

} // namespace vk
