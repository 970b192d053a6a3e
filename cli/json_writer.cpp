#include "cli/json_writer.h"

#include <cinttypes>
#include <cmath>

namespace vk::cli {
namespace {

// Length of the well-formed UTF-8 sequence at the start of `rest`, 0 when there is none.
std::size_t Utf8Length(std::string_view rest)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(rest[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF; // bounds of the second byte: no overlong forms,
                                          // surrogates or code points above U+10FFFF
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (rest.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace

bool JsonWriter::IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8Length(text.substr(i));
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

void JsonWriter::Separate()
{
    if (m_AfterKey) {
        m_AfterKey = false;
        return;
    }
    if (!m_First)
        std::fputc(',', m_Out);
    m_First = false;
}

void JsonWriter::BeginObject()
{
    Separate();
    std::fputc('{', m_Out);
    m_First = true;
}

void JsonWriter::EndObject()
{
    std::fputc('}', m_Out);
    m_First = false;
}

void JsonWriter::BeginArray()
{
    Separate();
    std::fputc('[', m_Out);
    m_First = true;
}

void JsonWriter::EndArray()
{
    std::fputc(']', m_Out);
    m_First = false;
}

void JsonWriter::Key(std::string_view key)
{
    String(key);
    std::fputc(':', m_Out);
    m_AfterKey = true;
}

void JsonWriter::String(std::string_view text)
{
    Separate();
    std::fputc('"', m_Out);
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8Length(text.substr(i));
        if (length == 0) {
            std::fputs("\\ufffd", m_Out);
            ++i;
            continue;
        }
        if (byte == '"' || byte == '\\')
            std::fprintf(m_Out, "\\%c", byte);
        else if (byte < 0x20 || byte == 0x7F)
            std::fprintf(m_Out, "\\u%04x", byte);
        else
            std::fwrite(text.data() + i, 1, length, m_Out);
        i += length;
    }
    std::fputc('"', m_Out);
}

void JsonWriter::Hex(std::string_view bytes)
{
    Separate();
    std::fputc('"', m_Out);
    for (const char c : bytes)
        std::fprintf(m_Out, "%02x", static_cast<unsigned char>(c));
    std::fputc('"', m_Out);
}

void JsonWriter::Number(std::uint64_t value)
{
    Separate();
    std::fprintf(m_Out, "%" PRIu64, value);
}

void JsonWriter::Signed(std::int64_t value)
{
    Separate();
    std::fprintf(m_Out, "%" PRId64, value);
}

void JsonWriter::Double(double value)
{
    if (!std::isfinite(value)) { // JSON has no infinities or NaN
        Null();
        return;
    }
    Separate();
    // 17 significant digits read back as the same double.
    std::fprintf(m_Out, "%.17g", value);
}

void JsonWriter::Bool(bool value)
{
    Separate();
    std::fputs(value ? "true" : "false", m_Out);
}

void JsonWriter::Null()
{
    Separate();
    std::fputs("null", m_Out);
}

} // namespace vk::cli
