// Every text the game's drawn message box can show, on our own data set, each over a screen as the player meets
// it and held to the readable-screens check: the notices with OK, the questions with Yes and No. A name typed to
// its field's full width stands in the delete question, the longest it can be.
#include <memory>
#include <string>

#include "game/screens/common/message_screen.h"
#include "oxlin_kite/gui/skins/placeholder_map.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "tests/game/readable/support/readable_check.h"
#include "tests/game/screens/support/our_data_harness.h"

namespace {

using namespace oxlin::brackenfold;
namespace readable = oxlin::brackenfold::readable;

#ifdef OX_BRACKENFOLD_PATH

class EveryMessageBoxOnOurData : public oxlin::brackenfold::testing::OurDataSession {};

TEST_F(EveryMessageBoxOnOurData, EachTextReadsInItsBox)
{
    struct Case {
        const char* key;
        int buttons; // 0: OK; 1: Yes and No
    };
    const Case cases[] = {
        {"root/@patches_download_successful", 0},       {"root/tutorial/@game_fin", 0},
        {"root/tutorial/@game_quests_done", 0},         {"root/vira_warning/@low_water", 1},
        {"root/vira_warning/@full_storage", 1},         {"root/vira_warning/@low_storage_capacity", 1},
        {"root/new_or_continue_game/@confirmation", 1}, {"root/delete_confirmation/@text", 1},
    };
    push_test_screen();
    std::string found;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        oxlin::kite::PlaceholderMap<wchar_t> names;
        names.set(L"%name%", L"WWWWWWWWWWWW");
        const std::wstring text = oxlin::kite::get_skin().get_formatted_text(c.key, names);
        ASSERT_FALSE(text.empty());
        auto box = std::make_shared<MessageScreen>(&app, c.buttons, text, MessageScreen::Callback());
        system().push_overlay(box);
        // Past the fade-in.
        steps(12);
        ASSERT_EQ(system().top(), box);
        std::string name = c.key;
        for (char& ch : name)
            if (ch == '/' || ch == '@')
                ch = '_';
        name = "message_box_" + name;
        const readable::Look look = readable::take_look(*app.mWidgetManager, &system(), name);
        for (const auto& f : readable::check(look))
            found += readable::describe(name, f) + "\n";
        screenshot(name);
        system().pop_top();
        steps(12);
    }
    EXPECT_TRUE(found.empty()) << found;
}

#endif

} // namespace
