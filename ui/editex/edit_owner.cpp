/*
 * Builds the composite text operations on the owner's primitives. Each reads the whole text with
 * GetWindowText, clamps the position or range to it, edits a copy and writes the copy back whole
 * through SetTextSilently.
 */
#include "ui/editex/edit_owner.h"

#include <algorithm>

namespace vk {

namespace {

std::int32_t Length(const std::u16string &text)
{
    return static_cast<std::int32_t>(text.size());
}

} // namespace

void CEditExOwner::RemoveText(std::int32_t index, std::int32_t count)
{
    std::u16string text = GetWindowText();
    const std::int32_t length = Length(text);
    index = std::max(index, 0);
    count = std::max(count, 0);
    // Compared in 64 bits: index + count may not fit in 32.
    if (static_cast<std::int64_t>(index) + count > length)
        count = std::max(length - index, 0);
    // With a length of 5, (3, 10) removes 2 units and (7, 1) removes none, because count becomes
    // max(5 - 7, 0). The count > 0 test also keeps erase from being called with an index past the
    // end.
    if (count > 0)
        text.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    SetTextSilently(text);
}

void CEditExOwner::InsertText(const std::u16string &inserted, std::int32_t index)
{
    std::u16string text = GetWindowText();
    index = std::clamp(index, 0, Length(text));
    text.insert(static_cast<std::size_t>(index), inserted);
    SetTextSilently(text);
}

void CEditExOwner::InsertCharacter(char16_t character, std::int32_t index)
{
    InsertText(std::u16string(1, character), index);
}

std::u16string CEditExOwner::GetSelectedText() const
{
    const std::u16string text = GetWindowText();
    const EditSelection selection = GetSelection();
    const std::int32_t start = std::clamp(selection.start, 0, Length(text));
    // end is clamped no lower than start, so a reversed or out-of-range selection yields an empty
    // string, not a negative length.
    const std::int32_t end = std::clamp(selection.end, start, Length(text));
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

} // namespace vk
