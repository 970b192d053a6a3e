#include "cli/console.h"

#include <cerrno>
#include <cstdio>

#include "platform/path_status.h"
#include "text/printable_name.h"

namespace vk::cli {

std::string LineSafe(std::string_view text)
{
    std::string out;
    for (std::size_t start = 0;;) {
        const std::size_t slash = text.find('\\', start);
        out += PrintableName(text.substr(start, slash - start));
        if (slash == std::string_view::npos)
            return out;
        out += '\\';
        start = slash + 1;
    }
}

void Complain(std::string_view message)
{
    std::fprintf(stderr, "vkpack: %s\n", LineSafe(message).c_str());
}

int FinishOutput(int status)
{
    // A write error may have happened long before (ferror is sticky); the flush then usually
    // fails again and gives the reason.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (!flushed || std::ferror(stdout)) {
        const int error = errno;
        std::fprintf(stderr, "vkpack: cannot write to standard output%s%s\n", error ? ": " : "",
                     error ? platform::ErrorText(error).c_str() : "");
        status = 1;
    }
    if (std::fflush(stderr) != 0 || std::ferror(stderr))
        status = 1;
    return status;
}

} // namespace vk::cli
