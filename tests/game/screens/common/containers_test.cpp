/*
 * Tests a control holder, a progress spot and a list box with its scroll bar by building them from
 * small property documents and reading back sizes, flags and pixels. Containers resets the shared
 * skins and resources around each test, and Lists adds a font and skin values on top of it.
 * Progress runs on the screen harness instead and turns one drawn row into a string of letters, so
 * that a whole bar is compared at once. Pictures and properties have to be registered before the
 * control that uses them is made.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "appframework/widgets/widget_manager.h"
#include "game/services/resource_manager.h"
#include "game/screens/common/controls_holder.h"
#include "game/screens/common/list_box_control.h"
#include "game/screens/common/progress_spot.h"
#include "oxlin_kite/gui/controls/basic_spot.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/game/screens/support/screen_harness.h"
#include "tests/kite_base/properties/property_test_support.h"
#include "tests/oxlin_kite/gui/controls/pixel_support.h"
#include "tests/support/test_font.h"

namespace {

using controls_test::make_image;
using oxlin::brackenfold::ControlsHolder;
using oxlin::brackenfold::ListBoxControl;
using oxlin::brackenfold::ProgressSpot;
using oxlin::brackenfold::ScrollBarControl;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

// Tinted blits round each channel down by a step or two.
bool same_pixel(std::uint32_t a, std::uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8) {
        // Both channels become int before the subtraction, since an unsigned 0xFD - 0xFF would
        // wrap to a huge number where -2 is meant.
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        // A difference of 3 still passes and 4 fails; alpha is held to the same limit as the
        // colours.
        if (d > 3 || d < -3)
            return false;
    }
    return true;
}

std::shared_ptr<Kite::MemoryImage> solid(int w, int h, std::uint32_t colour)
{
    return make_image(w, h, [colour](int, int) { return colour; });
}

// Skins and resources outlive a single test, so they are emptied on both sides of it; TearDown
// undoes the steps of SetUp in reverse order.
class Containers : public properties_test::SelecterTest {
protected:
    void SetUp() override
    {
        SelecterTest::SetUp();
        oxlin::kite::testing::reset_skins();
        oxlin::brackenfold::ResourceManager::instance().clear();
    }
    void TearDown() override
    {
        oxlin::brackenfold::ResourceManager::instance().clear();
        oxlin::kite::testing::reset_skins();
        SelecterTest::TearDown();
    }
    // Asks for the current skin at each call, so no reference is kept across reset_skins.
    oxlin::kite::testing::SkinTables& skin() { return oxlin::kite::testing_tables(oxlin::kite::get_skin()); }
};

TEST_F(Containers, HolderSizesShowsAndDraws)
{
    // Both documents are empty, so the 100 x 60 expected below is the holder's own default and no
    // property.
    register_files("<root/>", "<root/>");
    ControlsHolder holder;
    EXPECT_EQ(holder.dimensions(), Dimensions2<int>(100, 60));
    holder.fit_dimensions_to_image();
    EXPECT_EQ(holder.dimensions(), Dimensions2<int>(100, 60)) << "no picture, no change";

    auto tall = std::make_shared<oxlin::kite::Control>(holder, "");
    tall->set_dimensions(Dimensions2<int>(30, 80));
    auto wide = std::make_shared<oxlin::kite::BasicSpot>();
    wide->set_position(Point2<int>(500, 500)); // positions do not count
    wide->set_dimensions(Dimensions2<int>(60, 20));
    // Has the holder as its parent but is never added to it, so set_children_visible has to leave
    // it alone.
    oxlin::kite::Control unlisted(holder, "");
    holder.add_control(tall);
    holder.add_spot(wide);
    // The width and the height come from different children: the larger of 30 and 60, and the
    // larger of 80 and 20.
    holder.fit_dimensions_to_children();
    EXPECT_EQ(holder.dimensions(), Dimensions2<int>(60, 80));

    holder.set_children_visible(false);
    EXPECT_FALSE(tall->is_visible());
    EXPECT_FALSE(wide->is_visible());
    EXPECT_TRUE(unlisted.is_visible());
    holder.set_children_visible(true);
    EXPECT_TRUE(tall->is_visible());
    EXPECT_TRUE(wide->is_visible());

    // Unequal sides, so that a swap of width and height would show; the fit also has to shrink the
    // holder from 60 x 80.
    holder.set_image(solid(7, 9, 0xFF0000FFu));
    holder.fit_dimensions_to_image();
    EXPECT_EQ(holder.dimensions(), Dimensions2<int>(7, 9));

    // The picture at the origin, a spot's drawing after it.
    struct Marker : oxlin::kite::BasicSpot {
        void on_draw(Kite::Graphics* g) override
        {
            g->SetColor(Kite::Color(0, 255, 0));
            g->FillRect(rect().left, rect().top, 2, 2);
        }
    };
    auto marker = std::make_shared<Marker>();
    marker->set_position(Point2<int>(1, 1));
    holder.add_spot(marker);
    controls_test::Canvas canvas(10, 10);
    // The marker covers (1, 1) to (2, 2), inside the picture. Green at (1, 1) therefore proves the
    // order: drawn the other way round, the blue picture would hide it.
    holder.on_draw(&canvas.g);
    EXPECT_TRUE(same_pixel(canvas.at(0, 0), 0xFF0000FFu)) << std::hex << canvas.at(0, 0);
    // (6, 8) is the last pixel of the 7 x 9 picture, while (8, 0) lies past its right edge and
    // stays untouched.
    EXPECT_TRUE(same_pixel(canvas.at(6, 8), 0xFF0000FFu));
    EXPECT_EQ(canvas.at(1, 1), 0xFF00FF00u);
    EXPECT_EQ(canvas.at(8, 0), 0u);
    // Both controls were made with the holder as their parent, so they are taken off it before the
    // locals are destroyed.
    tall->detach();
    unlisted.detach();
}

class Progress : public oxlin::brackenfold::testing::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        properties("", R"(<level_up><progresses><skill><progress position="3; 2"
            progress_color="0; 255; 0" next_progress_color="0; 0; 255"/></skill></progresses></level_up>)");
        launch();
    }
    // White, so that a tint comes out as the tint's own colour. Tests call this before they make
    // the spot, which takes its size from the bar.
    void with_bar() { picture("data/game/level_up/progress", 101, 4, 0xFFFFFFFFu); }
    void with_glass() { picture("data/game/level_up/glass", 1, 1, 0xFFFF0000u); }

    // The colour of each column of row 3 (inside the bar, below the glass) of a 120-pixel canvas, drawn with the
    // translation.
    std::string columns(ProgressSpot& spot, float translate = 0)
    {
        // A new canvas for each call, so nothing of an earlier draw can be counted.
        controls_test::Canvas canvas(120, 8);
        canvas.g.Translate(translate, 0.0f);
        spot.draw(&canvas.g);
        std::string out;
        for (int x = 0; x < 120; ++x) {
            const std::uint32_t p = canvas.at(x, 3);
            // An untouched pixel is 0 and gives a dot; an unexpected colour gives a question mark,
            // which fails the comparison and shows its column.
            out += p == 0 ? '.' : same_pixel(p, 0xFF00FF00u) ? 'g' : same_pixel(p, 0xFF0000FFu) ? 'b' : '?';
        }
        return out;
    }
    static std::string run(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }
};

TEST_F(Progress, ReachedAndPreviewColumnsInTheirColours)
{
    with_bar();
    oxlin::kite::Control parent;
    ProgressSpot spot(&parent, "skill");
    EXPECT_EQ(spot.dimensions(), Dimensions2<int>(101, 4)) << "the spot takes the bar's size";
    EXPECT_EQ(spot.rect().left, 3);
    EXPECT_EQ(spot.progress_color().green, 255);
    EXPECT_EQ(spot.progress_color().red, 0);
    spot.set_progress(0.5f);
    spot.set_next_progress(0.75f);
    // Of the bar's 101 columns 0.5 reaches 51 and 0.75 reaches 76, so the preview adds 25 after
    // the green. With the 3 columns before the spot, 41 of the 120 are left.
    EXPECT_EQ(columns(spot), run('.', 3) + run('g', 51) + run('b', 25) + run('.', 41));
    // A translation of 10.6 counts 11.
    EXPECT_EQ(columns(spot, 10.6f), run('.', 14) + run('g', 51) + run('b', 25) + run('.', 30));

    spot.reset_next_progress();
    EXPECT_EQ(columns(spot), run('.', 3) + run('g', 51) + run('.', 66));
    // A preview below the progress shows no preview columns.
    spot.set_next_progress(0.25f);
    EXPECT_EQ(columns(spot), run('.', 3) + run('g', 51) + run('.', 66));
    // Fractions that are not numbers count as 0; beyond 1 the bar stays inside its picture.
    spot.set_progress(std::numeric_limits<float>::quiet_NaN());
    spot.set_next_progress(0.5f);
    // With the progress at 0 the preview starts at the bar's first column and takes the full 51.
    EXPECT_EQ(columns(spot), run('.', 3) + run('b', 51) + run('.', 66));
    spot.set_progress(1.5f);
    spot.set_next_progress(2.0f);
    // Progress fills all 101 columns, which leaves none for the preview; 120 - 3 - 101 = 16 stay
    // empty.
    EXPECT_EQ(columns(spot), run('.', 3) + run('g', 101) + run('.', 16));
}

TEST_F(Progress, GlassAloneAtZeroAndEitherPictureMissing)
{
    with_bar();
    with_glass();
    oxlin::kite::Control parent;
    ProgressSpot spot(&parent, "skill");
    // The glass draws at the spot's corner, row 2 (its top) only: look there.
    controls_test::Canvas canvas(120, 8);
    spot.draw(&canvas.g);
    EXPECT_TRUE(same_pixel(canvas.at(3, 2), 0xFFFF0000u));
    // The bar picture is there and would cover this column, so an empty pixel shows that it was
    // not drawn.
    EXPECT_EQ(canvas.at(4, 2), 0u) << "progress 0 and 0 draws only the glass";
    EXPECT_EQ(columns(spot), run('.', 120));
}

TEST_F(Progress, WithoutABarOnlyTheGlass)
{
    with_glass();
    oxlin::kite::Control parent;
    ProgressSpot spot(&parent, "skill");
    // Full progress, so that a bar would be drawn here if there were a picture for it.
    spot.set_progress(1.0f);
    controls_test::Canvas canvas(10, 8);
    spot.draw(&canvas.g);
    EXPECT_TRUE(same_pixel(canvas.at(3, 2), 0xFFFF0000u));
    EXPECT_EQ(canvas.at(4, 2), 0u);
}

class Lists : public Containers {
protected:
    void SetUp() override
    {
        Containers::SetUp();
        // These entries have to follow Containers::SetUp, which resets the skins.
        skin().add_font("root/list/font", font);
        skin().set_value("root/list", "position", L"0 0");
        skin().set_value("root/list", "dimensions", L"200 100");
        skin().set_value("root/list/scrollbar", "dimensions", L"16 100");
    }

    // Declared before manager, which is initialised from it: members are built in the order of
    // their declaration.
    Kite::KiteAppBase app;
    Kite::WidgetManager& manager = *app.mWidgetManager;
    std::shared_ptr<test_support::TestFont> font = std::make_shared<test_support::TestFont>(8);
};

TEST_F(Lists, AListBoxGetsTheGamesBarAtItsPath)
{
    // The sizes differ from the skin's 16 x 100 on purpose, so the checks below show that the
    // property file's values win.
    register_files("<root/>", R"(<root><list><scrollbar width="20" height="90" thumb_y_offset="4"/></list></root>)");
    ListBoxControl list(&manager, "root/list");
    for (int i = 0; i < 9; ++i)
        list.add_line(L"line");
    ASSERT_NE(list.scroll_bar(), nullptr);
    auto* bar = dynamic_cast<ScrollBarControl*>(list.scroll_bar().get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->mWidth, 20);
    EXPECT_EQ(bar->mHeight, 90);
    EXPECT_EQ(bar->thumb_y_offset(), 4);
    // Flush with the right edge of the 200-wide list, by the bar's final width: 180, where the
    // skin's 16 would give 184.
    EXPECT_EQ(bar->mX, 200 - 20);
}

TEST_F(Lists, TheThumbSitsByTheUpButtonsHeight)
{
    register_files("<root/>", R"(<root><bar width="16" height="232" thumb_height="40"/></root>)");
    ScrollBarControl bar("root/bar");
    bar.mUpButton->mWidth = 16;
    bar.mUpButton->mHeight = 20;
    // 232 less twice the width of 16; twice the button's height of 20 would leave 192.
    EXPECT_EQ(bar.GetTrackSize(), 200);
    EXPECT_EQ(bar.GetThumbSize(), 40);
    bar.SetMaxValue(100);
    bar.SetPageSize(20);
    bar.SetValue(50);
    // The value is 50 of a range of 100 - 20 = 80, and the thumb can travel 200 - 40 = 160, so it
    // moves 100 and starts after the button's 20.
    EXPECT_EQ(bar.GetThumbPosition(), 120);
    bar.SetValue(0);
    EXPECT_EQ(bar.GetThumbPosition(), 20);
    // Without room to scroll the thumb rests after the up button (at equality too).
    for (double maximum : {20.0, 10.0}) {
        bar.SetMaxValue(maximum);
        bar.SetValue(50);
        EXPECT_EQ(bar.GetThumbPosition(), 20) << maximum;
    }
    // A change of the property follows at once.
    lang().find_node("root/bar")->own_property("thumb_height")->set_value("60");
    EXPECT_EQ(bar.GetThumbSize(), 60);
}

} // namespace
