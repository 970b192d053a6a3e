#include "zip/archive_stored_suffix.h"

#include <array>

namespace vk {
namespace {

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

bool IsStoredSuffix(std::string_view name) noexcept
{
    static constexpr std::array<std::string_view, 8> kStored = {".z",   ".zip", ".zoo", ".arc",
                                                                ".lzh", ".arj", ".gz",  ".tgz"};
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view suffix = name.substr(dot);
    for (std::string_view s : kStored)
        if (EqualIgnoringAsciiCase(suffix, s))
            return true;
    return false;
}

} // namespace vk
