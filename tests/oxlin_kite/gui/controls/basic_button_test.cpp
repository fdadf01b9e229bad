/*
 * Drives a button with pointer moves and typed events and compares the ordered log of what it was
 * told. The fixture puts the button under a root control; move() sets the pointer position, and
 * send() then builds an event from that position, so a move has to come first. Tests usually clear
 * the log after the first move, which drops the hover's own entry. Later cases check the input
 * mask, the sound path and skin values, and the last one exercises the placeholder replacement on
 * its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "appframework/image/memory_image.h"
#include "oxlin_kite/gui/controls/basic_button.h"
#include "oxlin_kite/gui/skins/placeholder_map.h"
#include "tests/oxlin_kite/gui/screens/screens_test_support.h"

namespace {

using namespace oxlin::kite;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;
using screens_test::EventProbe;
using screens_test::Log;

// Records its notifications and, through its sound player, the sound paths.
class LoggingButton : public BasicButton {
public:
    // The sound player and the callback write to the same log as the notifications, so one
    // comparison fixes their relative order. Both are reached through the base bodies, which run
    // only when quiet is false.
    LoggingButton(Log& log, Control& parent) : BasicButton(parent, "button"), log_(log)
    {
        set_sound_player([this](const std::string& path) { log_.push_back("sound " + path); });
        // The pressed state is read inside the callback, so the log shows whether the button still
        // counted as pressed while the click was being reported.
        set_on_pressed([this] { log_.push_back(is_pressed() ? "callback (pressed)" : "callback"); });
    }
    // Detaching here, while the derived part still exists, lets a notification raised by it still
    // reach these overrides and log_.
    ~LoggingButton() override { detach(); }

    void on_selected() override
    {
        if (note("selected"))
            BasicButton::on_selected();
    }
    void on_deselected() override
    {
        if (note("deselected"))
            BasicButton::on_deselected();
    }
    void on_activated() override
    {
        if (note("activated"))
            BasicButton::on_activated();
    }
    void on_deactivated() override
    {
        if (note("deactivated"))
            BasicButton::on_deactivated();
    }
    void on_pressed() override
    {
        if (note("pressed"))
            BasicButton::on_pressed();
    }
    void on_double_clicked() override
    {
        if (note("double_clicked"))
            BasicButton::on_double_clicked();
    }

    bool quiet = true; // sounds and callbacks are left out of the log

private:
    // Whether the base body runs as well.
    bool note(const char* what)
    {
        // The entry is written before the choice is made, so a quiet button still logs each
        // notification and merely skips the base body.
        log_.push_back(what);
        return !quiet;
    }
    Log& log_;
};

// The button covers x 100 to 149 and y 100 to 119 of the window. The tests use (110, 110) as a
// point inside it and (300, 300) as one outside it but still over the root.
class BasicButtonTest : public screens_test::WithScreens {
protected:
    BasicButtonTest()
    {
        manager.AddWidget(root.widget());
        root.set_dimensions(Dimensions2<int>(800, 600));
        button = std::make_unique<LoggingButton>(log, root);
        button->set_position(Point2<int>(100, 100));
        button->set_dimensions(Dimensions2<int>(50, 20));
    }
    // The button goes before the root it is a child of and before the inherited log it refers to.
    ~BasicButtonTest() override { button.reset(); }

    Kite::InputProcessorBase& input() { return *manager.mInputProcessor; }
    void move(int x, int y) { input().MouseMove(x, y); }
    // Dispatches a typed event at the current position; whether the button handled it.
    template <class E>
    bool send()
    {
        // The handler is compared with the button itself, so an event taken by the root or another
        // control counts as false.
        E event(&system.input());
        system.dispatch(event);
        return event.is_handled() == button.get();
    }

    // The root writes to a log of its own, which keeps its entries out of the sequences expected
    // from the button.
    Log root_log;
    EventProbe root{root_log, "root"};
    std::unique_ptr<LoggingButton> button;
};

TEST_F(BasicButtonTest, PressMoveOutReleaseOutsideIsNoClick)
{
    move(110, 110);
    log.clear();
    EXPECT_TRUE(send<SelectPressEvent>());
    EXPECT_EQ(button->state(), 2);
    move(300, 300);
    EXPECT_TRUE(send<SelectReleaseEvent>()); // handled although outside
    // "deactivated" comes from moving out and "deselected" from the release. There is no "pressed"
    // entry, which is what shows that no click took place.
    EXPECT_EQ(log, (Log{"selected", "deactivated", "deselected"}));
    EXPECT_FALSE(button->is_pressed());
}

TEST_F(BasicButtonTest, PressAndReleaseInsideClicksWhilePressed)
{
    button->quiet = false;
    move(110, 110);
    log.clear();
    send<SelectPressEvent>();
    send<SelectReleaseEvent>();
    // No sound path is set, so the player receives the bare state name. The click is reported
    // between "selected" and "deselected", and the callback still finds the button pressed.
    EXPECT_EQ(log,
              (Log{"selected", "sound selected", "pressed", "callback (pressed)", "deselected", "sound deselected"}));
    EXPECT_FALSE(button->is_pressed());
    // The pointer has not left the button, so after the click it falls back to state 1, "active",
    // and not to 0, "normal".
    EXPECT_EQ(button->state(), 1);
}

TEST_F(BasicButtonTest, ReleaseWithoutPressAndSecondPress)
{
    move(110, 110);
    log.clear();
    // A release that no press came before is left unhandled and logs nothing.
    EXPECT_FALSE(send<SelectReleaseEvent>());
    EXPECT_TRUE(log.empty());

    send<SelectPressEvent>();
    // A second press without a release in between is handled, but it undoes the first: the button
    // is deselected without a click, and the release that follows finds nothing to end.
    EXPECT_TRUE(send<SelectPressEvent>());
    EXPECT_FALSE(button->is_pressed());
    EXPECT_FALSE(send<SelectReleaseEvent>());
    EXPECT_EQ(log, (Log{"selected", "deselected"}));

    EXPECT_TRUE(send<OpenEventA>());
    EXPECT_EQ(log.back(), "double_clicked");
}

TEST_F(BasicButtonTest, APositionTakenByAnotherControlUnhovers)
{
    move(110, 110);
    ASSERT_TRUE(button->is_hovered());
    EXPECT_TRUE(button->is_highlighted());
    EventProbe cover(log, "cover");
    // The cover takes the position event, so the button below loses its hover although the pointer
    // is still within its rectangle.
    cover.handles = true;
    cover.set_position(Point2<int>(0, 0));
    cover.set_dimensions(Dimensions2<int>(800, 600));
    manager.AddWidget(cover.widget()); // front-most: offered first
    log.clear();
    move(111, 111);
    EXPECT_EQ(log, (Log{"cover", "deactivated"}));
    EXPECT_FALSE(button->is_hovered());
    EXPECT_FALSE(button->is_highlighted());
    // The cover is local to this test, so it leaves the manager before its scope ends.
    cover.detach();
}

TEST_F(BasicButtonTest, HidingClearsSilentlyAndDisablingDeactivates)
{
    move(110, 110);
    send<SelectPressEvent>();
    log.clear();
    // Hiding drops hover, press and highlight without any notification, so code that waits for
    // "deactivated" or "deselected" hears nothing.
    button->set_visible(false);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(button->is_hovered());
    EXPECT_FALSE(button->is_pressed());
    EXPECT_FALSE(button->is_highlighted());

    button->set_visible(true);
    // The button has to be hovered and pressed afresh, because hiding cleared both.
    move(111, 111);
    send<SelectPressEvent>();
    log.clear();
    // Unlike hiding, disabling sends "deactivated" and keeps the pressed flag. The state is
    // nevertheless 3, so being disabled takes precedence over being pressed.
    button->set_enabled(false);
    EXPECT_EQ(log, (Log{"deactivated"}));
    EXPECT_TRUE(button->is_pressed());
    EXPECT_EQ(button->state(), 3);
}

TEST_F(BasicButtonTest, ProgramClicksAndStateNames)
{
    // A press made by the program clicks at once, with no release and no pointer over the button.
    // Repeating it changes nothing, and the same holds for cancel_press() below.
    button->set_pressed(true);
    button->set_pressed(true);
    EXPECT_EQ(log, (Log{"selected", "pressed"}));
    button->cancel_press();
    button->cancel_press();
    EXPECT_EQ(log, (Log{"selected", "pressed", "deselected"}));

    const char* names[] = {"normal", "active", "selected", "disabled", ""};
    // The loop runs one past the last state, so index 4 as well as -1 below must give an empty
    // name.
    for (int state = 0; state < 5; ++state)
        EXPECT_EQ(BasicButton::state_name(state), names[state]);
    EXPECT_EQ(BasicButton::state_name(-1), "");
}

TEST_F(BasicButtonTest, KeyboardEventsAreNotWanted)
{
    KeyPressEvent key(&system.input(), 13);
    EXPECT_FALSE(button->wants_event(key).get());
    // A position event is wanted even at (0, 0), which lies outside the button.
    EXPECT_TRUE(button->wants_event(PositionEvent(&system.input(), Point2<int>(0, 0))).get());
}

TEST_F(BasicButtonTest, MaskNarrowsTheHitAndTracksTheHand)
{
    // 30 x 10: opaque but for a transparent pixel at (5, 5); the button is 50 x 20.
    auto mask = std::make_shared<Kite::MemoryImage>();
    mask->Create(30, 10);
    std::uint32_t* bits = mask->GetBits();
    for (int i = 0; i < 30 * 10; ++i)
        bits[i] = 0xFFFFFFFFu;
    // Row 5, column 5 of a 30-wide image is index 155. The colour stays white and only the alpha
    // is zero, so it is the alpha that decides the hit.
    bits[5 * 30 + 5] = 0x00FFFFFFu;
    // The pixels were written straight through the pointer, so the image has to be told that they
    // changed.
    mask->BitsChanged();
    button->set_input_mask(mask);
    EXPECT_TRUE(button->tracks_hand_cursor());

    struct Case {
        int x, y;
        bool hit;
    };
    // Taking off the button's corner at (100, 100) gives the mask pixel. (105, 105) is the clear
    // pixel (5, 5) and (129, 109) is the last mask pixel (29, 9). (130, 105), (110, 110) and (149,
    // 119) are inside the button but beyond the 30 x 10 mask, so they miss. (99, 101) is left of
    // the button itself.
    const Case cases[] = {{101, 101, true},  {105, 105, false}, {129, 109, true}, {130, 105, false},
                          {110, 110, false}, {149, 119, false}, {99, 101, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(button->hit_test(Point2<int>(c.x, c.y)), c.hit);
    }

    // The clear pixel acts like a point outside the button: no hover, and the press is not handled
    // by it.
    move(105, 105);
    EXPECT_FALSE(button->is_hovered());
    EXPECT_FALSE(send<SelectPressEvent>());
    EXPECT_FALSE(button->is_pressed());

    move(101, 101);
    EXPECT_TRUE(button->is_hovered());
    EXPECT_EQ(app.CurrentCursor(), 1);
    move(300, 300);
    EXPECT_EQ(app.CurrentCursor(), 0);
    move(102, 102);
    EXPECT_EQ(app.CurrentCursor(), 1);
    // Hiding the button under a resting pointer must reset the cursor by itself, since no further
    // move arrives to do it.
    button->set_visible(false);
    EXPECT_EQ(app.CurrentCursor(), 0);
}

TEST_F(BasicButtonTest, SoundsFromTheTemplate)
{
    button->quiet = false;
    // "%state%" is replaced by the name of the notification, so hovering plays the path that ends
    // in "activated".
    button->set_sound_path("data/sounds/buttons/simple_button_%state%");
    move(110, 110);
    EXPECT_EQ(log, (Log{"activated", "sound data/sounds/buttons/simple_button_activated"}));

    log.clear();
    button->set_sound_path("");
    move(300, 300);
    EXPECT_EQ(log, (Log{"deactivated", "sound deactivated"}));
}

TEST_F(BasicButtonTest, TheSkinGivesMaskAndSound)
{
    auto& tables = testing_tables(get_skin());
    // The skin tables are filled before the button is constructed, because nothing after the
    // constructor asks it to read the skin. The stored path has no "data/" prefix, yet
    // sound_path() returns it with one.
    tables.set_value("skinned/sound", "path", L"sounds/click_%state%");
    auto image = std::make_shared<Kite::MemoryImage>();
    image->Create(4, 4);
    image->Clear();
    tables.add_image("skinned/input_mask", image);
    BasicButton skinned(root, "skinned");
    EXPECT_EQ(skinned.sound_path(), "data/sounds/click_%state%");
    ASSERT_TRUE(skinned.input_mask());
    EXPECT_EQ(skinned.input_mask()->GetWidth(), 4);
    skinned.detach();
}

TEST(PlaceholderMapTest, ReplacesEveryOccurrenceInKeyOrder)
{
    PlaceholderMap<char> map;
    // Keys are applied in order, so "%a%" turns into "x%b%" first and the later "%b%" pass makes
    // that "xy". The value of "%self%" contains its own key, which shows that inserted text is not
    // searched again for the same key; otherwise the replacement would not end.
    map.set("%a%", "x%b%");
    map.set("%b%", "y");
    map.set("%self%", "[%self%]");
    std::string text = "%a%-%a%-%b%-%self%";
    map.apply(text);
    EXPECT_EQ(text, "xy-xy-y-[%self%]");

    PlaceholderMap<wchar_t> wide;
    wide.set_int(L"%n%", -42);
    std::wstring w = L"n=%n%";
    wide.apply(w);
    EXPECT_EQ(w, L"n=-42");
}

} // namespace
