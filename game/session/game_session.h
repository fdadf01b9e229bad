#pragma once
// The game session ties the running application to the selected profile and its game: it holds the list of
// profiles, the selected one with its saved games and current game, the pending new-or-continue question, the
// starter of the running game and the content-patch downloader. Screens reach the game, the profile and the
// application through it.
//
// A game starter makes a started game visible; starters are found by game name in GameStarterRegistry, and the
// new-or-continue question is asked by the screen NewOrContinueQuestion holds. The game's screens fill both before
// the program starts ("adventure" opens the global map), so that the session stands on no screen.
//
// Main thread only, except patches_downloader, which the background patch thread may call once the main thread
// made the first call: its slot is locked and the downloader is shared, so replacing it never frees one that
// another thread still uses.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "game/session/users.h"

namespace oxlin::kite {
class App;
class BasicScreen;
namespace patches {
class PatchesDownloader;
}
} // namespace oxlin::kite

namespace oxlin::screens {
class ScreenSystem;
}

namespace oxlin::brackenfold {

class Game;
class SavedGames;

// The question put when a saved game of the chosen name exists: start a new game, continue the saved one, or
// return.
struct NewOrContinueQuestion {
    enum Result : int {
        new_game = 0,      // start a new game (confirmed)
        continue_game = 1, // continue the saved game
        cancel = 2,        // return to the main menu
    };
    using Callback = std::function<void(Result)>;
    // A screen over the application's screens that answers once through the callback.
    using Asker = std::function<std::shared_ptr<kite::BasicScreen>(kite::App* app, Callback callback)>;

    // The screen's maker, filled by the screens before main; while it is empty a session with a saved game asks
    // nothing.
    static Asker& asker();
};

class GameSession {
public:
    // Reads the profiles ("/users.id"). The application is not owned and may be null where no screen is shown.
    explicit GameSession(kite::App* app);
    // Saves the profile and the game, then every loaded high-score table.
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    kite::App* app() const;
    // The application's screen system (null without one).
    screens::ScreenSystem* screen_system() const;
    UserList& users();
    // Null when no profile is selected.
    User* user() const;
    bool has_user() const;
    // The current game; null when no profile is selected or no game is held.
    Game* game() const;
    // The selected profile's saved games; null when no profile is selected.
    SavedGames* saved_games() const;

    // Selects the profile (an empty handle deselects); the previous profile's game is dropped without saving.
    void select_user(const boost::shared_ptr<User>& user);
    // Starts the named game of the selected profile: asks new or continue when a saved one exists, else makes a
    // new one at once. Raises std::invalid_argument for a name that is not a plain name and std::logic_error
    // without a selected profile.
    void start_game(const std::string& name);
    // Writes the profile and the game; nothing without a selected profile.
    void save();
    // Saves, then deletes the game; nothing without a selected profile.
    void close_game();

    bool is_exit_requested() const;
    void set_exit_requested(bool requested);

    // The current content-patch downloader, or null. The first call binds the patch server address
    // ("root/common/url_for_patches", "url"); every change of it replaces the downloader, and an empty address
    // makes none.
    std::shared_ptr<kite::patches::PatchesDownloader> patches_downloader();

    struct Impl;

private:
    friend struct GameSessionTesting;

    std::unique_ptr<Impl> impl_;
};

class GameStarter {
public:
    virtual ~GameStarter() = default;
    virtual void start(GameSession* session) = 0;
};

class GameStarterRegistry {
public:
    using Creator = std::function<GameStarter*()>;

    // A new starter for the name; null for a name without one. A registered empty creator raises
    // std::bad_function_call.
    static std::unique_ptr<GameStarter> create(const std::string& name);
    // Stores or replaces the creator of the name.
    static void add(const std::string& name, Creator creator);
    static bool has(const std::string& name);

private:
    static std::map<std::string, Creator>& creators();
};

} // namespace oxlin::brackenfold
