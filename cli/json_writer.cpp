/*
 * Writes JSON straight to a FILE as calls arrive, keeping only two flags of state. m_First says
 * whether the current object or array has a value yet, so Separate writes a comma before every
 * later value. m_AfterKey says a key has just been written, so the value after it gets no comma.
 * Begin calls open a container and reset m_First; End calls close it and count it as a value of
 * the enclosing one. Callers must pair Begin and End and put Key before each value in an object,
 * since nothing here checks either.
 */
#include "cli/json_writer.h"

#include <cinttypes>
#include <cmath>

#include "text/utf8_sequence.h"

namespace vk::cli {

bool JsonWriter::IsUtf8(std::string_view text)
{
    // A length of 0 marks a byte that starts no well-formed sequence, which fails the whole text.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

void JsonWriter::Separate()
{
    // The comma for this value came before its key, so only the flag is cleared.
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
    // Clearing m_First makes the next sibling of this closed object get its comma.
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
        const std::size_t length = Utf8SequenceLength(text, i);
        // A bad byte is replaced on its own and the scan resumes at the very next byte, so a valid
        // sequence after it is still kept.
        if (length == 0) {
            std::fputs("\\ufffd", m_Out);
            ++i;
            continue;
        }
        // Only single bytes can be quote, backslash or a control character; multi-byte sequences
        // are copied whole.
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
