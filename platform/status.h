// The outcome of one operating-system call: what was attempted, on which path, and the errno it
// failed with. Carried unchanged from the lowest call to the sentence the user reads, so that a
// message names the real cause instead of a guess.
#pragma once

#include <string>

namespace vk::platform {

// What was attempted; it chooses the verb of the sentence ("cannot write ...").
enum class Operation {
    None,
    Open,
    Create,
    Read,
    Write,
    Seek,
    Sync,
    Close,
    Link,
    Rename,
    Remove,
    List,
    Stat,
};

class Status
{
public:
    Status() = default;
    static Status Ok() { return {}; }
    // `error` is an errno value; 0 is replaced by EIO, so that a failure never reads as success.
    static Status Failure(Operation operation, int error, std::string path);

    [[nodiscard]] bool ok() const noexcept { return m_Error == 0; }
    [[nodiscard]] Operation operation() const noexcept { return m_Operation; }
    [[nodiscard]] int error() const noexcept { return m_Error; }
    [[nodiscard]] const std::string &path() const noexcept { return m_Path; }

private:
    Operation m_Operation = Operation::None;
    int m_Error = 0;
    std::string m_Path;
};

// "write" for Operation::Write: the verb that follows "cannot".
[[nodiscard]] const char *OperationVerb(Operation operation) noexcept;

// "permission denied": the errno's text in lower case, to follow a colon in a sentence.
[[nodiscard]] std::string ErrorText(int error);

} // namespace vk::platform
