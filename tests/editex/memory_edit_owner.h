// An edit owner over a plain string, standing in for the edit control in the history's tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/editex/edit_owner.h"

namespace vk::test {

class MemoryEditOwner final : public CEditExOwner
{
public:
    MemoryEditOwner() = default;
    MemoryEditOwner(std::u16string initial, EditSelection initialSelection)
        : text(std::move(initial)), selection(initialSelection)
    {
    }

    std::u16string GetWindowText() const override { return text; }

    void SetTextSilently(const std::u16string &newText) override
    {
        text = newText;
        ++silentWrites;
        // Like the widget: a new text leaves the caret at its end.
        selection = {Length(), Length()};
    }

    EditSelection GetSelection() const override { return selection; }

    void SetSelection(std::int32_t start, std::int32_t end) override
    {
        if (end < 0)
            end = Length();
        start = std::clamp(start, 0, Length());
        end = std::clamp(end, 0, Length());
        selection = {std::min(start, end), std::max(start, end)};
    }

    void ScrollCaret() override { scrolls.push_back(selection); }

    std::int32_t Length() const { return static_cast<std::int32_t>(text.size()); }

    // Left public so that a test can set any state, including one the owner would never reach.
    std::u16string text;
    EditSelection selection;
    int silentWrites = 0;
    // The selection at each scroll request.
    std::vector<EditSelection> scrolls;
};

} // namespace vk::test
