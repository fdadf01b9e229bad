/*
 * Ties the selected player to that player's saved games and starts games in them. select_user
 * opens the profile's saves, and start_game then either begins at once or asks whether to
 * continue; both ways end in Impl::start, which makes or loads the game, attaches the session and
 * runs the starter registered for the name. Saving writes the user first and then the game, and
 * the destructor does it one last time. Apart from this, the patch downloader is built on first
 * request from a bound address and shared with a background thread under patches_lock.
 */
#include "game/session/game_session.h"

#include <functional>
#include <stdexcept>
#include <utility>

#include "game/session/game.h"
#include "game/session/game_session_testing.h"
#include "game/session/high_scores.h"
#include "game/session/saved_games.h"
#include "oxlin/core/critical_section.h"
#include "oxlin/files/file.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/app/app_paths.h"
#include "oxlin_kite/app/patches.h"
#include "oxlin_kite/gui/screens/basic_screen.h"
#include "oxlin_kite/gui/screens/screen_stack.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin/utils/plain_names.h"

namespace oxlin::brackenfold {

namespace {

const char* const game_file_suffix = ".game";

} // namespace

struct GameSession::Impl {
    explicit Impl(kite::App* app_, GameSession* owner_) : app(app_), owner(owner_) {}
    ~Impl();

    void on_new_or_continue(const std::string& name, NewOrContinueQuestion::Result result);
    void start(const std::string& name, bool new_game);
    void on_patches_url(const std::string& url);

