// vkpack: builds, lists, inspects and verifies packages from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/build_command.h"
#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/inspect_command.h"
#include "cli/list_command.h"
#include "cli/verify_command.h"

#ifndef VK_VERSION
// Used when the build defines no version.
#    define VK_VERSION "unknown"
#endif

namespace {

int Run(const vk::cli::Arguments &arguments)
{
    using vk::cli::Command;
    switch (arguments.command) {
    case Command::Help:
        std::fputs(vk::cli::HelpText(arguments.helpTopic), stdout);
        return 0;
    case Command::Version:
        std::printf("vkpack %s\n", VK_VERSION);
        return 0;
    case Command::Inspect:
        return vk::cli::RunInspect(arguments.package, arguments.json);
    case Command::List:
        return vk::cli::RunList(arguments.package, arguments.json);
    case Command::Verify:
        return vk::cli::RunVerify(arguments.package, arguments.source, arguments.excludes);
    case Command::Build:
        return vk::cli::RunBuild(arguments);
    }
    // Reached only for a Command value outside the listed cases, and reported with the
    // command-line error status.
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Skips argv[0], the program's own name.
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto parsed = vk::cli::ParseArguments(args, error);
    if (!parsed) {
        vk::cli::Complain(error);
        // Status 2 marks a bad command line, apart from 1 for a command that failed; every exit
        // status passes through FinishOutput.
        return vk::cli::FinishOutput(2);
    }
    return vk::cli::FinishOutput(Run(*parsed));
}
