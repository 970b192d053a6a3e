#include "text/printable_name.h"

#include <cstdint>

#include "text/utf8_sequence.h"

namespace vk {
namespace {

// Length of the printable character of two to four bytes at `at`, 0 when there is none. The
// C1 controls U+0080..U+009F are well-formed but no less controls than ASCII's (0x9B starts a
// terminal command on some terminals).
std::size_t PrintableSequenceLength(std::string_view bytes, std::size_t at)
{
    const std::size_t length = Utf8SequenceLength(bytes, at);
    const bool c1 = length == 2 && static_cast<std::uint8_t>(bytes[at]) == 0xC2
            && static_cast<std::uint8_t>(bytes[at + 1]) <= 0x9F;
    return c1 ? 0 : length;
}

void AppendEscaped(std::string &out, std::uint8_t byte)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

} // namespace

std::string PrintableName(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (byte == '\\') {
            out += "\\\\";
            ++i;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
            ++i;
        } else if (const std::size_t length =
                           byte >= 0x80 ? PrintableSequenceLength(bytes, i) : 0) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            AppendEscaped(out, byte);
            ++i;
        }
    }
    return out;
}

} // namespace vk
