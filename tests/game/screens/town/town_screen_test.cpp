// The town screen on a real game's town made from a fixture quest file: the characters and their tooltips, the
// featured talker, clicks into the quest overlays, the farm-day hand-over, activation rules, the menu, the hint
// balloons (the shop hint's colour follower among them), and the characters' pictures, fades and input filters.
#include <memory>
#include <string>
#include <vector>

#include "game/screens/common/message_screen.h"
#include "game/screens/farm/farm_day_dialogs.h"
#include "game/screens/shop/shop_screen_vira.h"
#include "game/screens/town/quest_dialog_screen.h"
#include "game/screens/town/quest_info_screen.h"
#include "game/screens/town/select_quest_dialog_screen.h"
#include "game/screens/town/town_screen.h"
#include "game/towns/quest_manager.h"
#include "game/towns/simple_town.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "oxlin_kite/gui/controls/text_tooltip.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/screens/input.h"
#include "kite_base/properties/kite_property_manager.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/property_tree.h"
#include "oxlin_kite/quests/quest.h"
#include "oxlin_kite/quests/quests.h"
#include "tests/game/screens/farm/hud_support.h"

namespace {

using namespace oxlin::brackenfold;
using Holder = TownScreen::QuestHolderControl;

// anna offers one step, bert two; carl's quest waits for a mark.
const char* const two_characters = R"(<?xml version="1.0" encoding="utf-8"?>
<quests>
<qa enabled_sub_quests="a"><sub_quests><a holder="anna"><dialog><phrase text="hello"/></dialog></a></sub_quests></qa>
<qb enabled_sub_quests="b1; b2"><sub_quests>
  <b1 holder="bert"><dialog><phrase text="one"/></dialog></b1>
  <b2 holder="bert"><dialog><phrase text="two"/></dialog></b2></sub_quests></qb>
</quests>)";
const char* const one_character = R"(<?xml version="1.0" encoding="utf-8"?>
<quests>
<qa enabled_sub_quests="a"><sub_quests><a holder="anna"><dialog><phrase text="hello"/></dialog></a></sub_quests></qa>
</quests>)";

// anna asks one question: what the player saw of it can stay unchanged, so the town can be without news.
const char* const one_question = R"(<?xml version="1.0" encoding="utf-8"?>
<quests>
<qa enabled_sub_quests="a"><sub_quests><a holder="anna"><dialog><question text="buy?"><answer text="yes"/>
</question></dialog></a></sub_quests></qa>
</quests>)";

const char* const layout = R"(<locations><location_1><quest_holders>
  <anna image="anna" position="100; 100"/><bert image="bert" position="300; 100"/>
</quest_holders></location_1></locations>
<town_screen><large_quest_holder position="500; 50"/><shop_screen_vira position="600; 500" dimensions="100; 30"/>
  <show_vira_tt color="0; 0; 0"/></town_screen>)";

class TownScreenTest : public hud_test::Hud {
protected:
    void SetUp() override
    {
        Hud::SetUp();
        for (const char* name : {"anna", "bert"}) {
            tables().path_images[std::string("data/game/towns/quests/") + name] = cornered(40, 60);
            tables().path_images[std::string("data/game/towns/quests/talkers/") + name] = cornered(80, 120);
        }
        tables().set_text("root/characters/@anna", L"Anna");
        tables().set_text("root/tutorial/@game_quests_done", L"All done");
    }
    void TearDown() override
    {
        town_screen.reset();
        screens.reset();
        Hud::TearDown();
    }
    // A picture whose top-left 4 x 4 corner is transparent.
    static std::shared_ptr<Kite::MemoryImage> cornered(int w, int h)
    {
        auto image = std::make_shared<Kite::MemoryImage>();
        image->Create(w, h);
        std::uint32_t* bits = image->GetBits();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bits[y * w + x] = (x < 4 && y < 4) ? 0x00000000u : 0xFFC08020u;
        return image;
    }

