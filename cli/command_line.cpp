/*
 * Parses vkpack's command line into Arguments. ParseArguments handles the words that can come
 * before a command (help, version, a stray option) and picks the command by name. ParseCommand
 * then builds getopt_long's short and long tables from kOptions, keeping only rows whose command
 * mask holds that command, and runs getopt_long over a copy of the words. Each accepted option is
 * checked for repeats and for clashing protection choices before Apply stores it. Help and version
 * win over operands; otherwise build must have no operands and every other command exactly one
 * package file.
 */
#include "cli/command_line.h"

#include <charconv>
#include <cstring>
#include <set>
#include <string_view>

#include <getopt.h>

namespace vk::cli {
namespace {

// One bit per command; an option row ORs together the bits of the commands that accept it, and
// CommandBit picks the bit to test.
constexpr unsigned kBuildBit = 1u << 0;
constexpr unsigned kInspectBit = 1u << 1;
constexpr unsigned kListBit = 1u << 2;
constexpr unsigned kVerifyBit = 1u << 3;
// Upper bound for --threads; ParseThreads refuses 0 and anything above this.
constexpr unsigned kMaxThreads = 4096;

// Identifiers of the long-only options, above every character a short option can be.
enum OptionId : int {
    // ParseCommand puts only ids below 256 into the short-option string, so these ids get long
    // forms alone.
    kPasswordFileId = 256,
    kExcludeId,
    kDryRunId,
    kNoReuseId,
    kVerboseId,
    kJsonId,
};

struct OptionRow
{
    const char *longName;
    int id; // the short option's character, or an OptionId
    bool takesValue;
    // Only --exclude sets this; any other option given twice is refused.
    bool repeatable;
    // A mask of the command bits; getopt_long only sees options whose mask holds the current
    // command, so another command's option is reported as unknown.
    unsigned commands; // the commands that take it
};

// Every option vkpack knows. A new option is one row here and a line in its command's help.
constexpr OptionRow kOptions[] = {
        {"source", 's', true, false, kBuildBit | kVerifyBit},
        {"output", 'o', true, false, kBuildBit},
        {"name", 'n', true, false, kBuildBit},
        {"password", 'p', true, false, kBuildBit},
        {"password-file", kPasswordFileId, true, false, kBuildBit},
        {"token", 't', false, false, kBuildBit},
        {"expires", 'e', true, false, kBuildBit},
        {"quiet", 'q', false, false, kBuildBit},
        {"threads", 'j', true, false, kBuildBit},
        {"exclude", kExcludeId, true, true, kBuildBit | kVerifyBit},
        {"dry-run", kDryRunId, false, false, kBuildBit},
        {"no-reuse", kNoReuseId, false, false, kBuildBit},
        {"verbose", kVerboseId, false, false, kBuildBit},
        {"json", kJsonId, false, false, kInspectBit | kListBit},
        {"help", 'h', false, false, kBuildBit | kInspectBit | kListBit | kVerifyBit},
        {"version", 'V', false, false, kBuildBit | kInspectBit | kListBit | kVerifyBit},
};

// A linear search of the whole table, whichever command is parsed; nullptr when no row has the id,
// e.g. for a character no option uses.
const OptionRow *FindOption(int id)
{
    for (const OptionRow &option : kOptions)
        if (option.id == id)
            return &option;
    return nullptr;
}

std::string Shown(const OptionRow &option)
{
    // Names an option by its long form even when the short one was typed.
    return std::string("--") + option.longName;
}

// Shown for vkpack --help, for help without a topic and for any topic HelpText does not map.
const char *const kOverview =
        "Usage: vkpack COMMAND [OPTION]... [PACKAGE]\n"
        "Seals a folder into one protected package, NAME.vkpf, and checks packages.\n"
        "\n"
        "Commands:\n"
        "  build    seal a folder into a package\n"
        "  inspect  check every entry of a package and show its index record\n"
        "  list     list a package's entries from its central directory\n"
        "  verify   compare a package with the folder it was built from\n"
        "  help     show the help of a command (vkpack help build)\n"
        "\n"
        "  -h, --help     show this help; vkpack COMMAND --help shows the command's\n"
        "  -V, --version  show the version\n"
        "\n"
        "Exit status: 0 success, 1 the build or a check failed, 2 usage or invalid input.\n";

const char *const kBuildHelp =
        "Usage: vkpack build --source DIR --output DIR --name NAME [OPTION]...\n"
        "Seals every file below DIR into NAME.vkpf in the output folder. An older package of\n"
        "that name is replaced only by a complete new one.\n"
        "\n"
        "  -s, --source DIR          the folder whose files go into the package\n"
        "  -o, --output DIR          the folder that receives the package\n"
        "  -n, --name NAME           the package's name, without folder and .vkpf\n"
        "  -p, --password TEXT       the password the viewer asks for (may be empty)\n"
        "      --password-file FILE  the same, read from the first line of FILE\n"
        "                            (- reads standard input)\n"
        "  -t, --token               token protection: viewing needs a certificate; also\n"
        "                            writes NAME.txt holding the package's size\n"
        "  -e, --expires WHEN        expires then: YYYY-MM-DD[THH:MM[:SS]], local time; a date\n"
        "                            alone takes the current time of day\n"
        "      --exclude PATTERN     leave out files and folders whose path below DIR, or\n"
        "                            whose name, matches PATTERN (fnmatch); repeatable\n"
        "      --dry-run             check and count the files only; write nothing\n"
        "      --no-reuse            compress every file afresh; by default a file unchanged\n"
        "                            since the older package of NAME keeps its compressed\n"
        "                            data from there, once proven to be the file's\n"
        "  -j, --threads N           use N threads (default: one per core)\n"
        "      --verbose             name each file as it is added\n"
        "  -q, --quiet               no progress line on a terminal\n"
        "  -h, --help                show this help\n"
        "\n"
        "Without --password, --password-file or --token the package is password protected\n"
        "with an empty viewer password. On success the package's path (and the receipt's) is\n"
        "printed on standard output.\n";

const char *const kInspectHelp =
        "Usage: vkpack inspect [--json] PACKAGE.vkpf\n"
        "Lists every entry, checks that each decrypts with the archive password, inflates to\n"
        "its size and matches its CRC-32, and decodes the index record (never the password).\n"
        "\n"
        "      --json   one JSON document on standard output, every entry and the checks\n"
        "  -h, --help   show this help\n";

const char *const kListHelp =
        "Usage: vkpack list [--json] PACKAGE.vkpf\n"
        "Prints the entry names from the central directory, one per line, without reading\n"
        "the entries. Names are escaped: control characters and bytes that are not UTF-8 as\n"
        "\\xNN, a backslash doubled.\n"
        "\n"
        "      --json   one JSON document with every entry's directory fields\n"
        "  -h, --help   show this help\n";

const char *const kVerifyHelp =
        "Usage: vkpack verify PACKAGE.vkpf --source DIR [--exclude PATTERN]...\n"
        "Checks that every file below DIR is in the package with identical content and that\n"
        "the package holds nothing more, that its index record decodes and, for a token\n"
        "package, that the receipt beside it holds the package's size. Each difference is\n"
        "named on its own line on standard output.\n"
        "\n"
        "  -s, --source DIR       the folder the package was built from\n"
        "      --exclude PATTERN  leave out what the build left out; repeatable\n"
        "  -h, --help             show this help\n";

// Only the four runnable commands; "help" and "version" are not names here, so ParseArguments
// handles them before calling this.
std::optional<Command> CommandNamed(std::string_view name)
{
    if (name == "build")
        return Command::Build;
    if (name == "inspect")
        return Command::Inspect;
    if (name == "list")
        return Command::List;
    if (name == "verify")
        return Command::Verify;
    return std::nullopt;
}

// Help, Version and anything else give 0, which no row matches; CommandNamed never hands
// ParseCommand such a command.
unsigned CommandBit(Command command)
{
    switch (command) {
    case Command::Build:
        return kBuildBit;
    case Command::Inspect:
        return kInspectBit;
    case Command::List:
        return kListBit;
    case Command::Verify:
        return kVerifyBit;
    default:
        return 0;
    }
}

std::optional<unsigned> ParseThreads(std::string_view text)
{
    unsigned value = 0;
    // from_chars refuses signs, blanks and overflow, and the end check refuses trailing text: "8"
    // gives 8, while "8x", "0", "" and "5000" give nothing.
    const auto [end, rc] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (rc != std::errc() || end != text.data() + text.size() || value == 0 || value > kMaxThreads)
        return std::nullopt;
    return value;
}

// The option the user wrote, for an option getopt did not accept: "--colour" of "--colour=red".
std::string WrittenOption(const char *word, int shortOption)
{
    // A long word is echoed up to any '=', so "--colour=red" gives "--colour"; a short option is
    // rebuilt from its character, since its word may hold several options.
    if (std::strncmp(word, "--", 2) == 0) {
        const char *equals = std::strchr(word, '=');
        return equals ? std::string(word, equals) : std::string(word);
    }
    return std::string("-") + static_cast<char>(shortOption);
}

// Stores one option's value. False, with `error`, when the value is unusable.
bool Apply(Arguments &parsed, const OptionRow &option, const char *value, std::string &error)
{
    // Options without a value never read it; each case stores into the field of the same option.
    switch (option.id) {
    case 's':
        parsed.source = value;
        break;
    case 'o':
        parsed.output = value;
        break;
    case 'n':
        parsed.name = value;
        break;
    case 'p':
        parsed.password = value;
        break;
    case kPasswordFileId:
        parsed.passwordFile = value;
        break;
    case 't':
        parsed.token = true;
        break;
    case 'e':
        parsed.expires = value;
        break;
    case 'q':
        parsed.quiet = true;
        break;
    case 'j':
        // A bad count names the limit and echoes the text: -j 0 gives: --threads: give a whole
        // number from 1 to 4096, not "0".
        if (const auto threads = ParseThreads(value)) {
            parsed.threads = *threads;
        } else {
            error = "--threads: give a whole number from 1 to " + std::to_string(kMaxThreads)
                    + ", not \"" + value + "\"";
            return false;
        }
        break;
    case kExcludeId:
        // An empty pattern, as from --exclude= or --exclude '', is refused; every other pattern is
        // appended in the order given.
        if (*value == '\0') {
            error = "--exclude: give a pattern, such as .git or *.bak";
            return false;
        }
        parsed.excludes.emplace_back(value);
        break;
    case kDryRunId:
        parsed.dryRun = true;
        break;
    case kNoReuseId:
        parsed.noReuse = true;
        break;
    case kVerboseId:
        parsed.verbose = true;
        break;
    case kJsonId:
        parsed.json = true;
        break;
    case 'h':
        // Makes the current command the help topic; ParseCommand checks this after the loop and
        // turns the result into a Help command.
        parsed.helpTopic = parsed.command;
        break;
    case 'V':
        // Nothing to store; ParseCommand tracks --version itself.
        break;
    }
    return true;
}

// Parses a command's options and operands with getopt_long.
std::optional<Arguments> ParseCommand(Command command, const std::string &commandName,
                                      const std::vector<std::string> &args, std::string &error)
{
    const unsigned bit = CommandBit(command);
    std::vector<option> longOptions;
    std::string shortOptions = ":"; // a missing value comes back as ':', not '?'
    for (const OptionRow &row : kOptions) {
        if (!(row.commands & bit))
            continue;
        // A long option returns row.id, so the long and short forms of one option reach the same
        // case.
        longOptions.push_back(
                {row.longName, row.takesValue ? required_argument : no_argument, nullptr, row.id});
        // Only real characters go into the short string, each value-taking one followed by ':';
        // for build this gives ":s:o:n:p:te:qj:hV".
        if (row.id < 256) {
            shortOptions += static_cast<char>(row.id);
            if (row.takesValue)
                shortOptions += ':';
        }
    }
    // getopt_long stops at this all-zero entry.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // getopt_long permutes the array it is given; it works on a copy of the words.
    std::vector<std::string> words(args);
    // Pointers into the copied strings, which live until the function returns; the trailing
    // nullptr follows the argv convention and is left out of the count given to getopt_long.
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    Arguments parsed;
    parsed.command = command;
    // Appended to most errors, e.g. "; try vkpack build --help".
    const std::string tryHelp = "; try vkpack " + commandName + " --help";
    bool version = false;
    std::set<int> seen;
    // Remembers the first of the three protection options, so a second one is refused even when it
    // is a different option.
    const OptionRow *protection = nullptr;
    // opterr 0 keeps getopt from printing; every problem becomes an error string here instead.
    opterr = 0;
    optind = 0; // 0, not 1: glibc starts afresh, as every parse must
    for (;;) {
        const int id = getopt_long(static_cast<int>(argv.size() - 1), argv.data(),
                                   shortOptions.c_str(), longOptions.data(), nullptr);
        if (id == -1)
            break;
        const char *word = argv[static_cast<std::size_t>(optind - 1)];
        // With the leading ':' a missing value comes back as ':' and optopt holds the option's id:
        // "build --name" at the end gives "--name: needs a value; try vkpack build --help".
        if (id == ':') {
            const OptionRow *row = FindOption(optopt);
            error = (row ? Shown(*row) : WrittenOption(word, optopt)) + ": needs a value" + tryHelp;
            return std::nullopt;
        }
        // '?' covers an unknown option and a value given to a flag; optopt is the flag's id in the
        // second case, so "--token=x" gives "--token: takes no value".
        if (id == '?') {
            const OptionRow *row = optopt ? FindOption(optopt) : nullptr;
            if (row && std::strncmp(word, "--", 2) == 0 && std::strchr(word, '='))
                error = Shown(*row) + ": takes no value" + tryHelp;
            else
                error = WrittenOption(word, optopt) + ": unknown option for " + commandName
                        + tryHelp;
            return std::nullopt;
        }
        // getopt_long answers only with ids from our own table; should that ever break, the
        // word is refused as unknown rather than looked up through a null row.
        const OptionRow *found = FindOption(id);
        if (found == nullptr) {
            error = WrittenOption(word, id) + ": unknown option for " + commandName + tryHelp;
            return std::nullopt;
        }
        const OptionRow &row = *found;
        // seen holds ids, so the short and long forms count as one option: "build -s a --source b"
        // is refused as given twice.
        if (!row.repeatable && !seen.insert(id).second) {
            error = Shown(row) + ": given twice; give it once";
            return std::nullopt;
        }
        // -p, -t and --password-file exclude each other; the error names the second one given.
        if (id == 'p' || id == 't' || id == kPasswordFileId) {
            if (protection) {
                error = Shown(row) + ": give only one of --password, --password-file and --token";
                return std::nullopt;
            }
            protection = &row;
        }
        if (id == 'V')
            version = true;
        if (!Apply(parsed, row, optarg, error))
            return std::nullopt;
    }
    // Help wins over version and over the operand checks below, so "build --help extra" shows the
    // build help instead of an operand error.
    if (parsed.helpTopic) {
        parsed.command = Command::Help;
        return parsed;
    }
    if (version) {
        parsed.command = Command::Version;
        return parsed;
    }

    // The operands, which getopt_long has moved behind the options.
    const std::vector<std::string> operands(argv.begin() + optind, argv.end() - 1);
    // Required build options are not checked here; RunBuild's field validation refuses them when
    // missing.
    if (command == Command::Build) {
        if (!operands.empty()) {
            error = "build takes no operands, only options (\"" + operands.front() + "\")"
                    + tryHelp;
            return std::nullopt;
        }
        return parsed;
    }
    // inspect, list and verify need exactly one operand: "vkpack list" and "vkpack list a b" are
    // both refused.
    if (operands.size() != 1) {
        error = commandName + " takes exactly one package file" + tryHelp;
        return std::nullopt;
    }
    parsed.package = operands.front();
    return parsed;
}

} // namespace

const char *HelpText(std::optional<Command> topic)
{
    // No topic, or a Help or Version topic, gives the overview.
    switch (topic.value_or(Command::Help)) {
    case Command::Build:
        return kBuildHelp;
    case Command::Inspect:
        return kInspectHelp;
    case Command::List:
        return kListHelp;
    case Command::Verify:
        return kVerifyHelp;
    default:
        return kOverview;
    }
}

std::optional<Arguments> ParseArguments(const std::vector<std::string> &args, std::string &error)
{
    Arguments parsed;
    // args holds the user's words without the program name, so args[0] must be the command word or
    // a help or version request.
    if (args.empty()) {
        error = "no command given; try vkpack --help";
        return std::nullopt;
    }
    const std::string &first = args[0];
    // Help is handled before getopt: "vkpack help build" and "vkpack --help build" both give the
    // build help; more than one word after it is refused.
    if (first == "--help" || first == "-h" || first == "help") {
        parsed.command = Command::Help;
        if (args.size() > 2) {
            error = "help takes at most one command";
            return std::nullopt;
        }
        if (args.size() == 2) {
            parsed.helpTopic = CommandNamed(args[1]);
            if (!parsed.helpTopic) {
                error = "help: unknown command \"" + args[1] + "\"; try vkpack --help";
                return std::nullopt;
            }
        }
        return parsed;
    }
    // --version accepts nothing after it, not even a command.
    if (first == "--version" || first == "-V") {
        if (args.size() > 1) {
            error = first + ": takes nothing more";
            return std::nullopt;
        }
        parsed.command = Command::Version;
        return parsed;
    }
    // An option before the command can't be matched to any command's table, so it is refused with
    // a hint to put the command first.
    if (first.starts_with("-")) {
        error = first
                + ": unknown option; give the command first (vkpack build ...); try vkpack "
                  "--help";
        return std::nullopt;
    }
    const std::optional<Command> command = CommandNamed(first);
    if (!command) {
        error = "unknown command \"" + first + "\"; try vkpack --help";
        return std::nullopt;
    }
    // The whole word list is passed on, command included; getopt_long treats the command word as
    // argv[0] and skips it.
    return ParseCommand(*command, first, args, error);
}

} // namespace vk::cli
