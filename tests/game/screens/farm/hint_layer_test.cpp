// The hint layer as event scripts under the manual clock: fast gathers and pours with their ranks and combos,
// the economical pour, the warnings' 3000 ms, the first no-water tutorial's free water, killed bugs, quest items,
// the rising texts, the hearts (and the mended heart counts), and bars whose bug is gone.
#include <functional>
#include <utility>
#include <vector>

#include "game/app/game_clock_testing.h"
#include "game/bugs/bug.h"
#include "game/items/product.h"
#include "game/items/quest_item.h"
#include "game/items/water.h"
#include "game/session/game_events.h"
#include "game/session/users.h"
#include "game/towns/tutorial_manager.h"
#include "tests/game/screens/farm/farm_day_support.h"

namespace {

using oxlin::brackenfold::Bug;
using oxlin::brackenfold::HeartProgress;
using oxlin::brackenfold::Product;
using oxlin::math::Point2;

class HintLayerTest : public farm_day_test::FarmDay {
protected:
    // A product of experience 1 at (200, 100), told as come up.
    Product& fresh_product()
    {
        products.push_back(std::make_unique<Product>());
        products.back()->set_position(Point2<int>(200, 100));
        game->events().product_appear(plant, products.back().get());
        return *products.back();
    }
    void harvest(Product& product) { game->events().product_harvest(plant, &product); }

