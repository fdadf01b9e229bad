// The game session: starting a game with and without a saved one, the new-or-continue answers, selecting
// profiles (the older profiles folder's game, dropping the previous game), saving, the starters, and the patch
// downloader slot shared with the background patch thread.
#include "game/session/game_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "game/screens/front/new_or_continue_game_screen.h"
#include "game/screens/town/adventure_game_starter.h"
#include "game/screens/town/global_map_screen.h"
#include "game/session/game.h"
#include "game/session/game_session_testing.h"
#include "game/session/high_scores.h"
#include "game/session/saved_games.h"
#include "game/vira/vira.h"
#include "oxlin_kite/app/app_paths.h"
#include "oxlin_kite/app/patches.h"
#include "oxlin_kite/gui/screens/screen_stack.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "tests/game/session/profiles_support.h"
#include "tests/support/http_server.h"

namespace {

using oxlin::brackenfold::AdventureGameStarter;
using oxlin::brackenfold::GameSession;
using oxlin::brackenfold::GameStarter;
using oxlin::brackenfold::GameStarterRegistry;
using oxlin::brackenfold::GlobalMapScreen;
using oxlin::brackenfold::HighScores;
using oxlin::brackenfold::NewOrContinueGameScreen;
using oxlin::brackenfold::User;
namespace hooks = oxlin::brackenfold::testing;
using namespace profiles_test;

// Gives each test a session whose screens go to a stack owned by the fixture, so that pushes can
// be read back. The pending question and the running starter are reached through the testing
// hooks.
class Session : public Profiles {
protected:
    void SetUp() override
    {
        Profiles::SetUp();
        write_properties("", R"(<common gold_at_start="100" water_at_start="5"/>)");
        write_default_items(); // a new game takes its sword from the items
        session = std::make_unique<GameSession>(nullptr);
        hooks::set_screen_system(*session, &screens);
    }
    void TearDown() override
    {
        // The session goes first: it holds a pointer to screens, and its end writes the profile
        // and the loaded score tables, so the stack and the folders must still be there. The base
        // class comes last.
        session.reset();
        screens.reset();
        Profiles::TearDown();
    }

    // A saved profile "anna" (folder "0"), selected.
    boost::shared_ptr<User> select_anna()
    {
        auto anna = session->users().create_user("anna");
        // create_user alone leaves no user.dat behind, so the profile is saved explicitly before
        // it is selected.
        session->users().save_user(anna);
        session->select_user(anna);
        return anna;
    }
    static std::string game_file(const std::string& folder = "0")
    {
        return profiles() + "/" + folder + "/adventure.game";
    }
    static std::string hs() { return oxlin::kite::high_scores_path("adventure"); }

    // The stack a screen was pushed on (the basic screens' own accessor answers only for the framework's).
    static oxlin::screens::ScreenSystem* pushed_on(const oxlin::screens::Screen& screen)
    {
        return screen.screen_system();
    }

    // The screen of the pending question, or null.
    std::shared_ptr<NewOrContinueGameScreen> asked() const
    {
        // The cast also gives null when the held question is a screen of another type.
        return std::dynamic_pointer_cast<NewOrContinueGameScreen>(hooks::question(*session));
    }

    // The map the running starter opened, or null.
    GlobalMapScreen* map() const
    {
        // Null at either step gives null: no starter, a starter of another kind, or a screen that
        // is no map. The raw pointer keeps nothing alive, so use it only while the session holds
        // its starter.
        auto* starter = dynamic_cast<AdventureGameStarter*>(hooks::starter(*session));
        return starter != nullptr ? dynamic_cast<GlobalMapScreen*>(starter->screen().get()) : nullptr;
    }