    void open(const char* quests = two_characters, bool enable_farm = true)
    {
        write_document("locations/location_1_quests.xml", quests);
        start_session(layout);
        if (enable_farm)
            game->enable_vira("location_1");
        else
            game->disable_vira("location_1");
        // A first visit with nothing opened would go straight back to the map.
        game->clear_new_location();
        // The first visit's hint waits for a close-up drawn whole (the first-town run shows it): read here.
        session->user()->add_flag("town_talker");
        bottom = std::make_shared<BFBasicScreen>(&screens, "");
        screens.push(bottom);
        town_screen = std::make_shared<TownScreen>(
            session.get(), [this] { ++started; }, [this] { ++done; });
        screens.push(town_screen);
        screens.calculate();
        // A new game queues the town's first tutorial hints: seen once, then the town is on top.
        for (int i = 0; i < 10 && screens.top() != town_screen; ++i) {
            screens.pop_top();
            screens.calculate();
        }
        ASSERT_EQ(screens.top(), town_screen);
    }
    std::vector<std::string> holder_names() const
    {
        std::vector<std::string> names;
        for (const auto& h : town_screen->holders())
            names.push_back(h->name());
        return names;
    }
    Holder* holder(const std::string& name) const
    {
        for (const auto& h : town_screen->holders())
            if (h->name() == name)
                return h.get();
        return nullptr;
    }
    // An overlay pushed over the town and popped again: the town is activated once more.
    void reactivate()
    {
        auto overlay = std::make_shared<BFBasicScreen>(&screens, "");
        screens.push_overlay(overlay);
        screens.calculate();
        screens.pop_top();
        screens.calculate();
    }
    // Pops whatever the town put on top, which activates the town again.
    void pop_overlay()
    {
        screens.pop_top();
        screens.calculate();
    }
    static bool click(oxlin::kite::Control& control, int x, int y)
    {
        oxlin::kite::Input input;
        input.set_position(oxlin::math::Point2<int>(x, y));
        const oxlin::kite::SelectPressEvent press(&input);
        return control.on_event(press).get();
    }
    QuestManager& quests() { return *town_screen->town()->quest_manager(); }

    std::shared_ptr<BFBasicScreen> bottom;
    std::shared_ptr<TownScreen> town_screen;
    int started = 0;
    int done = 0;
};

TEST_F(TownScreenTest, BuildsOneHolderPerOfferingCharacterInOrder)
{
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        open(two_characters, enabled);
        EXPECT_EQ(town_screen->shop_button().is_enabled(), enabled);
        EXPECT_FALSE(town_screen->quest_info_button().is_visible());
        EXPECT_EQ(holder_names(), (std::vector<std::string>{"bert", "anna"})) << "the front went to the back";
        // The featured holder hands its tooltip to the large one.
        EXPECT_EQ(holder("anna")->tooltip(), nullptr);
        auto* anna = dynamic_cast<oxlin::kite::TextTooltip*>(town_screen->large_holder()->tooltip().get());
        ASSERT_NE(anna, nullptr);
        EXPECT_EQ(anna->text(), L"Anna");
        auto* bert = dynamic_cast<oxlin::kite::TextTooltip*>(holder("bert")->tooltip().get());
        ASSERT_NE(bert, nullptr);
        EXPECT_EQ(bert->text(), oxlin::kite::get_skin().get_text("root/characters/@bert"));
        EXPECT_EQ(holder("anna")->image()->GetWidth(), 40);
        EXPECT_EQ(holder("anna")->dimensions(), oxlin::math::Dimensions2<int>(40, 60));
        town_screen.reset();
        screens.reset();
        session.reset();
    }
}