    oxlin::brackenfold::Vegetation* plant = nullptr;
    std::vector<std::unique_ptr<Product>> products;
};

TEST_F(HintLayerTest, FastGathersRankByTheTimeLeftAndCountTheCombo)
{
    start_farm();
    plant = plant_on(0);
    struct Case {
        float after;
        const wchar_t* bonus;
        const wchar_t* points;
    };
    // One second to gather: more than 0.5 s left is the best rank (x4), more than 0.25 s good (x3), else x2.
    for (const Case& c : {Case{0.3f, L"fast_gather_best", L"+4"}, Case{0.6f, L"fast_gather_good", L"+3"},
                          Case{0.85f, L"fast_gather", L"+2"}}) {
        SCOPED_TRACE(c.after);
        hints().gather_combo = 1;
        hints().floating_texts.clear();
        const int exp = game->exp();
        Product& product = fresh_product();
        run(c.after);
        harvest(product);
        EXPECT_EQ(texts(), (std::vector<std::wstring>{c.bonus, c.points}));
        EXPECT_EQ(game->exp() - exp, std::wcstol(c.points + 1, nullptr, 10));
    }
    // A second fast gather before any fresh product runs out carries the combo.
    hints().floating_texts.clear();
    hints().gather_combo = 1;
    Product& a = fresh_product();
    Product& b = fresh_product();
    run(0.6f);
    harvest(a);
    harvest(b);
    EXPECT_EQ(texts()[2], L"fast_gather_good x2");
}

TEST_F(HintLayerTest, AStaleProductIsPlainAndADayEndStartsTheComboAtTwo)
{
    start_farm();
    plant = plant_on(0);
    Product& old = fresh_product();
    run(1.0f);
    const int exp = game->exp();
    harvest(old);
    EXPECT_EQ(texts(), std::vector<std::wstring>{L"+1"});
    EXPECT_EQ(game->exp(), exp + 1);
    const auto& text = *hints().floating_texts.back().spot;
    EXPECT_EQ(text.font(), oxlin::kite::get_skin().font("root/float_points/font"));
    // The running-out reset the combo to 1; the day end sets 2.
    EXPECT_EQ(hints().gather_combo, 1);
    game->events().day_end();
    EXPECT_TRUE(hints().floating_texts.empty());
    Product& next = fresh_product();
    run(0.6f);
    harvest(next);
    EXPECT_EQ(texts().front(), L"fast_gather_good x2");
}

TEST_F(HintLayerTest, AnEconomicalPourGrantsTwiceAndNoFastBonusAndTheFirstSecondGrantsNothing)
{
    start_farm();
    plant = plant_on(1);
    oxlin::brackenfold::testing::set_time_left(*farm, farm->day_length() - 5.0f);
    game->events().vegetation_hungry(plant);
    hints().hunger_bars[plant].time_left = 2.5f;
    int exp = game->exp();
    hints().on_hunger_period_start(plant, true);
    EXPECT_EQ(texts(), (std::vector<std::wstring>{L"econom_pour", L"+2"}));
    EXPECT_EQ(game->exp(), exp + 2 * plant->exp_for_pour());
    EXPECT_EQ(hints().hungry_plants.count(plant), 1u) << "no fast-pour bonus took the entry";

    // Within the day's first second neither a plain nor a fast pour grants anything.
    auto* other = plant_on(2);
    oxlin::brackenfold::testing::set_time_left(*farm, farm->day_length() - 0.5f);
    hints().floating_texts.clear();
    exp = game->exp();
    hints().on_hunger_period_start(other, true);
    hints().hungry_plants[other] = 0.9f;
    hints().on_hunger_period_start(other, true);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(game->exp(), exp);

    // After it, a fast pour ranks like a fast gather.
    oxlin::brackenfold::testing::set_time_left(*farm, farm->day_length() - 2.0f);
    hints().on_hunger_period_start(other, false);
    EXPECT_EQ(texts(), (std::vector<std::wstring>{L"fast_pour_best", L"+4"}));
}

TEST_F(HintLayerTest, WarningsComeAtMostOnceIn3000MsAndNotInTheFirst3000)
{
    start_farm();
    plant = plant_on(0);
    user().add_flag("first_no_room");
    user().add_flag("first_no_water");
    auto count = [this](const wchar_t* text) {
        const auto all = texts();
        return std::count(all.begin(), all.end(), std::wstring(text));
    };
    game->events().no_room(plant, nullptr);
    game->events().no_water(plant);
    EXPECT_EQ(count(L"no room") + count(L"no water"), 0);
    oxlin::brackenfold::testing::advance_game_time(3000);
    for (int i = 0; i < 3; ++i) {
        game->events().no_room(plant, nullptr);
        game->events().no_water(plant);
    }
    EXPECT_EQ(count(L"no room"), 1);
    EXPECT_EQ(count(L"no water"), 1);
    oxlin::brackenfold::testing::advance_game_time(2999);
    game->events().no_room(plant, nullptr);
    EXPECT_EQ(count(L"no room"), 1);
    oxlin::brackenfold::testing::advance_game_time(1);
    game->events().no_room(plant, nullptr);
    EXPECT_EQ(count(L"no room"), 2);
    // The no-room warning stands 80 pixels above the ridge.
    const auto& spot = *hints().floating_texts.back().spot;
    const int ridge_y = plant->ridge()->position().y;
    EXPECT_EQ(spot.rect().top, ridge_y - (spot.dimensions().height / 2 + 80));
    EXPECT_EQ(spot.color(), Kite::Color(255, 55, 59));
}

TEST_F(HintLayerTest, TheFirstNoWaterQueuesItsTutorialAndFillsTheFirstBarrelOverHalfASecond)
{
    start_farm();
    plant = plant_on(0);
    empty_water();
    oxlin::brackenfold::testing::advance_game_time(5000);
    game->events().no_water(plant);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(game->tutorial_manager().queue("vira_location_1"), std::vector<std::string>{"first_no_water"});
    const int barrel = farm->water_storage().slot_capacity(0);
    ASSERT_EQ(barrel, 10);
    run(0.25f);
    EXPECT_EQ(water_in_stock(), 5);
    run(0.25f);
    EXPECT_EQ(water_in_stock(), 10);
    EXPECT_EQ(hints().free_water_vira, nullptr);

    // Queued already: the next one is the warning; a new start skips the units that find the water full.
    game->events().no_water(plant);
    EXPECT_EQ(texts(), std::vector<std::wstring>{L"no water"});
    add_water(farm->water_capacity() - water_in_stock() - 2);
    hints().free_water_vira = farm;
    hints().free_water_left = 5;
    hints().free_water_rate = 20.0f;
    run(0.5f);
    EXPECT_EQ(water_in_stock(), farm->water_capacity());
    EXPECT_EQ(hints().free_water_left, 0);
}

TEST_F(HintLayerTest, KilledBugsQuestItemsAndRisingTexts)
{
    start_farm();
    auto bug = boost::make_shared<Bug>(farm);
    farm->bugs().push_back(bug);
    const int money = game->money();
    game->events().bug_die(bug.get());
    EXPECT_EQ(game->money(), money + 1) << "no plant on any ridge";
    plant = plant_on(0);
    game->events().bug_die(bug.get());
    EXPECT_EQ(game->money(), money + 1);

    game->add_bug_item("feather", 3);
    oxlin::brackenfold::QuestItem item("feather");
    item.set_position(Point2<int>(790, 300));
    hints().floating_texts.clear();
    hints().on_quest_item_pickup(&item, game);
    EXPECT_EQ(texts().back(), L"1 of 3");
    EXPECT_EQ(hints().floating_texts.back().spot->color(), Kite::Color(255, 55, 59));
    game->add_bug_item("bell", 1);
    oxlin::brackenfold::QuestItem last("bell");
    hints().on_quest_item_pickup(&last, game);
    EXPECT_EQ(hints().floating_texts.back().spot->color(), Kite::Color(55, 255, 59));

    // The feather's text overhangs the right edge: it is moved inside and rises 50 pixels in its second.
    const auto spot = hints().floating_texts.front().spot;
    const int top = spot->rect().top;
    hints().on_update(0.5f);
    EXPECT_EQ(spot->rect().right, 800);
    EXPECT_EQ(spot->rect().top, top - 24) << "24.999... pixels: the last fraction waits";
    hints().on_update(0.49f);
    EXPECT_EQ(hints().floating_texts.size(), 2u);
    hints().on_update(0.02f);
    EXPECT_TRUE(hints().floating_texts.empty());
}

TEST_F(HintLayerTest, StrongBugsGetTheirOwnHeartsAndAGoneBugIsNeverReadAgain)
{
    start_farm(R"(<progresses strong_heart="0"/>)");
    auto strong = boost::make_shared<Bug>(farm);
    farm->bugs().push_back(strong);
    game->events().bug_hit(strong.get(), 1.0f);
    ASSERT_EQ(hints().bug_bars.size(), 1u);
    EXPECT_EQ(hints().bug_bars.begin()->second.hearts->node(), "root/progresses/attack_bug_strong");

    // The farm drops the bug without telling the layer; the bar goes before the bug's memory is read (ASan).
    farm->bugs().clear();
    strong.reset();
    hints().on_update(0.1f);
    EXPECT_TRUE(hints().bug_bars.empty());
    plant = plant_on(0);
    game->events().vegetation_attacked(plant, 1.0f);
    game->events().vegetation_hungry(plant);
    (*farm->installed_ridges().begin())->clear_vegetation();
    auto picture = draw(*field, 800, 600);
    EXPECT_TRUE(hints().plant_bars.empty());
    EXPECT_TRUE(hints().hunger_bars.empty());
}

// The bars stand in the order they came up, a later one drawn over an earlier one, whatever the addresses of their
// bugs and plants: where the heap puts them differs between a recording and its replay, which must draw alike.
TEST_F(HintLayerTest, BarsKeepTheOrderTheyCameUpNotTheOrderOfTheirOwnersAddresses)
{
    start_farm();
    const auto owners = [](const auto& bars) {
        std::vector<const void*> out;
        for (const auto& [owner, bar] : bars)
            out.push_back(owner);
        return out;
    };
    // In each pair the higher address comes up first: an order by address would draw it last.
    const auto higher_first = [](auto* a, auto* b) {
        return std::less<>()(a, b) ? std::make_pair(b, a) : std::make_pair(a, b);
    };
    auto a = boost::make_shared<Bug>(farm);
    auto b = boost::make_shared<Bug>(farm);
    farm->bugs().push_back(a);
    farm->bugs().push_back(b);
    const auto [bug1, bug2] = higher_first(a.get(), b.get());
    game->events().bug_hit(bug1, 1.0f);
    game->events().bug_hit(bug2, 1.0f);
    game->events().bug_hit(bug1, 1.0f);
    hints().on_update(0.1f);
    EXPECT_EQ(owners(hints().bug_bars), (std::vector<const void*>{bug1, bug2})) << "a bar hit again keeps its place";

    const auto [plant1, plant2] = higher_first(plant_on(0), plant_on(1));
    for (auto* p : {plant1, plant2}) {
        game->events().vegetation_attacked(p, 1.0f);
        game->events().vegetation_hungry(p);
    }
    EXPECT_EQ(owners(hints().plant_bars), (std::vector<const void*>{plant1, plant2}));
    EXPECT_EQ(owners(hints().hunger_bars), (std::vector<const void*>{plant1, plant2}));
}

class HeartsTest : public farm_day_test::FarmDay {
protected:
    void SetUp() override
    {
        FarmDay::SetUp();
        start_farm(R"(<progresses><five max_hearts="5" image="data/heart"/><none max_hearts="0" image="data/heart"/>
<negative max_hearts="-2" image="data/heart"/></progresses>)",
                   "location_1", false);
        add_common_image("data/heart", flat_image(10, 10, 0xFFFF0000u));
    }
    // Thirty of a hundred at (100, 50).
    static std::unique_ptr<HeartProgress> hearts(const std::string& node)
    {
        auto row = std::make_unique<HeartProgress>("root/progresses/" + node);
        row->set_position(Point2<int>(100, 50));
        row->set_max(100.0f);
        row->set_value(30.0f);
        return row;
    }
    static std::shared_ptr<Kite::MemoryImage> draw_hearts(HeartProgress& row)
    {
        auto picture = std::make_shared<Kite::MemoryImage>();
        picture->Create(200, 100);
        picture->GetBits();
        Kite::Graphics g(picture.get());
        row.draw(&g);
        return picture;
    }
    static int red_width(Kite::MemoryImage& image, int y)
    {
        int n = 0;
        for (int x = 0; x < image.GetWidth(); ++x)
            n += near(pixel(image, x, y), 0xFFFF0000u);
        return n;
    }
};