    // Declared before session, so that the reverse order of member destruction also ends the
    // session before its stack.
    oxlin::screens::ScreenSystem screens;
    std::unique_ptr<GameSession> session;
};

TEST_F(Session, WithoutASaveANewGameStartsAtOnce)
{
    EXPECT_FALSE(session->has_user());
    EXPECT_EQ(session->game(), nullptr);
    select_anna();
    EXPECT_EQ(session->user()->name(), "anna");
    EXPECT_EQ(session->saved_games()->folder(), profiles() + "/0");

    // Anna's folder has no adventure.game, so there is nothing to ask and the game is made within
    // this call.
    session->start_game("adventure");
    ASSERT_NE(session->game(), nullptr);
    EXPECT_EQ(session->game()->name(), "adventure");
    EXPECT_EQ(session->game()->session(), session.get());
    EXPECT_TRUE(exists(hs())) << "a new game writes its high-score table";
    EXPECT_EQ(hooks::question(*session), nullptr);

    ASSERT_NE(map(), nullptr);
    EXPECT_EQ(map()->session(), session.get());
    EXPECT_EQ(pushed_on(*map()), &screens);
    EXPECT_FALSE(map()->is_overlay());
    // Pushes are carried out when the stack calculates, so top() is read only afterwards.
    screens.calculate();
    EXPECT_EQ(screens.top().get(), map());
}

TEST_F(Session, WithASaveTheQuestionDecides)
{
    // Answer 0 makes a game and opens its map, leaving the old save on disk. Answer 1 tries to
    // continue, but the bytes "saved" are no readable game, so neither game nor map appears and
    // the file is renamed. Answer 2 starts nothing and leaves the file alone.
    struct Case {
        int result;
        bool game;
        bool started;
    };
    for (const Case c : {Case{0, true, true}, Case{1, false, false}, Case{2, false, false}}) {
        SCOPED_TRACE(c.result);
        select_anna();
        // A name made again gets a new folder.
        const std::string file = session->saved_games()->path("adventure");
        write_bytes(file, "saved");
        session->start_game("adventure");
        auto question = asked();
        ASSERT_NE(question, nullptr);
        screens.calculate();
        EXPECT_TRUE(question->is_overlay());
        EXPECT_EQ(screens.top(), question);
        EXPECT_EQ(pushed_on(*question), &screens);
        // Nothing starts until the question answers.
        EXPECT_EQ(session->game(), nullptr);
        EXPECT_EQ(hooks::starter(*session), nullptr);

        question->answer(static_cast<NewOrContinueGameScreen::Result>(c.result));
        EXPECT_EQ(session->game() != nullptr, c.game);
        EXPECT_EQ(map() != nullptr, c.started);
        // A saved game that cannot be read is kept aside on continuing, and stays where it is otherwise.
        EXPECT_EQ(exists(file), c.result != 1);
        EXPECT_EQ(exists(file + ".bad"), c.result == 1);
        // The question stays held after it answered.
        EXPECT_EQ(hooks::question(*session), question);

        // Ending the old session writes anna's profile, so she is removed only afterwards, through
        // the new session's users. The stack is emptied last, so the next round does not find this
        // round's screens on it.
        session = std::make_unique<GameSession>(nullptr);
        hooks::set_screen_system(*session, &screens);
        session->users().remove_user("anna");
        screens.reset();
    }
}

TEST_F(Session, AnUnknownAnswerIsAnError)
{
    select_anna();
    // The bytes need not be a readable game: a file at this path is enough to bring up the
    // question.
    write_bytes(game_file(), "saved");
    session->start_game("adventure");
    try {
        // 7 lies outside the answers 0 to 2 used above. The error comes straight out of answer to
        // its caller, and no game is left behind.
        asked()->answer(static_cast<NewOrContinueGameScreen::Result>(7));
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Unknown new_or_continue_game_result");
    }
    EXPECT_EQ(session->game(), nullptr);
}

TEST_F(Session, AQuestionAnsweredAfterTheSessionWentReachesNothing)
{
    select_anna();
    write_bytes(game_file(), "saved");
    session->start_game("adventure");
    // This shared copy keeps the question alive past the session, so its answer arrives when there
    // is no session to act on it. A new game would have written the score table, so the missing
    // file shows that none was started.
    const auto question = asked();
    ASSERT_NE(question, nullptr);
    session.reset();
    question->answer(NewOrContinueGameScreen::new_game);
    EXPECT_FALSE(exists(hs()));
}

TEST_F(Session, NamesThatAreNoPlainNamesAndMissingUsersAreRefused)
{
    EXPECT_THROW(session->start_game("adventure"), std::logic_error) << "no user selected";
    select_anna();
    // The name becomes part of a file path, so parent steps, the empty name and both kinds of
    // slash are refused. From folder 0, "../x" would climb to x.game directly under the profiles
    // folder. The expected type is narrower than the logic_error for a missing user, which is its
    // base class.
    for (const char* bad : {"../x", "", "a/b", "..\\x"}) {
        EXPECT_THROW(session->start_game(bad), std::invalid_argument) << bad;
        EXPECT_EQ(session->game(), nullptr);
    }
    EXPECT_FALSE(exists(profiles() + "/x.game"));
    EXPECT_FALSE(exists(profiles() + "/x.hs"));

    // A plain name without a starter makes the game and starts nothing.
    session->start_game("sandbox");
    ASSERT_NE(session->game(), nullptr);
    EXPECT_EQ(session->game()->name(), "sandbox");
    EXPECT_EQ(hooks::starter(*session), nullptr);
    // Both halves are needed: an empty stack could still have a push waiting among its commands.
    EXPECT_TRUE(screens.is_empty() && screens.has_no_commands());
}

TEST_F(Session, SelectingCopiesALegacyGameOnlyWhenTheCurrentOneIsMissing)
{
    auto anna = session->users().create_user("anna");
    auto bob = session->users().create_user("bob");
    // Anna has folder 0 and bob folder 1. Both have an older game, but only bob also has a current
    // one, which the copy must not overwrite.
    write_bytes(legacy() + "/0/adventure.game", "legacy anna");
    write_bytes(legacy() + "/1/adventure.game", "legacy bob");
    write_bytes(game_file("1"), "current bob");

    session->select_user(anna);
    EXPECT_EQ(read_bytes(game_file("0")), "legacy anna");
    session->select_user(bob);
    EXPECT_EQ(read_bytes(game_file("1")), "current bob");
    // An empty pointer deselects: the user, the saved games and the game go together.
    session->select_user({});
    EXPECT_FALSE(session->has_user());
    EXPECT_EQ(session->saved_games(), nullptr);
    EXPECT_EQ(session->game(), nullptr);
}

TEST_F(Session, SelectingAnotherUserDropsTheGameUnsaved)
{
    select_anna();
    session->start_game("adventure");
    ASSERT_NE(session->game(), nullptr);
    // Bob is created but not saved, so a user.dat in folder 1 could come only from selecting him.
    auto bob = session->users().create_user("bob");
    session->select_user(bob);
    EXPECT_EQ(session->user()->name(), "bob");
    EXPECT_EQ(session->game(), nullptr);
    EXPECT_FALSE(exists(profiles() + "/1/user.dat")) << "nothing is saved on selection";
}

TEST_F(Session, SaveCloseAndTheEndOfTheSessionWriteTheProfile)
{
    auto anna = select_anna();
    const std::string dat = profiles() + "/0/user.dat";
    session->start_game("adventure");

    anna->add_flag("first_flower");
    session->save();
    // The whole file is compared here, while first_flower is the only flag. The later checks
    // search for the newest flag alone, since the earlier ones stay in the file.
    EXPECT_EQ(read_bytes(dat), header() + u32(0) + u32(1) + str("first_flower"));
    ASSERT_NE(session->game(), nullptr);

    // A farm day's start saves through the session.
    anna->add_flag("day_start");
    // No save is called here, so the new flag can reach user.dat only by way of start_day, from
    // the farm through its game to the session.
    session->game()->vira("location_1")->start_day();
    EXPECT_NE(read_bytes(dat).find("day_start"), std::string::npos);

    anna->add_flag("second");
    // Closing saves the profile and drops the game, but the user stays selected.
    session->close_game();
    EXPECT_EQ(session->game(), nullptr);
    EXPECT_TRUE(session->has_user());
    EXPECT_NE(read_bytes(dat).find("second"), std::string::npos);

    // The end of the session saves the profile and every loaded table; the end of the program none.
    anna->add_flag("third");
    // Getting a table is enough to load it into the set that the session writes at its end. The
    // other table's file is removed next, so both files found afterwards must come from the reset.
    HighScores::get("second_game");
    std::filesystem::remove(native(hs()));
    session.reset();
    EXPECT_NE(read_bytes(dat).find("third"), std::string::npos);
    EXPECT_TRUE(exists(hs()));
    EXPECT_TRUE(exists(oxlin::kite::high_scores_path("second_game")));
}

TEST(GameStarters, RegistryFindsAdventureAndStoresCreators)
{
    EXPECT_NE(dynamic_cast<AdventureGameStarter*>(GameStarterRegistry::create("adventure").get()), nullptr);
    // An unknown name gives null, not an error; start_game with "sandbox" above relies on this to
    // make a game without a starter.
    EXPECT_EQ(GameStarterRegistry::create("no_such_game"), nullptr);

    struct Counting : GameStarter {
        void start(GameSession*) override {}
    };
    GameStarterRegistry::add("counting", [] { return new Counting(); });
    EXPECT_NE(dynamic_cast<Counting*>(GameStarterRegistry::create("counting").get()), nullptr);
    // Adding a name again replaces its creator. An empty creator is stored as it is and fails only
    // when create calls it, with the standard library's bad_function_call.
    GameStarterRegistry::add("counting", GameStarterRegistry::Creator());
    EXPECT_THROW(GameStarterRegistry::create("counting"), std::bad_function_call);
}

// The patch server address lives in the common property file.
class PatchSlot : public Session {
protected:
    void set_url(const std::string& url)
    {
        oxlin::kite::KitePropertyHolder holder("root/common/url_for_patches", oxlin::kite::common_property_manager_id);
        // A failed ASSERT leaves only this helper; the test that called it runs on.
        ASSERT_NE(holder.properties(), nullptr);
        holder.get_string("url", "");
        holder.properties()->property("url")->set_value(url);
    }
};

TEST_F(PatchSlot, TheEmptyDefaultMakesNoDownloader)
{
    // Asked twice because the first call binds the address and later ones only return the slot;
    // both ways must give null.
    EXPECT_EQ(session->patches_downloader(), nullptr);
    EXPECT_EQ(session->patches_downloader(), nullptr);
}

TEST_F(PatchSlot, AReplacementNeverFreesTheDownloaderAnotherThreadHolds)
{
    // Each server has a single error response to give, so no patch list arrives: the test is about
    // the lifetime of the downloaders, not about patches.
    ox_test::HttpTestServer first({{"HTTP/1.1 500 Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"}});
    ox_test::HttpTestServer second({{"HTTP/1.1 500 Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"}});
    set_url(first.url());
    // The first call binds the address on this thread, as the background downloader's start does.
    std::weak_ptr<oxlin::kite::patches::PatchesDownloader> watched = session->patches_downloader();
    // The test keeps only a weak reference, so it does not prolong the life it is measuring.
    ASSERT_FALSE(watched.expired());

    // holding tells the main thread that the worker has its reference, and release tells the
    // worker that the replacement is over. alive_while_held carries the worker's finding back, to
    // be checked after the join.
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    std::atomic<bool> alive_while_held{true};
    std::thread worker([&] {
        auto held = session->patches_downloader();
        holding = true;
        // Both waiting loops give up after 5000 turns of at least 1 ms, so a lost signal costs
        // some seconds instead of hanging the test.
        for (int i = 0; i < 5000 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Still usable: the replacement left this reference alone.
        alive_while_held = held != nullptr && held.get() == watched.lock().get();
        if (held != nullptr)
            (void)held->is_list_received();
    });
    for (int i = 0; i < 5000 && !holding; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(holding);

    // lock() makes a temporary owner that goes at the end of the statement, so this comparison
    // leaves no reference behind.
    EXPECT_EQ(session->patches_downloader(), watched.lock()) << "later calls only return the slot";
    // Once the address changes, the slot gives a new downloader and lets go of the first. The
    // worker's reference is then the last one, so watched must be alive before the join and
    // expired after it.
    set_url(second.url());
    const auto replaced = session->patches_downloader();
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced, watched.lock());
    EXPECT_FALSE(watched.expired()) << "the worker still holds the first downloader";
    release = true;
    // Joining comes before the last checks: only then has held gone out of scope and
    // alive_while_held its final value.
    worker.join();
    EXPECT_TRUE(alive_while_held);
    EXPECT_TRUE(watched.expired()) << "the first downloader goes with the worker's last reference";

    set_url("");
    EXPECT_EQ(session->patches_downloader(), nullptr);
}

} // namespace