// The journal button waits for a note to show: hidden in a town whose journal is bare, shown from the first
// activation after a quest took a note, and a press opens the journal over the town.
TEST_F(TownScreenTest, TheJournalButtonShowsOnceTheJournalHasANote)
{
    tables().add_font("root/quests/font", font_);
    tables().set_text("root/button/quest_info/@label", L"Journal");
    open();
    EXPECT_FALSE(town_screen->quest_info_button().is_visible());
    // A button hands out its tooltip only while hovered: the control's own is read.
    auto* tip = dynamic_cast<oxlin::kite::TextTooltip*>(town_screen->quest_info_button().Control::tooltip().get());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text(), L"Journal");
    oxlin::kite::quests::Quest* qa = quests().quests().find("qa");
    ASSERT_NE(qa, nullptr);
    qa->set_detail(L"met anna");
    reactivate();
    ASSERT_TRUE(town_screen->quest_info_button().is_visible());
    town_screen->quest_info_button().set_pressed(true);
    screens.calculate();
    auto journal = std::dynamic_pointer_cast<QuestInfoScreen>(town_screen->quest_screen());
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(screens.top(), journal);
    ASSERT_EQ(journal->lines().size(), 1u);
    // With the note gone the button hides again at the next activation.
    qa->set_detail(L"");
    pop_overlay();
    EXPECT_FALSE(town_screen->quest_info_button().is_visible());
}

TEST_F(TownScreenTest, NothingOfferedMeansNoHolders)
{
    open(R"(<?xml version="1.0" encoding="utf-8"?><quests/>)");
    EXPECT_TRUE(town_screen->holders().empty());
    EXPECT_EQ(town_screen->large_holder(), nullptr);
}

TEST_F(TownScreenTest, TwoCharactersAreFeaturedInTurnAndClicksOpenTheirOverlays)
{
    open();
    ASSERT_NE(town_screen->large_holder(), nullptr);
    EXPECT_EQ(town_screen->large_holder()->name(), "anna");
    EXPECT_GT(town_screen->large_holder()->fade_speed(), 0.0f);
    EXPECT_LT(town_screen->large_holder()->alpha(), 0.1f) << "fading in from 0";
    EXPECT_LT(holder("anna")->fade_speed(), 0.0f) << "fading out";
    for (int i = 0; i < 40; ++i)
        screens.calculate();
    screenshot(*draw(town_screen->control(), 800, 600), "town_two_characters");
    town_screen->large_holder()->set_alpha(0.0f);

    // A press on a transparent corner is not taken; on an opaque pixel it opens anna's one step.
    Holder& anna = *holder("anna");
    anna.set_alpha(1.0f);
    const auto at = anna.absolute_position();
    EXPECT_FALSE(click(anna, at.x + 1, at.y + 1));
    EXPECT_TRUE(click(anna, at.x + 10, at.y + 10));
    EXPECT_FALSE(town_screen->large_holder()->is_visible());
    EXPECT_EQ(town_screen->current_talker(), &anna);
    screens.calculate();
    EXPECT_NE(std::dynamic_pointer_cast<QuestDialogScreen>(screens.top()), nullptr);

    // Back in town the current talker is skipped: bert is featured.
    pop_overlay();
    ASSERT_NE(town_screen->large_holder(), nullptr);
    EXPECT_EQ(town_screen->large_holder()->name(), "bert");
    EXPECT_GT(anna.fade_speed(), 0.0f) << "fading back in";

    // bert's two steps open the selection; a choice opens its dialog at the next activation.
    Holder& bert = *holder("bert");
    bert.set_alpha(1.0f);
    EXPECT_TRUE(click(bert, bert.absolute_position().x + 10, bert.absolute_position().y + 10));
    screens.calculate();
    auto select = std::dynamic_pointer_cast<SelectQuestDialogScreen>(screens.top());
    ASSERT_NE(select, nullptr);
    select->buttons()[1]->set_pressed(true);
    screens.calculate();
    screens.calculate();
    EXPECT_NE(std::dynamic_pointer_cast<QuestDialogScreen>(screens.top()), nullptr);
    EXPECT_EQ(town_screen->select_screen(), nullptr);
}