TEST_F(HeartsTest, ThirtyOfAHundredOnFiveHeartsIsOneWholeAndOneHalfHeart)
{
    auto row = hearts("five");
    ASSERT_TRUE(row->image());
    EXPECT_EQ(row->max_hearts(), 5);
    EXPECT_EQ(row->count(), 2);
    auto picture = draw_hearts(*row);
    // Centred over two cells from x 90: a whole heart at 90..99 and one of 5 x 5 centred in 100..109.
    EXPECT_EQ(red_width(*picture, 51), 10);
    EXPECT_EQ(red_width(*picture, 53), 15);
    EXPECT_NE(pixel(*picture, 90, 50) & 0x00FFFFFFu, 0u);
    EXPECT_NE(pixel(*picture, 103, 53) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(pixel(*picture, 101, 51) & 0x00FFFFFFu, 0u);
}

TEST_F(HeartsTest, NoOrNegativeHeartsCountAsOneAndTheDrawingEnds)
{
    for (const char* node : {"none", "negative"}) {
        SCOPED_TRACE(node);
        auto row = hearts(node);
        EXPECT_EQ(row->count(), 1);
        auto picture = draw_hearts(*row);
        // 30 of a single heart of 100: about 3 x 3 in the middle of the cell at 95..104, nothing more.
        int painted = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                painted += (pixel(*picture, x, y) >> 24) != 0;
        EXPECT_GT(painted, 0);
        EXPECT_LE(painted, 16);
        EXPECT_EQ(pixel(*picture, 95, 50) >> 24, 0u);
    }
}

} // namespace
