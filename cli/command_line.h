// vkpack's arguments, parsed into what each command needs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vk::cli {

enum class Command { Build, Inspect, Help, Version };

struct Arguments
{
    Command command = Command::Help;
    // build
    std::string source;
    std::string output;
    std::string name;
    std::optional<std::string> password;
    std::optional<std::string> passwordFile;
    bool token = false;
    std::optional<std::string> expires;
    bool quiet = false;
    // inspect
    std::string package;
};

// Parses argv[1..]. On a usage error returns nullopt and sets `error` to one line.
[[nodiscard]] std::optional<Arguments> ParseArguments(const std::vector<std::string> &args,
                                                      std::string &error);

extern const char *const kUsageText;

} // namespace vk::cli