TEST_F(TownScreenTest, OneCharacterGetsANewLargeHolderAtEveryFeaturing)
{
    open(one_character);
    auto* first = town_screen->large_holder();
    ASSERT_NE(first, nullptr);
    EXPECT_LT(first->alpha(), 0.1f);
    Holder& anna = *holder("anna");
    anna.set_alpha(1.0f);
    ASSERT_TRUE(click(anna, anna.absolute_position().x + 10, anna.absolute_position().y + 10));
    screens.calculate();
    pop_overlay();
    ASSERT_NE(town_screen->large_holder(), nullptr);
    EXPECT_EQ(town_screen->large_holder()->name(), "anna");
    EXPECT_EQ(town_screen->large_holder()->alpha(), 1.0f) << "right after its dialog";
}

TEST_F(TownScreenTest, EscapeOpensTheMenuAfterTheNextCalculation)
{
    open();
    town_screen->on_escape();
    EXPECT_EQ(screens.top(), town_screen);
    screens.calculate();
    screens.calculate();
    EXPECT_NE(town_screen->game_menu_screen(), nullptr);
    EXPECT_EQ(screens.top(), town_screen->game_menu_screen());
}

TEST_F(TownScreenTest, ToMapClearsInTownAndPops)
{
    open();
    EXPECT_TRUE(game->location_state().in_town);
    town_screen->to_map_button().set_pressed(true);
    screens.calculate();
    EXPECT_FALSE(game->location_state().in_town);
    EXPECT_EQ(screens.top(), bottom);
}

TEST_F(TownScreenTest, AFarmDayStartedInTheShopIsHandedOverAndBackToTheShop)
{
    open(one_question);
    town_screen->shop_button().set_pressed(true);
    town_screen->shop_button().set_pressed(false);
    screens.calculate();
    auto shop = town_screen->shop_screen();
    ASSERT_NE(shop, nullptr);
    shop->start_day();
    EXPECT_TRUE(town_screen->is_start_day_requested());
    EXPECT_EQ(started, 0);
    screens.calculate();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(town_screen->is_farm_day_running());
    EXPECT_TRUE(town_screen->is_back_to_shop());

    // The farm-day screen (here an overlay) goes: the day is done and the shop opens again.
    reactivate();
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(town_screen->is_farm_day_running());
    ASSERT_NE(town_screen->shop_screen(), nullptr);
    screens.calculate();
    EXPECT_EQ(screens.top(), town_screen->shop_screen());

    // Back to town from the shop clears the way back.
    town_screen->shop_screen()->return_to_town();
    screens.calculate();
    EXPECT_EQ(screens.top(), town_screen);
    EXPECT_EQ(town_screen->shop_screen(), nullptr);
}

TEST_F(TownScreenTest, NewsKeepThePlayerInTown)
{
    open(one_character);
    town_screen->shop_button().set_pressed(true);
    screens.calculate();
    town_screen->shop_screen()->start_day();
    screens.calculate();
    ASSERT_TRUE(town_screen->is_back_to_shop());
    // A step told in phrases always counts as news.
    ASSERT_TRUE(quests().has_news());
    reactivate();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(town_screen->shop_screen(), nullptr);
    EXPECT_EQ(screens.top(), town_screen);
}

TEST_F(TownScreenTest, WinWithoutHighScoreAndAnExitRequestPopTheTown)
{
    open();
    game->set_mark("win");
    reactivate();
    EXPECT_EQ(screens.top(), bottom);
    EXPECT_FALSE(game->location_state().in_town);

    town_screen.reset();
    open();
    session->set_exit_requested(true);
    reactivate();
    EXPECT_EQ(screens.top(), bottom);
}

TEST_F(TownScreenTest, ARestoredVisitToTheFarmCountsAsARunningDay)
{
    open();
    game->enter_vira();
    reactivate();
    EXPECT_TRUE(town_screen->is_farm_day_running());
    EXPECT_EQ(done, 0);
}

