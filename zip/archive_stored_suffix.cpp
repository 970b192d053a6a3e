/*
 * Chooses stored entries by suffix: the text from a name's final '.' is matched, ignoring ASCII
 * case only, against a fixed list.
 */
#include "zip/archive_stored_suffix.h"

#include <algorithm>
#include <array>

namespace vk {
namespace {

// ASCII only: a name's other bytes are compared as they are, whatever the code page.
char LowerAscii(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept
{
    // The four-iterator form also compares lengths, so .zipx never equals .zip.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

} // namespace

bool IsStoredSuffix(std::string_view name) noexcept
{
    static constexpr std::array<std::string_view, 8> kStored = {".z",   ".zip", ".zoo", ".arc",
                                                                ".lzh", ".arj", ".gz",  ".tgz"};
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    // The suffix keeps its dot and everything after it, slashes included: a.zip/readme gives
    // .zip/readme, which matches nothing.
    const std::string_view suffix = name.substr(dot);
    for (std::string_view s : kStored)
        if (EqualIgnoringAsciiCase(suffix, s))
            return true;
    return false;
}

} // namespace vk
