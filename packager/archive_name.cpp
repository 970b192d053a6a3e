#include "packager/archive_name.h"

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

// Device names Windows reserves in every folder, whatever the extension.
bool IsReservedOnWindows(std::string_view name)
{
    static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
    std::string upper;
    for (char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::string_view reserved : kPlain)
        if (upper == reserved)
            return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT"))
            && upper[3] >= '1' && upper[3] <= '9';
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