TEST_F(TownScreenTest, AllQuestsDoneIsToldOnceAndForgottenWhenAQuestOpens)
{
    open(one_character);
    for (const auto& [name, quest] : town_screen->town()->quests().quests())
        quest->set_status(oxlin::kite::quests::QuestStatus::done);
    ASSERT_TRUE(game->all_quests_done());
    reactivate();
    ASSERT_NE(town_screen->message_screen(), nullptr);
    screens.calculate();
    EXPECT_EQ(screens.top(), town_screen->message_screen());
    EXPECT_TRUE(game->has_mark("all_quests_done"));
    const auto told = town_screen->message_screen();
    pop_overlay();
    EXPECT_EQ(town_screen->message_screen(), told) << "not again";
    EXPECT_EQ(screens.top(), town_screen);

    town_screen->town()->quests().find("qa")->set_status(oxlin::kite::quests::QuestStatus::none);
    reactivate();
    EXPECT_FALSE(game->has_mark("all_quests_done"));
}

TEST_F(TownScreenTest, TheTalkerHintWaitsForAnOpaqueCloseUpAndGoesWithTheFirstClick)
{
    open(one_character);
    auto* large = town_screen->large_holder();
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(town_screen->talker_hint(), nullptr);
    for (int i = 0; i < 40 && large->alpha() < 1.0f; ++i)
        screens.calculate();
    ASSERT_EQ(large->alpha(), 1.0f);
    screens.calculate();
    ASSERT_NE(town_screen->talker_hint(), nullptr);
    screenshot(*draw(town_screen->control(), 800, 600), "town_talker_hint");

    ASSERT_TRUE(click(*large, large->absolute_position().x + 10, large->absolute_position().y + 10));
    EXPECT_EQ(town_screen->talker_hint(), nullptr);
    EXPECT_TRUE(session->user()->has_flag("town_talker_large"));
    // The dialog the click opened goes; the next calculation on top brings the shop hint.
    screens.calculate();
    pop_overlay();
    screens.calculate();
    EXPECT_NE(town_screen->shop_hint(), nullptr);
    EXPECT_EQ(town_screen->talker_hint(), nullptr);
}

TEST_F(TownScreenTest, AHalfFadedHolderDrawsAtHalfAlphaAndRestoresTheColouring)
{
    open();
    Holder& anna = *holder("anna");
    anna.set_alpha(0.5f);
    auto picture = std::make_shared<Kite::MemoryImage>();
    picture->Create(40, 60);
    picture->Clear();
    Kite::Graphics g(picture.get());
    g.SetColor(Kite::Color(10, 20, 30, 255));
    anna.on_draw(&g);
    EXPECT_FALSE(g.GetColorizeImages());
    EXPECT_EQ(g.GetColor(), Kite::Color(10, 20, 30, 255));
    const std::uint32_t p = pixel(*picture, 20, 30);
    EXPECT_NEAR(static_cast<int>(p >> 24), 128, 2) << std::hex << p;
    EXPECT_EQ(pixel(*picture, 1, 1) >> 24, 0u) << "the transparent corner";
}

TEST_F(TownScreenTest, TheBackgroundComesAtTheFirstDrawAndGoesWhenHidden)
{
    tables().path_images["data/game/towns/location_1"] = cornered(800, 600);
    open();
    EXPECT_EQ(town_screen->background(), nullptr);
    auto picture = std::make_shared<Kite::MemoryImage>();
    picture->Create(800, 600);
    Kite::Graphics g(picture.get());
    town_screen->control().draw_at(g, 0, 0);
    EXPECT_EQ(town_screen->background(), tables().path_images["data/game/towns/location_1"]);
    town_screen->to_map_button().set_pressed(true);
    screens.calculate();
    EXPECT_EQ(town_screen->background(), nullptr);
}

