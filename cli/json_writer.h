// A small JSON writer for vkpack's listings (RFC 8259), written as it goes: a listing of any
// length needs no more memory than one entry.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace vk::cli {

class JsonWriter
{
public:
    explicit JsonWriter(std::FILE *out) : m_Out(out) { }

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The name of the next value inside an object.
    void Key(std::string_view key);

    // Valid UTF-8 is kept; every byte that is not part of it becomes U+FFFD, so the document
    // stays valid JSON. Callers that must keep such bytes add them as Hex().
    void String(std::string_view text);
    void Hex(std::string_view bytes); // a string of two lower-case hex digits per byte
    void Number(std::uint64_t value);
    void Signed(std::int64_t value);
    void Double(double value);
    void Bool(bool value);
    void Null();

    // True when `text` is well-formed UTF-8 (RFC 3629).
    [[nodiscard]] static bool IsUtf8(std::string_view text);

private:
    void Separate();

    std::FILE *m_Out;
    bool m_First = true; // no value yet in the current object or array
    bool m_AfterKey = false;
};

} // namespace vk::cli
