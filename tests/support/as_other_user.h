// Runs a piece of a test as an unprivileged user, for checks that root would pass whatever the
// file modes say (CI runs as root).
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vk::test {

// Runs `body` in a child process, as user and group 65534 when the test runs as root, and returns
// the child's exit status: body's result, 99 when the user could not be changed, 98 when the child
// did not exit normally.
template <typename Body>
int AsOtherUser(Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0
                || ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

} // namespace vk::test
