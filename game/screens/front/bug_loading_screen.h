#pragma once
// The bug-loading overlay: before a farm day starts it prepares the animations of every bug kind the day's waves
// bring, and while it runs the farm-day screen holds the farm still. So far only its two module functions: opening
// it prepares nothing and shows nothing, and it is active only while a test sets it (bug_loading_screen_testing.h); the overlay with its worker
// comes with the loading screens.
#include <set>
#include <string>

namespace oxlin::brackenfold {

class GameSession;

// Opens the overlay for the kinds over the session's screens.
void show_bug_loading_screen(GameSession* session, const std::set<std::string>& kinds);
// Whether a bug-loading overlay is open.
bool is_bug_loading_active();

} // namespace oxlin::brackenfold
