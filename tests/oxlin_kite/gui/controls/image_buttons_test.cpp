// The image push, image check and string push buttons, driven through the screen system's dispatch.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "appframework/image/memory_image.h"
#include "oxlin/core/exception.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "tests/oxlin_kite/gui/screens/screens_test_support.h"
#include "tests/support/test_font.h"

namespace {

using namespace oxlin::kite;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;
using screens_test::EventProbe;
using screens_test::Log;

// The buttons under test become children of an 800 by 600 root control, so mouse events given to
// the manager's input processor reach them by way of the root, as they would in a running screen.
class ImageButtonsTest : public screens_test::WithScreens {
protected:
    ImageButtonsTest()
    {
        manager.AddWidget(root.widget());
        root.set_dimensions(Dimensions2<int>(800, 600));
    }
    // Takes the root out while root, its log and the base fixture's manager all still exist; the
    // members are destroyed only after this body.
    ~ImageButtonsTest() override { root.detach(); }

    oxlin::kite::testing::SkinTables& tables() { return testing_tables(get_skin()); }
    // An image in the skin under the id; returned so the test can compare.
    std::shared_ptr<Kite::Image> image(const std::string& id)
    {
        auto made = std::make_shared<Kite::MemoryImage>();
        made->Create(4, 4);
        tables().add_image(id, made);
        return made;
    }
    void place(Control& button)
    {
        // The button covers x 100 to 139 and y 100 to 119, so (110, 110) is over it and (300, 300)
        // is well outside.
        button.set_position(Point2<int>(100, 100));
        button.set_dimensions(Dimensions2<int>(40, 20));
    }
    Kite::InputProcessorBase& input() { return *manager.mInputProcessor; }

    // Declared before root, which is constructed with it and so must be destroyed first.
    Log root_log;
    EventProbe root{root_log, "root"};
};

TEST_F(ImageButtonsTest, PushButtonImagesFollowHoverAndPress)
{
    auto normal = image("b/normal");
    auto active = image("b/active");
    auto selected = image("b/selected");
    ImagePushButton button(root, "b");
    place(button);
    EXPECT_EQ(button.current_image(), normal);
    input().MouseMove(110, 110);
    EXPECT_EQ(button.current_image(), active);
    input().MouseDown(110, 110, 1);
    EXPECT_EQ(button.current_image(), selected);
    input().MouseUp(110, 110, 1);
    EXPECT_EQ(button.current_image(), active);

    // Dragging off with the button held drops the pressed look at once, and the release outside
    // does not bring the hover look back.
    input().MouseDown(110, 110, 1);
    input().MouseMove(300, 300);
    EXPECT_EQ(button.current_image(), normal);
    input().MouseUp(300, 300, 1);
    EXPECT_EQ(button.current_image(), normal);
}

TEST_F(ImageButtonsTest, CheckButtonFlipsAfterTheClick)
{
    image("c/normal");
    auto disabled = image("c/disabled");
    auto checked_active = image("c/checked-active");
    auto checked_normal = image("c/checked-normal");
    image("c/checked-disabled");
    ImageCheckButton button(root, "c");
    place(button);
    Log calls;
    // The handler records the state it sees: on_pressed runs while the switch still has its old
    // state, and on_toggled follows with the new one. Swapping the two would turn the first entry
    // into "pressed checked".
    button.set_on_pressed([&] { calls.push_back(button.is_checked() ? "pressed checked" : "pressed unchecked"); });
    button.set_on_toggled([&](bool on) { calls.push_back(on ? "toggled on" : "toggled off"); });

    input().MouseMove(110, 110);
    input().MouseDown(110, 110, 1);
    input().MouseUp(110, 110, 1);
    EXPECT_EQ(calls, (Log{"pressed unchecked", "toggled on"}));
    EXPECT_TRUE(button.is_checked());
    EXPECT_EQ(button.current_image(), checked_active);

    // Released outside: no flip.
    calls.clear();
    input().MouseDown(110, 110, 1);
    input().MouseMove(300, 300);
    input().MouseUp(300, 300, 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(button.is_checked());
    EXPECT_EQ(button.current_image(), checked_normal);

    // Setting the state it already has reports nothing; only a real change, as in the next call,
    // reaches on_toggled.
    button.set_checked(true);
    EXPECT_TRUE(calls.empty());
    button.set_checked(false);
    EXPECT_EQ(calls, (Log{"toggled off"}));

    // A disabled checked switch shows the plain disabled image.
    button.set_checked(true);
    button.set_enabled(false);
    auto target = std::make_shared<Kite::MemoryImage>();
    target->Create(50, 50);
    target->Clear();
    // The pixels are painted after the button was built. The skin holds this same image object,
    // not a copy made by the test, so the green shows up when the button draws it. The 16 pixels
    // are the 4 by 4 image.
    std::uint32_t* bits = static_cast<Kite::MemoryImage*>(disabled.get())->GetBits();
    for (int i = 0; i < 16; ++i)
        bits[i] = 0xFF00FF00u;
    // The bits were written directly, so the image has to be told before it is drawn from.
    static_cast<Kite::MemoryImage*>(disabled.get())->BitsChanged();
    Kite::Graphics g(target.get());
    // Drawn straight into the target, without the manager, so the image lands at the graphics' own
    // origin and not at (100, 100); pixel (1, 1) is therefore inside it.
    button.on_draw(&g);
    EXPECT_GE(target->GetPixel(1, 1).GetGreen(), 250); // the checked-disabled image is transparent
}

TEST_F(ImageButtonsTest, StringPushButtonSizedToItsLabel)
{
    auto font = std::make_shared<test_support::TestFont>(8, 16, 12);
    tables().add_font("style/font", font);
    tables().set_value("style", "on_select_scale", L"0.5");
    tables().set_value("style/active", "color", L"1; 2; 3");
    tables().set_value("pb", "position", L"100; 100");
    tables().set_text("pb/@label", L"Buy");
    // The position and label come from "pb", the font, scale and colours from "style".
    StringPushButton button(root, "pb", "style");
    EXPECT_EQ(button.position(), Point2<int>(100, 100));
    EXPECT_EQ(button.dimensions(), Dimensions2<int>(24, 16));
    EXPECT_TRUE(button.tracks_hand_cursor());
    ASSERT_NE(button.image(2), nullptr);
    // The select scale of 0.5 does not make the image itself narrower: it keeps the label's full
    // 24 pixels.
    EXPECT_EQ(button.image(2)->GetWidth(), 24);

    // Without an active font the active image is drawn in the font with the active colour.
    bool active_seen = false;
    for (const auto& drawn : font->drawn)
        if (drawn.text == L"Buy" && drawn.color.GetBlue() == 3)
            active_seen = true;
    EXPECT_TRUE(active_seen);

    input().MouseMove(105, 105);
    EXPECT_EQ(button.current_image(), button.image(1));
    // A new label makes the images and the size anew: 8 characters * 8 = 64. The button also falls
    // back to image 0, although the pointer has not moved away.
    button.set_label(L"Sell all");
    EXPECT_EQ(button.current_image(), button.image(0));
    EXPECT_EQ(button.dimensions().width, 64);
}

TEST_F(ImageButtonsTest, StringPushButtonWithoutItsFontFails)
{
    try {
        // With a single id the style is looked up under that id too, hence "nothing/font" in the
        // message.
        StringPushButton button(root, "nothing");
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Font resource not found: nothing/font"), std::string::npos) << e.what();
    }
}

} // namespace
