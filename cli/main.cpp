// vkpack: builds and inspects packages from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/build_command.h"
#include "cli/command_line.h"
#include "cli/inspect_command.h"

#ifndef VK_VERSION
#    define VK_VERSION "unknown"
#endif

int main(int argc, char **argv)
{
    using namespace vk::cli;
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto parsed = ParseArguments(args, error);
    if (!parsed) {
        std::fprintf(stderr, "vkpack: %s\n", error.c_str());
        return 2;
    }
    switch (parsed->command) {
    case Command::Help:
        std::fputs(kUsageText, stdout);
        return 0;
    case Command::Version:
        std::printf("vkpack %s\n", VK_VERSION);
        return 0;
    case Command::Inspect:
        return RunInspect(parsed->package);
    case Command::Build:
        return RunBuild(*parsed);
    }
    return 2;
}
