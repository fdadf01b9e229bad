/*
 * Decides whether the command line can be answered without starting the game. Arguments are
 * scanned twice: first for a help or version request, then each one is checked against a fixed
 * option table, and the first fault found ends the run. The values themselves are not interpreted
 * here, only their presence or absence.
 */
#include "game/app/command_line.h"

#include <array>
#include <string_view>

namespace oxlin::brackenfold {

namespace {

// The name is a view, so it must refer to text that outlives the table, as the string literals
// below do.
struct KnownOption {
    std::string_view name;
    // Whether the option takes "=VALUE", and whether it must have one.
    bool takes_value;
    bool needs_value;
};

// The options the application base reads from the command line (appframework/app/app_settings.cpp).
constexpr std::array<KnownOption, 7> kGameOptions = {{
    {"-play", false, false},
    {"-record", false, false},
    {"-recnum", true, false},
    {"-playnum", true, false},
    {"-demofile", true, true},
    {"-screensaver", false, false},
    {"-changedir", true, true},
}};

// Empty when the game reads `argument`, else what is wrong with it.
std::string fault_of(const std::string& argument)
{
    // Without an '=' this is npos, and substr(0, npos) then yields the whole argument as the name.
    // The match is exact and case-sensitive.
    const std::size_t equals = argument.find('=');
    const std::string_view name = std::string_view(argument).substr(0, equals);
    for (const KnownOption& option : kGameOptions) {
        if (option.name != name)
            continue;
        if (equals != std::string::npos && !option.takes_value)
            return "option '" + std::string(name) + "' takes no value";
        // A bare "-demofile" fails, and so does "-demofile=": its '=' is at index 9 and the size
        // is 10, so nothing follows it. "-recnum=" passes, because its value is optional.
        if (option.needs_value && (equals == std::string::npos || equals + 1 == argument.size()))
            return "option '" + std::string(name) + "' needs a value: " + std::string(name) + "=...";
        return {};
    }
    // Plain words and empty arguments also end here, since no table entry matches them.
    return "unknown option '" + argument + "'";
}

} // namespace

std::string command_line_usage()
{
    // This text is written by hand, so a change to kGameOptions has to be repeated here.
    return "Usage: brackenfold [OPTION]...\n"
           "Brackenfold, a casual farm game for one player.\n"
           "\n"
           "  -h, --help         print this help and end\n"
           "      --version      print the version and end\n"
           "  -record            record this run's input as a demo (the default)\n"
           "  -play              play the demo back instead of taking input\n"
           "  -demofile=FILE     the demo file to record or play (relative to the per-user data folder)\n"
           "  -recnum[=N]        record into the next numbered demo, keeping the N newest (5)\n"
           "  -playnum[=N]       play the N-th newest numbered demo (1)\n"
           "  -screensaver       run as a screensaver: any input ends it\n"
           "  -changedir=DIR     change to DIR before reading the game's data\n"
           "\n"
           "See brackenfold(6) for the files and the environment variables the game reads.\n";
}

std::string program_version_line() { return std::string("Brackenfold ") + OX_GAME_VERSION; }

std::optional<int> answer_command_line(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    // A request for help or the version wins over any fault on the same line, as with other programs.
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            out << command_line_usage();
            out.flush();
            return 0;
        }
        if (argument == "--version") {
            out << program_version_line() << '\n';
            out.flush();
            return 0;
        }
    }
    for (const std::string& argument : arguments) {
        const std::string fault = fault_of(argument);
        if (!fault.empty()) {
            err << "brackenfold: " << fault << "\n" << command_line_usage();
            err.flush();
            return 2;
        }
    }
    // An empty argument list also arrives here, so a plain launch starts the game.
    return std::nullopt;
}

} // namespace oxlin::brackenfold
