// vkpack's arguments, parsed into what each command needs. GNU conventions: long options with
// "--opt value" or "--opt=value", short ones that group ("-tq"), options and operands in any
// order, "--" ends the options. Every option is given at most once, except --exclude.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vk::cli {

enum class Command { Build, Inspect, List, Verify, Help, Version };

struct Arguments
{
    Command command = Command::Help;
    std::optional<Command> helpTopic; // Help: the command asked about; none for the overview

    // build (source also for verify)
    std::string source;
    std::string output;
    std::string name;
    std::optional<std::string> password;
    std::optional<std::string> passwordFile; // "-": standard input
    bool token = false;
    std::optional<std::string> expires;
    bool quiet = false;
    bool verbose = false;
    bool dryRun = false;
    bool noReuse = false; // compress every file afresh, taking nothing from the older package
    std::vector<std::string> excludes; // build and verify
    unsigned threads = 0; // worker threads for the build; 0: one per core

    // inspect, list, verify
    std::string package;
    bool json = false;
};

// Parses argv[1..]. On a usage error returns nullopt and sets `error` to one line naming the
// option at fault ("--name: given twice; give it once").
[[nodiscard]] std::optional<Arguments> ParseArguments(const std::vector<std::string> &args,
                                                      std::string &error);

// The help text: the overview without a topic, else the command's own page.
[[nodiscard]] const char *HelpText(std::optional<Command> topic);

} // namespace vk::cli
