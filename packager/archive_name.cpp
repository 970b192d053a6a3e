#include "packager/archive_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace vk {
namespace {

// Longest file name most Linux file systems take, less the ".vkpf" that follows the name.
constexpr std::size_t kMaxNameBytes = 255 - 5;

std::string Describe(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", u);
        return std::string("the control character ") + code;
    }
    return std::string("\"") + c + "\"";
}

// Device names Windows reserves in every folder: CON, PRN, AUX, NUL, COM0-COM9 and LPT0-LPT9,
// also with the superscript digits 1, 2 and 3, in any case. Windows reads only what comes before
// the first '.', less trailing spaces, so "con.txt", "nul.tar.gz" and "COM1 .x" are the devices.
bool IsReservedOnWindows(std::string_view name)
{
    std::string_view base = name.substr(0, name.find('.'));
    while (base.ends_with(' '))
        base.remove_suffix(1);
    std::string upper;
    for (char c : base)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
    for (std::string_view reserved : kPlain)
        if (upper == reserved)
            return true;
    if (!upper.starts_with("COM") && !upper.starts_with("LPT"))
        return false;
    const std::string_view number = std::string_view(upper).substr(3);
    static constexpr std::array<std::string_view, 3> kSuperscripts = {"\xC2\xB9", "\xC2\xB2",
                                                                      "\xC2\xB3"};
    if (number.size() == 1)
        return number[0] >= '0' && number[0] <= '9';
    return std::find(kSuperscripts.begin(), kSuperscripts.end(), number) != kSuperscripts.end();
}

} // namespace

std::optional<std::string> ArchiveNameProblem(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    if (name == "." || name == "..")
        return "The archive name cannot be \"" + std::string(name) + "\".";
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        static constexpr std::string_view kForbidden = "/\\:*?\"<>|";
        if (u < 0x20 || u == 0x7F || kForbidden.find(c) != std::string_view::npos)
            return "The archive name cannot contain " + Describe(c)
                    + ": a file name may not hold / \\ : * ? \" < > | or control characters.";
    }
    if (IsReservedOnWindows(name))
        return "The archive name \"" + std::string(name)
                + "\" is a device name on Windows, where the package is viewed.";
    if (name.size() > kMaxNameBytes)
        return "The archive name is " + std::to_string(name.size()) + " bytes long; at most "
                + std::to_string(kMaxNameBytes) + " fit in a file name.";
    return std::nullopt;
}

} // namespace vk
