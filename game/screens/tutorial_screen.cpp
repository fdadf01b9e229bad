/*
 * Keeps the session as a plain pointer and copies the hint's name.
 */
#include "game/screens/tutorial_screen.h"

namespace oxlin::brackenfold {

TutorialScreen::TutorialScreen(GameSession* session, const std::string& hint) : session_(session), hint_(hint) {}

} // namespace oxlin::brackenfold
