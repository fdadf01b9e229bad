#pragma once
// The first screen of a normal start: the publisher's, a second publisher's and the developer's logos, each
// shown when the skin names its picture ("path" at "root/logo/publisher_large", "root/logo/publisher2_large",
// "root/logo/developer_large") and the picture loads. The framework's logo sequence does the timing; when it
// ends, the logo screen gives way to the start-up loading screen.
namespace oxlin::kite {
class LogoFaderScreen;
}

namespace oxlin::brackenfold {

class GameSession;

// Makes the logo screen, pushes it on the application's screen system and holds it.
void show_logo_screen(GameSession* session);
void release_logo_screen();
// The held logo screen, or null.
kite::LogoFaderScreen* logo_screen();

} // namespace oxlin::brackenfold
