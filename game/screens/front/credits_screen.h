#pragma once
// The credits roll, opened from the main menu's version button and from the options: the credit lines ride across
// a black window beside small walking bugs, one line a second in batches of five, alternating direction, and the
// list starts over once it has run out. Escape closes it. It is pushed as a full screen and kept alive by the
// program's one current-credits pointer until it is left or the program shuts down.
//
// Main thread only.
namespace oxlin::brackenfold {

class GameSession;

// Makes a credits screen for the session, makes it the current one (the previous one is let go) and pushes it.
void show_credits(GameSession* session);
// Lets the current credits screen go; the program's shutdown calls it.
void release_credits_screen();

} // namespace oxlin::brackenfold
