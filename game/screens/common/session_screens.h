#pragma once
// What the game's screens ask of their session and application as they are made: the screen system they stand
// on, the window that sizes them and the step of one frame.
//
// Main thread only.
namespace Kite {
class KiteAppBase;
}

namespace oxlin::kite {
class App;
class ScreenSystem;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class GameSession;

// The application's screen system; null without an application.
kite::ScreenSystem* screens_of(kite::App* app);
// The session's screen system; null without a session.
kite::ScreenSystem* screens_of(GameSession* session);
// The session's application, or without one (or without a session) the application base's.
Kite::KiteAppBase* window_app(GameSession* session);
// The session's framework application, or without one (or without a session) the running one; null outside one.
kite::App* session_app(GameSession* session);
// The application's frame time in seconds; without the framework application the application base's, else 0.
float frame_step(GameSession* session);

} // namespace oxlin::brackenfold