    // May be null; screen_system then returns null unless a test has set its own.
    kite::App* app;
    std::unique_ptr<SavedGames> saved_games;
    boost::shared_ptr<User> user;
    UserList users;
    std::shared_ptr<kite::BasicScreen> question;
    std::unique_ptr<GameStarter> starter;
    // Guards the downloader slot and the binding, which the background patch thread reaches too.
    Kite::CriticalSection patches_lock;
    std::shared_ptr<kite::patches::PatchesDownloader> patches_downloader;
    std::unique_ptr<kite::KitePropertyHolder> patches_url_holder;
    bool exit_requested = false;
    bool patches_bound = false;
    GameSession* owner;
    // The question screen may outlive the session on the screen stack: its answer then reaches nothing.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    // When set, it takes the place of the application's screen system.
    screens::ScreenSystem* test_screens = nullptr;
};

GameSession::Impl::~Impl()
{
    // The binding goes before the slot is emptied, because its updater writes that slot through
    // on_patches_url.
    patches_url_holder.reset();
    std::shared_ptr<kite::patches::PatchesDownloader> downloader;
    {
        // Only the swap happens under the lock; the reference is dropped after it, so a downloader
        // destroyed here does not run its destructor with the lock held.
        Kite::CritSectLock lock(patches_lock);
        downloader.swap(patches_downloader);
    }
    downloader.reset();
    // Released before saved_games, since the starter may hold screens of the game that saved_games
    // keeps.
    starter.reset();
    question.reset();
    user.reset();
    saved_games.reset();
}

void GameSession::Impl::on_new_or_continue(const std::string& name, NewOrContinueQuestion::Result result)
{
    switch (result) {
    case NewOrContinueQuestion::new_game:
        start(name, true);
        return;
    case NewOrContinueQuestion::continue_game:
        start(name, false);
        return;
    // The game in progress, if there is one, goes on untouched.
    case NewOrContinueQuestion::cancel:
        return;
    }
    // Reached only by a value outside the three results above.
    throw std::logic_error("Unknown new_or_continue_game_result");
}

void GameSession::Impl::start(const std::string& name, bool new_game)
{
    if (saved_games == nullptr)
        return;
    if (new_game) {
        // The scores are committed before the new game is made, under the user's name or an empty
        // one when no user is selected.
        HighScores::get(name).commit(user != nullptr ? user->name() : std::string());
        saved_games->new_game(name);
    } else {
        saved_games->load(name);
    }
    Game* game = saved_games->game();
    // With no game made or loaded there is nothing to attach, and no starter runs.
    if (game == nullptr)
        return;
    // Comes before the starter runs, so that the starter finds a game that already knows its
    // session and can reach the player.
    game->attach_session(owner);
    // The old starter goes first: it may hold screens of the game it started.
    starter.reset();
    // A name without a registered starter gives null: the game is then current and attached, but
    // nothing is started for it.
    starter = GameStarterRegistry::create(name);
    if (starter != nullptr)
        starter->start(owner);
}

void GameSession::Impl::on_patches_url(const std::string& url)
{
    // Built before the lock is taken, so the lock covers only the exchange. An empty address
    // leaves this null, and the swap then empties the slot.
    std::shared_ptr<kite::patches::PatchesDownloader> made;
    if (!url.empty())
        made =
            std::make_shared<kite::patches::PatchesDownloader>(url, kite::publisher_name(), "ne", kite::language_id());
    {
        Kite::CritSectLock lock(patches_lock);
        made.swap(patches_downloader);
    }
    // The previous downloader goes here, outside the lock, unless another thread still holds it; then it goes
    // with that thread's last reference.
    made.reset();
}

GameSession::GameSession(kite::App* app) : impl_(std::make_unique<Impl>(app, this)) {}

GameSession::~GameSession()
{
    // Runs while impl_ is still whole, so the user and the saved games can be written. The high
    // scores are saved even when no user is selected.
    save();
    HighScores::save_all();
}

kite::App* GameSession::app() const { return impl_->app; }

screens::ScreenSystem* GameSession::screen_system() const
{
    if (impl_->test_screens != nullptr)
        return impl_->test_screens;
    return impl_->app != nullptr ? impl_->app->screen_system() : nullptr;
}

UserList& GameSession::users() { return impl_->users; }

User* GameSession::user() const { return impl_->user.get(); }

bool GameSession::has_user() const { return impl_->user != nullptr; }

// Null without a selected user, and also when the saved games hold no current game.
Game* GameSession::game() const { return impl_->saved_games != nullptr ? impl_->saved_games->game() : nullptr; }

SavedGames* GameSession::saved_games() const { return impl_->saved_games.get(); }

void GameSession::select_user(const boost::shared_ptr<User>& user)
{
    impl_->user = user;
    // Deselecting drops the saved games too, so start_game throws until a user is chosen again.
    if (user == nullptr) {
        impl_->saved_games.reset();
        return;
    }
    // A profile's folder is always a plain number (UserList drops any other), so these paths stay inside the
    // profiles folders.
    const std::string folder = kite::profiles_dir() + "/" + user->folder();
    const std::string file = std::string("/adventure") + game_file_suffix;
    const std::string current = folder + file;
    const std::string legacy = kite::legacy_profiles_dir() + "/" + user->folder() + file;
    // The older save is copied only when the current folder has none, so newer progress is not
    // overwritten. This comes before SavedGames is made, which then finds the file in place.
    if (!file_exists(current.c_str()) && file_exists(legacy.c_str()))
        duplicate_file(legacy.c_str(), current.c_str(), false);
    // The old object goes before the new one is built; assignment alone would have both alive for
    // a moment.
    impl_->saved_games.reset();
    impl_->saved_games = std::make_unique<SavedGames>(folder);
}

void GameSession::start_game(const std::string& name)
{
    // The name becomes a file name in the profile's folder.
    if (!is_plain_name(name))
        throw std::invalid_argument("Invalid game name: " + name);
    // Checked before exists is called through the same pointer.
    if (impl_->saved_games == nullptr)
        throw std::logic_error("A game is started without a selected user");
    // With nothing saved under the name there is nothing to continue, so the question is skipped.
    if (!impl_->saved_games->exists(name)) {
        impl_->start(name, true);
        return;
    }
    const NewOrContinueQuestion::Asker& ask = NewOrContinueQuestion::asker();
    // Without an asker the saved game is neither loaded nor replaced.
    if (!ask)
        return;
    Impl* impl = impl_.get();
    const std::weak_ptr<int> alive = impl_->alive;
    // The answer may come after this call has returned, so the name is captured by value. The weak
    // token is tested before the plain impl pointer is used, as that pointer alone cannot tell
    // whether the session still exists.
    impl_->question = ask(impl_->app, [impl, alive, name](NewOrContinueQuestion::Result result) {
        if (!alive.expired())
            impl->on_new_or_continue(name, result);
    });
    screens::ScreenSystem* screens = screen_system();
    if (screens && impl_->question)
        screens->push_overlay(impl_->question);
}

void GameSession::save()
{
    // Without a user nothing is written, as there is no profile to write to.
    if (impl_->user == nullptr)
        return;
    impl_->users.save_user(impl_->user);
    if (impl_->saved_games != nullptr)
        impl_->saved_games->save();
}

void GameSession::close_game()
{
    if (impl_->user == nullptr)
        return;
    // Saves before closing, while the game can still be written. The user and the SavedGames
    // object stay, so another game can be started without selecting the user again.
    save();
    if (impl_->saved_games != nullptr)
        impl_->saved_games->close();
}

bool GameSession::is_exit_requested() const { return impl_->exit_requested; }

void GameSession::set_exit_requested(bool requested) { impl_->exit_requested = requested; }

// The first call makes the binding, which delivers the address at once, so that call can already
// return a downloader. The result is null while the address is empty. The caller gets its own
// shared reference, which keeps the downloader alive even if a new address replaces it in the
// slot.
std::shared_ptr<kite::patches::PatchesDownloader> GameSession::patches_downloader()
{
    Kite::CritSectLock lock(impl_->patches_lock);
    if (!impl_->patches_bound) {
        // Set first: the binding calls on_patches_url at once, which re-enters this lock.
        impl_->patches_bound = true;
        impl_->patches_url_holder =
            std::make_unique<kite::KitePropertyHolder>("root/common/url_for_patches", kite::common_property_manager_id);
        // The callback keeps a plain pointer to Impl, which owns the binding and releases it first
        // in its destructor.
        Impl* impl = impl_.get();
        impl_->patches_url_holder->get_string("url", "",
                                              properties::make_property_value_updater<const std::string&>(
                                                  [impl](const std::string& url) { impl->on_patches_url(url); }));
    }
    return impl_->patches_downloader;
}

NewOrContinueQuestion::Asker& NewOrContinueQuestion::asker()
{
    // One asker for the whole program, empty until someone assigns through the returned reference.
    static Asker asker;
    return asker;
}

std::map<std::string, GameStarterRegistry::Creator>& GameStarterRegistry::creators()
{
    // Built on the first call, so a starter registered during static initialisation finds the map
    // ready whatever the order of the source files.
    static std::map<std::string, Creator> map;
    return map;
}

std::unique_ptr<GameStarter> GameStarterRegistry::create(const std::string& name)
{
    const auto found = creators().find(name);
    if (found == creators().end())
        return nullptr;
    return std::unique_ptr<GameStarter>(found->second());
}

// A second creator under the same name replaces the first.
void GameStarterRegistry::add(const std::string& name, Creator creator) { creators()[name] = std::move(creator); }

bool GameStarterRegistry::has(const std::string& name) { return creators().count(name) != 0; }

// The testing functions below reach the session's private state through this struct.
struct GameSessionTesting {
    static GameSession::Impl& impl(GameSession& session) { return *session.impl_; }
};

namespace testing {

void set_screen_system(GameSession& session, screens::ScreenSystem* screens)
{
    // The pointer is not owned; null brings back the application's screen system.
    GameSessionTesting::impl(session).test_screens = screens;
}

std::shared_ptr<kite::BasicScreen> question(GameSession& session) { return GameSessionTesting::impl(session).question; }

GameStarter* starter(GameSession& session) { return GameSessionTesting::impl(session).starter.get(); }

} // namespace testing

} // namespace oxlin::brackenfold
