#include "cli/password_file.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "packager/content_index.h"
#include "packager/request_validation.h"
#include "platform/path_status.h"
#include "text/printable_name.h"

namespace vk::cli {
namespace {

// The longest line a password file may hold: the password, "\r" and "\n"; one byte more shows
// that the line is longer.
constexpr std::size_t kReadLimit = kMaxViewerPasswordBytes + 3;

} // namespace

bool ReadPasswordFile(const std::string &path, std::string &password, std::string &error)
{
    const bool standardInput = path == "-";
    const std::string shown = standardInput ? "standard input" : PrintableName(path);
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + shown + ": " + platform::ErrorText(errno);
        return false;
    }
    std::string bytes;
    char buffer[kReadLimit];
    int readError = 0;
    // Stops at the first line break: a terminal or a pipe need not be closed first.
    while (bytes.size() < kReadLimit && bytes.find('\n') == std::string::npos) {
        const ssize_t n = ::read(fd, buffer, kReadLimit - bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            readError = errno;
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (!standardInput)
        ::close(fd);
    if (readError != 0) {
        error = "cannot read " + shown + ": " + platform::ErrorText(readError);
        return false;
    }
    const std::size_t lineEnd = bytes.find('\n');
    if (lineEnd == std::string::npos && bytes.size() == kReadLimit) {
        error = "The viewer password in " + shown + " is longer than "
                + std::to_string(kMaxViewerPasswordBytes) + " bytes; a package holds at most "
                + std::to_string(kMaxViewerPasswordBytes) + ".";
        return false;
    }
    password = bytes.substr(0, lineEnd);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (const auto problem = ViewerPasswordProblem(password)) {
        error = *problem;
        return false;
    }
    return true;
}

} // namespace vk::cli
