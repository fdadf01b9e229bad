#pragma once
// The start-up loading screen and the main menu's holder. After the logos the start-up screen loads the resource
// group "Common" on a worker thread while it shows a progress animation, a bug crawling from the right edge to the
// left and a percentage beside it; the shown progress follows the real one at a limited speed (the bar never fills
// in less than 8 s of update steps) and a click catches it up. When the worker has ended and the bar is full the
// screen pops itself, pushes the main menu and applies the custom-cursor option. A failure of the worker surfaces
// on the main thread, at the next update, as a runtime error with the catalogue's error text.
//
// The screens that must outlive the call that made them are held here until shutdown releases them.
#include <memory>

namespace oxlin::kite {
class ResourceManager;
}

namespace oxlin::brackenfold {

class GameSession;
class MainMenuScreen;

// Makes a start-up loading screen, holds it and pushes it on the application's screen system.
void show_loading_screen(GameSession* session);
// Pops the top screen, then shows the loading screen: the end of the logo sequence.
void pop_and_show_loading_screen(GameSession* session);
// Makes the main menu, holds it and pushes it (not as an overlay).
void show_main_menu(GameSession* session);
// The completion of the start-up screen: pops the top screen, shows the main menu, applies the cursor option.
void finish_start_up_loading(GameSession* session);
void start_common_group_loading(kite::ResourceManager* manager);
void release_loading_screen();
void release_main_menu();

// The menu held now, or null.
MainMenuScreen* main_menu();

} // namespace oxlin::brackenfold
