// The front screens' dialogs on our own data set as a player opens them, each held to the readable-screens check:
// the options with every switch on and every switch off, the question between a saved game and a new one, and the
// high scores with the player's own line marked. The recorded runs pass most of these by, or see one state only.
#include <memory>
#include <string>

#include "game/services/user_options.h"
#include "game/screens/front/high_scores_screen.h"
#include "game/screens/front/new_or_continue_game_screen.h"
#include "game/screens/front/options_screen.h"
#include "game/session/game_session.h"
#include "game/session/high_scores.h"
#include "tests/game/readable/support/readable_check.h"
#include "tests/game/screens/support/our_data_harness.h"

namespace {

using namespace oxlin::brackenfold;
namespace readable = oxlin::brackenfold::readable;

#ifdef OX_BRACKENFOLD_PATH

class EveryFrontDialogOnOurData : public oxlin::brackenfold::testing::OurDataSession {
protected:
    // Pushes the overlay over the test screen, past its fade-in, and reads it; its failures, one a line.
    std::string open_and_read(const std::shared_ptr<oxlin::screens::Screen>& screen, const std::string& name)
    {
        if (!test_screen)
            push_test_screen();
        system().push_overlay(screen);
        steps(20);
        EXPECT_EQ(system().top(), screen) << name;
        const readable::Look look = readable::take_look(*app.mWidgetManager, &system(), name);
        const auto failures = readable::check(look);
        std::string found;
        for (const auto& f : failures)
            found += readable::describe(name, f) + "\n";
        screenshot(name + "_on_our_data");
        if (!failures.empty())
            readable::write_marked(std::filesystem::path(OX_SCREENSHOT_DIR) / (name + "_marked.png"), look, failures);
        system().pop_top();
        steps(20);
        return found;
    }
};

TEST_F(EveryFrontDialogOnOurData, EachReadsInEachOfItsStates)
{
    std::string found;
    for (const bool on : {true, false}) {
        set_full_screen_option(on);
        set_custom_cursor_option(on);
        set_game_warnings_option(on);
        found += open_and_read(std::make_shared<OptionsScreen>(session.get()),
                               std::string("options_switches_") + (on ? "on" : "off"));
    }
    found += open_and_read(std::make_shared<NewOrContinueGameScreen>(&app, [](NewOrContinueGameScreen::Result) {}),
                           "new_or_continue");
    HighScores::Entry player;
    player.name = "WWWWWWWWWWWW";
    player.days = 99;
    player.money = 999999;
    found += open_and_read(std::make_shared<HighScoresScreen>(&app, "adventure", 0, player), "high_scores_marked");
    found +=
        open_and_read(std::make_shared<HighScoresScreen>(&app, "adventure", -1, HighScores::Entry()), "high_scores");
    EXPECT_TRUE(found.empty()) << found;
}

#endif

} // namespace
