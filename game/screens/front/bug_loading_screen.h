#pragma once
// The bug-loading screen: an overlay over the farm day that builds one bug of every kind the coming day needs on a
// worker thread, so that those kinds' animations are in the game's image cache before the day starts. It looks and
// works like the start-up loading screen, except that its bar shows the work's progress as it stands and that it
// lasts a quarter of a second of update steps, or as long as the loading takes if that is longer; a failure of the
// worker ends it as if the work were done. The farm-day screen does not advance the farm while it is open.
#include <set>
#include <string>

namespace oxlin::brackenfold {

class GameSession;

// Makes the screen for the kinds (never empty), holds it, pushes it as an overlay and marks bug loading active.
void show_bug_loading_screen(GameSession* session, const std::set<std::string>& kinds);
// True from show_bug_loading_screen until the screen completes.
bool is_bug_loading_active();
void release_bug_loading_screen();

} // namespace oxlin::brackenfold