TEST_F(TownScreenTest, TheShopHintComesAtThe313thCalculationOnTop)
{
    open();
    // The talker hint is the user's first: dismiss it for this test.
    session->user()->add_flag("town_talker_large");
    int calculations = 0;
    while (town_screen->shop_hint() == nullptr && calculations < 400) {
        screens.calculate();
        ++calculations;
    }
    EXPECT_EQ(calculations + 1, 313) << "the town's first calculation on top came with opening it";
    ASSERT_NE(town_screen->shop_hint_text(), nullptr);
    screenshot(*draw(town_screen->control(), 800, 600), "town_shop_hint");

    // The mend: the colour follows edits while the hint stands, and after deactivation an edit touches nothing.
    auto* node = oxlin::kite::properties_of_manager(oxlin::kite::lang_property_manager_id)
                     ->find_node("root/town_screen/show_vira_tt");
    ASSERT_NE(node, nullptr);
    node->property("color")->set_value("10; 20; 30");
    EXPECT_EQ(town_screen->shop_hint_text()->text_spot().color(), Kite::Color(10, 20, 30));
    reactivate();
    EXPECT_EQ(town_screen->shop_hint(), nullptr);
    EXPECT_FLOAT_EQ(town_screen->hint_countdown(), 10.0f - town_screen->step()) << "restarted, one step on top since";
    node->property("color")->set_value("40; 50; 60");
}

TEST_F(TownScreenTest, HoldersFadeWithinBoundsAndFilterInputByAlpha)
{
    open();
    Holder& anna = *holder("anna");
    EXPECT_FLOAT_EQ(town_screen->step(), 0.032f);
    anna.set_alpha(0.9f);
    anna.set_fade_speed(1.0f);
    for (int i = 0; i < 10; ++i)
        anna.advance_fade(town_screen->step());
    EXPECT_EQ(anna.alpha(), 1.0f);
    anna.set_fade_speed(-2.0f);
    anna.advance_fade(town_screen->step());
    EXPECT_FLOAT_EQ(anna.alpha(), 1.0f - 0.064f);
    for (int i = 0; i < 100; ++i)
        anna.advance_fade(town_screen->step());
    EXPECT_EQ(anna.alpha(), 0.0f);

    oxlin::kite::Input input;
    const oxlin::kite::PositionEvent move(&input, oxlin::math::Point2<int>(0, 0));
    struct Case {
        float alpha;
        bool wants;
    };
    for (const Case c : {Case{0.5f, false}, Case{0.51f, true}, Case{1.0f, true}}) {
        anna.set_alpha(c.alpha);
        EXPECT_EQ(anna.wants_event(move).get(), c.wants) << c.alpha;
    }
    auto* large = town_screen->large_holder();
    ASSERT_NE(large, nullptr);
    // The large one takes the pointer once it is more than half faded in (a press a moment after it appears
    // reaches it), and only when full while it fades out.
    struct LargeCase {
        float alpha, speed;
        bool wants;
    };
    for (const LargeCase c : {LargeCase{0.5f, 1.0f, false}, LargeCase{0.8f, 1.0f, true}, LargeCase{1.0f, 1.0f, true},
                              LargeCase{0.99f, -1.0f, false}, LargeCase{1.0f, -1.0f, true}}) {
        large->set_alpha(c.alpha);
        large->set_fade_speed(c.speed);
        EXPECT_EQ(large->wants_event(move).get(), c.wants) << c.alpha << " at " << c.speed;
        const oxlin::kite::SelectPressEvent press(&input);
        EXPECT_EQ(large->wants_event(press).get(), c.wants) << c.alpha << " at " << c.speed;
    }
}

TEST_F(TownScreenTest, AHolderImageOutsideItsFolderLoadsNothing)
{
    open();
    Holder& anna = *holder("anna");
    auto* manager = oxlin::kite::properties_of_manager(oxlin::kite::lang_property_manager_id);
    auto* node = manager->find_node("root/locations/location_1/quest_holders/anna");
    ASSERT_NE(node, nullptr);
    tables().path_images["data/game/towns/x"] = cornered(10, 10);
    node->property("image")->set_value("../x");
    EXPECT_EQ(anna.image()->GetWidth(), 40);
    tables().path_images["data/game/towns/quests/wide"] = cornered(70, 20);
    node->property("image")->set_value("wide");
    EXPECT_EQ(anna.dimensions(), oxlin::math::Dimensions2<int>(70, 20));
}

} // namespace
