// The executable "brackenfold": the Windows entry of the game, called as the program starts. The same executable
// started with the crash-report option is the reporter of a crashed game (see appframework/app/crash_handler.h).
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "appframework/app/crash_handler.h"
#include "game/app/command_line.h"
#include "game/app/program.h"

// The module instance is the executable's, as Windows hands it to WinMain; its resources (the icon) are found by it.
int main(int argc, char** argv)
{
    int status = 0;
    // The reporter ends at once: the crashed game waits for it, and nothing it holds needs tearing down.
    if (Kite::CrashHandler::RunReporterIfAsked(argc, argv, status)) {
        std::fflush(nullptr);
        _exit(status);
    }
    // --help, --version and an option the game does not know are answered on the terminal, before any window.
    if (const auto answered = oxlin::brackenfold::answer_command_line(std::vector<std::string>(argv + 1, argv + argc),
                                                                      std::cout, std::cerr))
        return *answered;
    return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
}
