#pragma once
// The program's spine: the entry function and run_game, which builds the game application, brings every
// subsystem up in a fixed order (the configuration before the window, the language before the property files and
// skins, the skins before the window title, the screen stack before the first screen), runs the main loop and
// takes everything down again in a fixed order. A start without the game data fails with a clear message and
// status 1 instead of running on empty documents; an exception out of the run is reported once, the shutdown
// still runs for what exists, and the status is 1. The entry puts the crash filters in place around the run;
// "Brackenfold.Main" logs the first screen when its first frame has been presented (hooks in program_testing.h).
#include <string>
#include <vector>

#include "oxlin/core/log.h"
#include "platform/win32.h"

namespace oxlin::brackenfold {

// "Brackenfold.Main": the backends, each screen shown, and the first screen with the time from the entry to its
// first frame.
extern LogChannel main_log;

int run_game(HINSTANCE instance);

// The text shown when none of the folders tried (game/services/data_location.h) holds a readable "xml.pak" or the
// folder "xml".
std::string missing_data_message(const std::vector<std::string>& folders);

} // namespace oxlin::brackenfold

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);
