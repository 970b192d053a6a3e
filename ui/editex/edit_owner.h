// The text-and-selection surface that edit commands work on. The edit control implements the five
// primitive operations; the four composite ones are built on them here so that every owner clamps
// and writes back the same way.
//
// Text is UTF-16, one code unit per position, so that positions match the widget's cursor positions
// one to one. Positions are 0 before the first unit.
#pragma once

#include <cstdint>
#include <string>

namespace vk {

// A selection [start, end) with start <= end; start == end is a caret without selection.
struct EditSelection
{
    std::int32_t start = 0;
    std::int32_t end = 0;

    friend bool operator==(const EditSelection &, const EditSelection &) = default;
};

class CEditExOwner
{
public:
    virtual ~CEditExOwner() = default;

    // The whole current text.
    [[nodiscard]] virtual std::u16string GetWindowText() const = 0;
    // Replaces the whole text. Never recorded as an edit: commands change the text only this way.
    virtual void SetTextSilently(const std::u16string &text) = 0;
    [[nodiscard]] virtual EditSelection GetSelection() const = 0;
    // Selects [start, end); (0, -1) selects the whole text, (p, p) places the caret at p.
    virtual void SetSelection(std::int32_t start, std::int32_t end) = 0;
    // Brings the caret into view.
    virtual void ScrollCaret() = 0;

    // Removes count units at index. index < 0 counts as 0, count < 0 as 0, and count is cut to the
    // end of the text. The text is written back with SetTextSilently even when nothing was removed.
    void RemoveText(std::int32_t index, std::int32_t count);
    // Inserts text at index clamped to 0 ... length (beyond the end appends), then writes back.
    void InsertText(const std::u16string &text, std::int32_t index);
    void InsertCharacter(char16_t character, std::int32_t index);
    // The units from the selection start up to its end, both clamped to the text.
    [[nodiscard]] std::u16string GetSelectedText() const;

protected:
    CEditExOwner() = default;
    CEditExOwner(const CEditExOwner &) = default;
    CEditExOwner &operator=(const CEditExOwner &) = default;
};

} // namespace vk
