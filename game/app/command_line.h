#pragma once
// What the program answers on its command line before it starts the game: `--help` (or `-h`) prints the usage on
// standard output, `--version` the version, and an option the game does not know prints what was wrong and the
// usage on standard error and fails with status 2. None of them opens a window or a message box, so that a
// terminal user or a packaging script gets its answer where it looks. The options the game itself reads (the demo
// options, the screensaver mode, the working folder) pass through untouched.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace oxlin::brackenfold {

// The usage text, as `--help` prints it.
std::string command_line_usage();

// The program's version, as `--version` prints it ("Brackenfold 1.028").
std::string program_version_line();

// The status the program ends with when the command line is answered here; std::nullopt when the game starts.
// `arguments` leaves out the program's own name.
std::optional<int> answer_command_line(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace oxlin::brackenfold
