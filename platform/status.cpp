/*
 * Builds failed statuses and turns a status's operation and errno into the words of a sentence for
 * the user: OperationVerb supplies the verb that follows "cannot", and ErrorText supplies the
 * system's text for the errno, placed after a colon.
 */
#include "platform/status.h"

#include <cctype>
#include <cerrno>
#include <system_error>

namespace vk::platform {

Status Status::Failure(Operation operation, int error, std::string path)
{
    Status status;
    status.m_Operation = operation;
    status.m_Error = error != 0 ? error : EIO;
    status.m_Path = std::move(path);
    return status;
}

const char *OperationVerb(Operation operation) noexcept
{
    switch (operation) {
    case Operation::None:
        break;
    case Operation::Open:
        return "open";
    case Operation::Create:
        return "create";
    case Operation::Read:
        return "read";
    case Operation::Write:
        return "write";
    case Operation::Seek:
        return "seek in";
    case Operation::Sync:
        return "write to disk";
    case Operation::Close:
        return "close";
    case Operation::Link:
        return "name";
    case Operation::Rename:
        return "rename";
    case Operation::Remove:
        return "remove";
    case Operation::List:
        return "list";
    case Operation::Stat:
        return "read the information of";
    }
    // Operation::None, and any value outside the enumerators, falls through to the generic verb
    // "use".
    return "use";
}

std::string ErrorText(int error)
{
    // generic_category gives the standard errno message, and only its first character is lowered.
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    std::string text = std::generic_category().message(error);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace vk::platform
