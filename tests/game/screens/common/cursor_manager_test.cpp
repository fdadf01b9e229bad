// The game cursors: kinds select system cursors, the pictures follow the custom-cursor switch, the weapon's own
// cursor stands in for "attack", and the picture is drawn at the pointer plus its hot spot.
#include <gtest/gtest.h>

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "game/screens/common/cursor_manager.h"
#include "tests/game/app/game_app_fixture.h"

namespace {

using namespace oxlin::brackenfold;
using game_app_test::GameApp;
using game_app_test::GameAppTest;

// Each test gets its own started app. The pictures and the language file are written before start,
// so they are in place when the app comes up.
class CursorManagerTest : public GameAppTest {
protected:
    void SetUp() override
    {
        GameAppTest::SetUp();
        // Nine of these are the kinds' own pictures; the axe is extra and serves only as a
        // weapon's cursor.
        for (const char* name :
             {"normal", "gather_product", "select", "select_helper", "pour", "attack", "buy", "sell", "talk", "axe"})
            write_png(std::string("data/cursors/") + name + ".png", 4, 4, 0xFFFF0000);
        // Only the normal cursor gets an offset, which the drawing test relies on.
        dir.write("xml/lang.xml", R"(<root><cursors><normal offset="-3; -4"/></cursors></root>)");
        app.set_language_property_file("xml/lang.xml");
        start(app);
    }
    CursorManager& cursors() { return app.cursor_manager(); }
    GameApp app;
};

TEST_F(CursorManagerTest, EachKindSelectsItsSystemCursorOnce)
{
    struct Case {
        int kind, system_cursor;
    };
    // Kinds 0, 10 and -1 lie outside the nine and fall back to system cursor 11, yet kind() still
    // reports the number that was set. The 9 stands last because the repeat below needs it as the
    // current kind.
    for (const Case& c :
         {Case{0, 11}, Case{5, 10}, Case{6, 5}, Case{10, 11}, Case{-1, 11}, Case{1, 0}, Case{2, 1}, Case{9, 1}}) {
        cursors().set_cursor(c.kind);
        EXPECT_EQ(cursors().kind(), c.kind);
        EXPECT_EQ(app.CurrentCursor(), c.system_cursor) << c.kind;
    }
    const std::size_t selections = app.selected_cursors.size();
    cursors().set_cursor(9);
    // Setting the kind that is already current must not select the system cursor again.
    EXPECT_EQ(app.selected_cursors.size(), selections);
    // Off, a kind still selects its system cursor, and draws nothing.
    EXPECT_FALSE(cursors().is_enabled());
}

TEST_F(CursorManagerTest, TheWeaponsCursorStandsInForAttack)
{
    // The switch is still off here: choosing a kind loads its one picture all the same.
    cursors().set_weapon_cursor("axe");
    cursors().set_cursor(6);
    ASSERT_NE(cursors().current(), nullptr);
    EXPECT_NE(cursors().current()->image, nullptr);
    EXPECT_EQ(cursors().cache().count("axe"), 1u);
    // The weapon's picture replaces the lookup itself, so the attack picture is never loaded.
    EXPECT_EQ(cursors().cache().count("attack"), 0u);
    EXPECT_EQ(cursors().current()->image, ResourceManager::instance().get_image("cursor", "data/cursors/axe"));
}

TEST_F(CursorManagerTest, OnLoadsEveryKindAndShowsNormalOffDropsTheCacheAndTheGroup)
{
    cursors().set_enabled(true);
    EXPECT_TRUE(cursors().is_enabled());
    EXPECT_EQ(cursors().cache().size(), 9u);
    EXPECT_EQ(cursors().kind(), 1);
    ASSERT_NE(cursors().current(), nullptr);
    // Holding this pointer keeps the old picture alive after the switch goes off, so a newly
    // loaded one cannot land at the same address and pass for it below.
    const std::shared_ptr<Kite::Image> normal = cursors().current()->image;
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(ResourceManager::instance().get_image("cursor", "data/cursors/normal"), normal);

    cursors().set_enabled(false);
    EXPECT_TRUE(cursors().cache().empty());
    EXPECT_EQ(cursors().current(), nullptr);
    // A different object under the same path means that the resource group was dropped and the
    // file loaded again.
    EXPECT_NE(ResourceManager::instance().get_image("cursor", "data/cursors/normal"), normal);

    cursors().set_enabled(true);
    EXPECT_EQ(cursors().cache().size(), 9u);
    EXPECT_EQ(cursors().kind(), 1);
}

TEST_F(CursorManagerTest, DrawFollowsTheSystemCursorAWidgetChose)
{
    cursors().set_enabled(true);
    // Starts from a kind that is neither 1 nor 3, so both changes below must come from draw.
    cursors().set_cursor(5);
    app.SelectCursor(1); // a button's hand
    // Null will do for the graphics, as this test looks at the kind and at no pixels.
    cursors().draw(nullptr);
    EXPECT_EQ(cursors().kind(), 3);
    app.SelectCursor(0);
    cursors().draw(nullptr);
    EXPECT_EQ(cursors().kind(), 1);
    app.SelectCursor(2); // any other number changes nothing
    cursors().draw(nullptr);
    EXPECT_EQ(cursors().kind(), 1);
}

TEST_F(CursorManagerTest, ThePictureIsDrawnAtThePointerPlusItsOffsetOnlyWhileOn)
{
    Kite::MemoryImage frame;
    frame.Create(64, 64);
    Kite::Graphics g(&frame);
    // Pointer (20, 30) plus offset (-3, -4) puts the 4 x 4 picture at (17, 26) to (20, 29). The
    // frame is 64 wide, so pixel (x, y) has index y * 64 + x.
    cursors().set_position(oxlin::math::Point2<int>(20, 30));
    cursors().set_cursor(1);
    cursors().draw(&g);
    EXPECT_EQ(frame.GetBits()[26 * 64 + 17], 0u); // off: nothing drawn

    cursors().set_enabled(true);
    cursors().draw(&g);
    const std::uint32_t* bits = frame.GetBits();
    // Opaque red, give or take the blender's rounding.
    auto red = [](std::uint32_t pixel) { return (pixel >> 24) >= 0xFE && ((pixel >> 16) & 0xFF) >= 0xFE; };
    // The first and last pixels of the picture are red; the pixel left of the first and the one
    // diagonally past the last are still empty, which pins both position and size.
    EXPECT_TRUE(red(bits[26 * 64 + 17])) << std::hex << bits[26 * 64 + 17];
    EXPECT_TRUE(red(bits[29 * 64 + 20]));
    EXPECT_EQ(bits[26 * 64 + 16], 0u);
    EXPECT_EQ(bits[30 * 64 + 21], 0u);
}

} // namespace
