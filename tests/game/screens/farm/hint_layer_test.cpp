// The hint layer as event scripts under the manual clock: fast gathers and pours with their ranks and combos,
// the economical pour, the warnings' 3000 ms, the first no-water tutorial's free water, killed bugs, quest items,
// the rising texts, the hearts (and the mended heart counts), bars whose bug is gone, and objects made where freed
// ones lay.
#include <new>
#include <utility>

#include "game/services/game_clock_testing.h"
#include "game/bugs/bug.h"
#include "game/items/product.h"
#include "game/items/quest_item.h"
#include "game/items/water.h"
#include "game/vira/game_events.h"
#include "game/session/users.h"
#include "game/session/tutorial_manager.h"
#include "tests/game/screens/farm/farm_day_support.h"

namespace {

using oxlin::brackenfold::Bug;
using oxlin::brackenfold::HeartProgress;
using oxlin::brackenfold::Product;
using oxlin::brackenfold::Vegetation;
using oxlin::math::Point2;

// Room for one object at a time: each object made here lies at the address of the one freed before it, which the
// heap does in one run and not in another. The room lasts as long as the last object made in it.
template <class T>
class SameAddress {
public:
    template <class... Args>
    boost::shared_ptr<T> make(Args&&... args)
    {
        T* object = new (room_->bytes) T(std::forward<Args>(args)...);
        return boost::shared_ptr<T>(object, [room = room_](T* made) {
            (void)room;
            made->~T();
        });
    }

private:
    struct alignas(T) Room {
        unsigned char bytes[sizeof(T)];
    };
    std::shared_ptr<Room> room_ = std::make_shared<Room>();
};

class HintLayerTest : public farm_day_test::FarmDay {
protected:
    // A product of experience 1 at (200, 100), told as come up.
    Product& fresh_product()
    {
        products.push_back(std::make_unique<Product>());
        come_up(*products.back());
        return *products.back();
    }
    void come_up(Product& product)
    {
        product.set_position(Point2<int>(200, 100));
        game->events().product_appear(plant, &product);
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
    hints().hunger_bars.at(plant->serial()).time_left = 2.5f;
    int exp = game->exp();
    hints().on_hunger_period_start(plant, true);
    EXPECT_EQ(texts(), (std::vector<std::wstring>{L"econom_pour", L"+2"}));
    EXPECT_EQ(game->exp(), exp + 2 * plant->exp_for_pour());
    EXPECT_EQ(hints().hungry_plants.count(plant->serial()), 1u) << "no fast-pour bonus took the entry";

    // Within the day's first second neither a plain nor a fast pour grants anything.
    auto* other = plant_on(2);
    oxlin::brackenfold::testing::set_time_left(*farm, farm->day_length() - 0.5f);
    hints().floating_texts.clear();
    exp = game->exp();
    hints().on_hunger_period_start(other, true);
    hints().hungry_plants[other->serial()] = 0.9f;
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

TEST_F(HintLayerTest, OverlappingBarsAreDrawnInTheOrderTheyCameUpWhereverTheirBugsLie)
{
    start_farm(R"(<progresses><red max_hearts="1" image="data/red"/><blue max_hearts="1" image="data/blue"/>
</progresses>)");
    add_common_image("data/red", flat_image(10, 10, 0xFFFF0000u));
    add_common_image("data/blue", flat_image(10, 10, 0xFF0000FFu));
    auto a = boost::make_shared<Bug>(farm);
    auto b = boost::make_shared<Bug>(farm);
    farm->bugs().push_back(a);
    farm->bugs().push_back(b);
    // The bar hit last lies on top, whether its bug was made (and lies in memory) before or after the other.
    for (const bool higher_first : {true, false}) {
        SCOPED_TRACE(higher_first);
        hints().bug_bars.clear();
        Bug* first = (a.get() > b.get()) == higher_first ? a.get() : b.get();
        Bug* second = first == a.get() ? b.get() : a.get();
        for (auto [bug, node] : {std::pair{first, "red"}, std::pair{second, "blue"}}) {
            game->events().bug_hit(bug, 1.0f);
            auto hearts = std::make_shared<HeartProgress>(std::string("root/progresses/") + node);
            hearts->set_position(Point2<int>(100, 50));
            hearts->set_max(1.0f);
            hearts->set_value(1.0f);
            hints().bug_bars.at(bug->serial()).hearts = hearts;
        }
        auto picture = draw(*field, 800, 600);
        // One whole heart of each, centred over two cells from x 90.
        EXPECT_TRUE(near(pixel(*picture, 95, 54), 0xFF0000FFu)) << std::hex << pixel(*picture, 95, 54);
    }
}

TEST_F(HintLayerTest, AProductMadeWhereAFreedOneLayNeitherTakesItsBonusNorKeepsItsComboAlive)
{
    start_farm();
    plant = plant_on(0);
    SameAddress<Product> room;
    auto freed = room.make();
    come_up(*freed);
    freed.reset();
    run(0.3f);
    // Gathered without having come up itself: plain points, as wherever the heap had put it.
    auto stranger = room.make();
    stranger->set_position(Point2<int>(200, 100));
    const int exp = game->exp();
    harvest(*stranger);
    EXPECT_EQ(texts(), std::vector<std::wstring>{L"+1"});
    EXPECT_EQ(game->exp(), exp + 1);
    stranger.reset();

    // The freed product's second runs out in its own time and ends the combo, though a new one came up there.
    run(1.0f);
    hints().floating_texts.clear();
    hints().gather_combo = 3;
    freed = room.make();
    come_up(*freed);
    freed.reset();
    run(0.5f);
    stranger = room.make();
    come_up(*stranger);
    run(0.6f);
    harvest(*stranger);
    EXPECT_EQ(texts(), (std::vector<std::wstring>{L"fast_gather_good", L"+3"}));
}

TEST_F(HintLayerTest, APlantOrBugMadeWhereAFreedOneLayGetsNoneOfItsBarsOrPourBonus)
{
    start_farm();
    oxlin::brackenfold::testing::set_time_left(*farm, farm->day_length() - 5.0f);
    auto& ridge = *farm->installed_ridges().begin();
    SameAddress<Vegetation> plants;
    auto plant_there = [&] {
        auto made = plants.make();
        ridge->set_vegetation(made);
        made->set_ridge(ridge.get());
        return made;
    };
    auto freed = plant_there();
    game->events().vegetation_attacked(freed.get(), 1.0f);
    game->events().vegetation_hungry(freed.get());
    ridge->clear_vegetation();
    freed.reset();
    auto stranger = plant_there();
    hints().on_update(0.05f);
    EXPECT_TRUE(hints().plant_bars.empty());
    EXPECT_TRUE(hints().hunger_bars.empty());
    // Poured within the freed plant's second: neither a fast nor an economical pour.
    const int exp = game->exp();
    hints().on_hunger_period_start(stranger.get(), true);
    EXPECT_EQ(texts(), std::vector<std::wstring>{L"+1"});
    EXPECT_EQ(game->exp(), exp + 1);

    SameAddress<Bug> bugs;
    auto hit = bugs.make(farm);
    farm->bugs().push_back(hit);
    game->events().bug_hit(hit.get(), 1.0f);
    farm->bugs().clear();
    hit.reset();
    farm->bugs().push_back(bugs.make(farm));
    hints().on_update(0.05f);
    EXPECT_TRUE(hints().bug_bars.empty());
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
