#include "cli/command_line.h"

namespace vk::cli {

const char *const kUsageText =
        "Usage:\n"
        "  vkpack build --source DIR --output DIR --name NAME\n"
        "               [--password TEXT | --password-file FILE | --token]\n"
        "               [--expires YYYY-MM-DD[THH:MM[:SS]]] [--quiet]\n"
        "  vkpack inspect PACKAGE.vkpf\n"
        "  vkpack --help | --version\n"
        "\n"
        "build    seals every file below DIR into NAME.vkpf in the output folder.\n"
        "         --password TEXT        the password the viewer asks for (may be empty)\n"
        "         --password-file FILE   the same, read from the first line of FILE\n"
        "         --token                token protection: viewing needs a certificate; also\n"
        "                                writes NAME.txt holding the package's size\n"
        "         --expires WHEN         the package expires then (local time; a date alone\n"
        "                                takes the current time of day)\n"
        "         --quiet                no progress on a terminal\n"
        "inspect  lists a package's entries, checks that each decrypts and matches its CRC-32,\n"
        "         and shows its index record (expiry, protection; never the password).\n"
        "\n"
        "Exit status: 0 success, 1 the build or a check failed, 2 usage or invalid input.\n";

std::optional<Arguments> ParseArguments(const std::vector<std::string> &args, std::string &error)
{
    Arguments parsed;
    if (args.empty()) {
        error = "no command given; try vkpack --help";
        return std::nullopt;
    }
    const std::string &command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        parsed.command = Command::Help;
        return parsed;
    }
    if (command == "--version") {
        parsed.command = Command::Version;
        return parsed;
    }
    if (command == "inspect") {
        if (args.size() != 2 || args[1].starts_with("--")) {
            error = "inspect takes exactly one package file";
            return std::nullopt;
        }
        parsed.command = Command::Inspect;
        parsed.package = args[1];
        return parsed;
    }
    if (command != "build") {
        error = "unknown command \"" + command + "\"; try vkpack --help";
        return std::nullopt;
    }
    parsed.command = Command::Build;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &option = args[i];
        const auto value = [&](std::string &into) {
            if (i + 1 >= args.size()) {
                error = option + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        std::string text;
        if (option == "--source") {
            if (!value(parsed.source))
                return std::nullopt;
        } else if (option == "--output") {
            if (!value(parsed.output))
                return std::nullopt;
        } else if (option == "--name") {
            if (!value(parsed.name))
                return std::nullopt;
        } else if (option == "--password") {
            if (!value(text))
                return std::nullopt;
            parsed.password = text;
        } else if (option == "--password-file") {
            if (!value(text))
                return std::nullopt;
            parsed.passwordFile = text;
        } else if (option == "--expires") {
            if (!value(text))
                return std::nullopt;
            parsed.expires = text;
        } else if (option == "--token") {
            parsed.token = true;
        } else if (option == "--quiet") {
            parsed.quiet = true;
        } else {
            error = "unknown option \"" + option + "\" for build; try vkpack --help";
            return std::nullopt;
        }
    }
    if (int(parsed.password.has_value()) + int(parsed.passwordFile.has_value()) + int(parsed.token)
        > 1) {
        error = "give only one of --password, --password-file and --token";
        return std::nullopt;
    }
    return parsed;
}

} // namespace vk::cli
