/*
 * Checks screens run by a screen system over a widget manager: show effects, event routing,
 * placement, backgrounds, the dark veil under an overlay and the grey picture of a covered screen.
 * A screen is made, pushed and put in place by calculate, or by the settle helper in one step;
 * UpdateFrame then moves time on and draw_all paints. Many checks compare one shared log, whose
 * entries record the order of calls, so it is cleared between the phases of a test. Skin tables
 * and files must be filled before the step that looks them up.
 */
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "animation/render/animation_render.h"
#include "appframework/widgets/black_widgets_fader_effect.h"
#include "oxlin/utils/string_utils.h"
#include "oxlin_kite/gui/screens/inactive_screen_drawer.h"
#include "oxlin_kite/gui/screens/screen_images.h"
#include "tests/oxlin_kite/gui/controls/pixel_support.h"
#include "tests/oxlin_kite/gui/screens/screens_test_support.h"
#include "tests/oxlin_kite/gui/skins/animation_table.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace oxlin::kite;
using controls_test::make_image;
using controls_test::same_pixel;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;
using screens_test::Effect;
using screens_test::EventProbe;
using screens_test::Log;

// An image of one colour, given as 0xAARRGGBB.
std::shared_ptr<Kite::MemoryImage> solid_image(int w, int h, std::uint32_t argb)
{
    return make_image(w, h, [argb](int, int) { return argb; });
}

// Gives access to the raw key and mouse entry points, so a test can send input the way the
// application receives it.
class BasicScreens : public screens_test::WithScreens {
protected:
    Kite::InputProcessorBase& input() { return *manager.mInputProcessor; }
};

TEST_F(BasicScreens, AShowEffectThatEndsAtOnce)
{
    // An effect left at its default steps runs out within the first calculate. The done notice
    // comes after the effect has stopped, and by then the controls are visible and the effect's
    // host widget is gone.
    auto s = make("S");
    Effect effect(log, s.get());
    s->effect = &effect;
    system.push(s);
    system.calculate();
    EXPECT_EQ(log, (Log{"effect.started", "effect.advance", "effect.stopped", "S.show_effect_done"}));
    EXPECT_TRUE(s->control().is_visible());
    EXPECT_FALSE(manager.HasWidget(s->effect_control().widget()));
    EXPECT_FALSE(effect.is_running());
}

TEST_F(BasicScreens, TheEffectHostTakesEveryEventFirst)
{
    auto s = make("S");
    Effect effect(log, s.get());
    // Five steps keep the effect running across the whole test, with the screen's own controls
    // still hidden.
    effect.steps = 5;
    s->effect = &effect;
    system.push(s);
    system.calculate();
    EXPECT_TRUE(effect.is_running());
    EXPECT_EQ(effect.control(), &s->effect_control());
    EXPECT_FALSE(s->control().is_visible());
    // The screen's hidden controls are offered what the host takes, as they would be once shown: a person sees
    // them fade in and presses them. A screen below, shown, sees the press handled.
    EventProbe probe(log, "probe", s->control());
    EventProbe below(log, "below");
    manager.AddWidget(below.widget());
    // A newly added widget would stand in front of the screen, so it is sent to the back to play
    // the part of something below.
    manager.BringToBack(below.widget());
    log.clear();
    SelectPressEvent press(&system.input());
    system.dispatch(press);
    EXPECT_EQ(press.is_handled(), &s->control());
    // The probe sees the press first but leaves it, so the screen's root takes it as a click. The
    // widget below is still told, with the event marked as handled.
    EXPECT_EQ(log, (Log{"probe", "S.click", "below (handled)"}));
    // Once the probe takes the event itself, the screen's root gets no entry any more, and the
    // widget below again sees it as handled.
    probe.handles = true;
    log.clear();
    SelectReleaseEvent release(&system.input());
    system.dispatch(release);
    EXPECT_EQ(release.is_handled(), &probe);
    EXPECT_EQ(log, (Log{"probe", "below (handled)"}));
    manager.RemoveWidget(below.widget());

    log.clear();
    manager.UpdateFrame();
    draw_all();
    EXPECT_EQ(log, (Log{"effect.update", "effect.draw"}));

    // A host without effect draws nothing and ignores updates.
    ScreenEffectControl empty;
    manager.AddWidget(empty.widget());
    log.clear();
    empty.set_effect(static_cast<ScreenEffect*>(nullptr));
    empty.on_update(0.1f);
    auto target = solid_image(4, 4, 0);
    Kite::Graphics g(target.get());
    empty.on_draw(&g);
    EXPECT_TRUE(log.empty());
}

TEST_F(BasicScreens, CoveringEndsTheEffectWithoutDoneAndItIsNotReplayed)
{
    auto s = make("S");
    auto t = make("T");
    Effect effect(log, s.get());
    effect.steps = 5;
    s->effect = &effect;
    system.push(s);
    system.calculate();
    log.clear();
    // Covering the screen cuts its effect short. It is stopped without the done notice, and the
    // controls are made visible at once, since the covered screen can still be seen behind an
    // overlay.
    system.push(t);
    system.calculate();
    EXPECT_EQ(log, (Log{"effect.stopped"}));
    EXPECT_TRUE(s->control().is_visible());
    log.clear();
    t->close();
    // The second pass would show a replay that was put off by one calculate.
    system.calculate();
    system.calculate();
    EXPECT_TRUE(log.empty());
}

TEST_F(BasicScreens, KeysAndClicksReachOnlyTheActiveScreen)
{
    auto a = make("A");
    auto o = make("O");
    settle(a);
    settle(o, true);
    // Five inputs leave three entries. Key 65 has no meaning to the screen, and of the two mouse
    // presses just one counts as a click. The full screen A, covered by the overlay O, hears
    // nothing.
    input().KeyDown(27);
    input().KeyDown(13);
    input().KeyDown(65);
    input().MouseDown(0, 0, 1);
    input().MouseDown(0, 0, -1);
    EXPECT_EQ(log, (Log{"O.escape", "O.enter", "O.click"}));

    // What a control took never reaches the screen.
    log.clear();
    // The probe is a child of the overlay's root and is offered the input before the screen. Both
    // entries are its own, so neither the key nor the press went on to O.
    EventProbe taker(log, "taker", o->control());
    taker.handles = true;
    input().KeyDown(13);
    input().MouseDown(0, 0, 1);
    EXPECT_EQ(log, (Log{"taker", "taker"}));
}

TEST_F(BasicScreens, FlagsFollowTheShownState)
{
    auto a = make("A");
    // A reference into the widget, so the later checks read the current values. A screen in front
    // adds all six low flag bits (63) and removes none; one that is not shown or is covered has it
    // the other way round.
    const Kite::FlagsModifier& mod = a->control().widget()->mWidgetFlagsMod;
    EXPECT_EQ(mod.mAddFlags, 0);
    EXPECT_EQ(mod.mRemoveFlags, 63);
    settle(a);
    EXPECT_EQ(mod.mAddFlags, 63);
    EXPECT_EQ(mod.mRemoveFlags, 0);
    EXPECT_TRUE(manager.HasWidget(a->control().widget()));
    settle(make("B"));
    EXPECT_EQ(mod.mAddFlags, 0);
    EXPECT_EQ(mod.mRemoveFlags, 63);
    // Taking B off brings A back to the front; after its own close A must also leave the widget
    // manager.
    system.pop_top();
    system.calculate();
    a->close();
    system.calculate();
    EXPECT_FALSE(manager.HasWidget(a->control().widget()));
}

TEST_F(BasicScreens, PlacementLessTheGameAreaOffset)
{
    app.GameAreaOffset() = POINT{10, 20};
    auto a = make("A");
    // The offset is subtracted, so a full screen starts at (-10, -20), and its effect host follows
    // it.
    EXPECT_EQ(a->control().position(), Point2<int>(-10, -20));
    EXPECT_EQ(a->effect_control().position(), Point2<int>(-10, -20));
    EXPECT_EQ(a->effect_control().dimensions(), Dimensions2<int>(800, 600));
    auto o = make("O");
    o->control().set_dimensions(Dimensions2<int>(201, 101));
    settle(a);
    settle(o, true);
    // An overlay is centred with whole halves: 800 / 2 - 201 / 2 = 400 - 100 = 300, less the
    // offset of 10 gives 290. In y it is 300 - 50 - 20 = 230.
    EXPECT_EQ(o->control().position(), Point2<int>(400 - 100 - 10, 300 - 50 - 20));

    app.GameAreaOffset() = POINT{0, 0};
    // A changed offset does not move screens by itself; they are placed again on this call.
    system.relayout_screens();
    EXPECT_EQ(a->control().position(), Point2<int>(0, 0));
    EXPECT_EQ(o->control().position(), Point2<int>(300, 250));
}

TEST_F(BasicScreens, WithoutRootControl)
{
    auto bare = std::make_shared<BasicScreen>(nullptr, "", nullptr);
    try {
        bare->control();
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "There is no control installed.");
    }
    EXPECT_THROW(delete create_screen_image(*bare), std::logic_error);
    // Pushing only queues the screen, so a missing root control shows up at calculate and not
    // here.
    system.push(bare);
    EXPECT_THROW(system.calculate(), std::logic_error);
    // The exception cut calculate short, so the system is reset before the fixture is torn down.
    system.reset();
}

TEST_F(BasicScreens, SkinResourcesAndControlsOnTheTopScreen)
{
    {
        // The skin group is loaded when the screen is made, without it being shown, and unloaded
        // when its last owner lets go of it at the end of this block.
        auto s = make("S", "root/menu");
        EXPECT_EQ(testing_tables(get_skin()).loaded_groups(), (std::vector<std::string>{"root/menu"}));
    }
    EXPECT_EQ(testing_tables(get_skin()).unloaded_groups(), (std::vector<std::string>{"root/menu"}));

    auto a = make("A");
    auto b = make("B");
    Control in_a(a->control(), "");
    Control in_b(b->control(), "");
    // The answer depends on the root a control hangs under, at whatever depth, and on that root's
    // screen being in front. A control without a parent belongs to no screen.
    Control nested(in_b, "");
    Control loose;
    settle(a);
    EXPECT_TRUE(in_a.is_on_top_screen());
    settle(b);
    EXPECT_FALSE(in_a.is_on_top_screen());
    EXPECT_TRUE(nested.is_on_top_screen());
    EXPECT_FALSE(loose.is_on_top_screen());
}

// Where the background comes from.
class Backgrounds : public BasicScreens {
protected:
    const std::string p = "root/menu";
    const std::string a3d_key = p + "/backgroundA3D-image";
    ox_test::TempDir dir;
    boost::shared_ptr<oxlin::kite::a3d::Animation> animation = boost::make_shared<oxlin::kite::a3d::Animation>();
    std::shared_ptr<Kite::MemoryImage> image = solid_image(800, 600, 0xFF102030u);
    // These references are kept across reset_skins, which empties the tables in place.
    oxlin::kite::testing::SkinTables& common = testing_tables(get_common_skin());
    oxlin::kite::testing::SkinTables& main = testing_tables(get_skin());
    skins_test::AnimationTable files; // after the application, whose registry it fills
};

TEST_F(Backgrounds, Resolution)
{
    const std::string a3d_file = dir.write("bg.a3d", "a3d");
    const std::string image_file = dir.write("bg.png", "png");
    const std::string stem = dir.str() + "/tree";
    dir.write("tree.a3d", "a3d");
    // The cases follow the order of the lookup: the A3D path in the common skin, then the
    // background-image path of the main skin, then the /background resource. A case that fills a
    // later source as well shows that the earlier one wins.
    struct Case {
        const char* what;
        std::function<void()> fill;
        bool animated;
        bool has_image;
    };
    const Case cases[] = {
        {"player from the common skin",
         [&] {
             // A relative path is looked up below data/, here as data/anim/bg.a3d.
             common.set_value(a3d_key, "path", L"anim/bg.a3d");
             files.by_path["data/anim/bg.a3d"] = animation;
         },
         true, false},
        {"existing .a3d file",
         [&] {
             common.set_value(a3d_key, "path", Kite::StringToWide(a3d_file));
             files.by_path[a3d_file] = animation;
         },
         true, false},
        {"existing image file",
         [&] {
             common.set_value(a3d_key, "path", Kite::StringToWide(image_file));
             common.path_images[image_file] = image;
         },
         false, true},
        {"missing file, with .a3d beside",
         [&] {
             // The path has no extension and no such file exists, but tree.a3d was written next to
             // it. The extension is appended and the animation wins over an image of the same
             // name.
             common.set_value(a3d_key, "path", Kite::StringToWide(stem));
             files.by_path[stem + ".a3d"] = animation;
             common.path_images[stem] = image; // not asked
         },
         true, false},
        {"missing file, nothing beside",
         [&] {
             // With neither the file nor an .a3d beside it, the path itself is still tried as an
             // image. It is used as written, without the data/ in front.
             common.set_value(a3d_key, "path", L"nowhere/bg.png");
             common.path_images["nowhere/bg.png"] = image;
             main.add_image(p + "/background", solid_image(2, 2, 0)); // not reached
         },
         false, true},
        {"background-image of the main skin",
         [&] {
             main.set_value(p + "/background-image", "path", L"bg/main.png");
             main.path_images["data/bg/main.png"] = image;
         },
         false, true},
        {"the /background resource",
         [&] {
             main.set_value(p + "/background-image", "path", L"");
             main.add_image(p + "/background", image);
         },
         false, true},
        {"nothing", [] {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        oxlin::kite::testing::reset_skins();
        // Both the skins and the file table are emptied, or an earlier case could answer for this
        // one.
        files.clear();
        c.fill();
        auto s = make("S", p);
        // The render object is there even without an animation, so it can be asked in all cases.
        // Comparing the two truth values checks presence and absence in one line.
        EXPECT_EQ(s->control().background_animation()->animation() == animation, c.animated);
        EXPECT_EQ(s->control().background_image() == image, c.has_image);
        // Being different from the expected image would also hold for some other image, so a case
        // without one must give null.
        if (!c.has_image) {
            EXPECT_EQ(s->control().background_image(), nullptr);
        }
    }
}

TEST_F(Backgrounds, ImageSizeAndDrawing)
{
    main.add_image(p + "/background", image);
    auto s = make("S", p);
    EXPECT_EQ(s->control().dimensions(), Dimensions2<int>(800, 600)); // a 0 x 0 root takes the image's size

    // Left half red, right half blue, stretched from 4 x 4 to 16 x 16.
    auto halves = make_image(4, 4, [](int x, int) { return x < 2 ? 0xFFFF0000u : 0xFF0000FFu; });
    // Stretching by four moves the colour edge from x = 2 to x = 8. The points read here stay at
    // least two pixels away from it, since scaling may blend the colours there.
    s->control().set_dimensions(Dimensions2<int>(16, 16));
    s->control().set_background_image(halves);
    controls_test::Canvas canvas(16, 16);
    s->control().draw_at(canvas.g, 0, 0);
    EXPECT_TRUE(same_pixel(canvas.at(1, 8), 0xFFFF0000u));
    EXPECT_TRUE(same_pixel(canvas.at(5, 2), 0xFFFF0000u));
    EXPECT_TRUE(same_pixel(canvas.at(10, 8), 0xFF0000FFu));
    EXPECT_TRUE(same_pixel(canvas.at(15, 15), 0xFF0000FFu));
    // Of the control's own size: drawn as it is, with a sharp edge.
    s->control().set_background_image(make_image(16, 16, [](int x, int) { return x < 8 ? 0xFFFF0000u : 0xFF0000FFu; }));
    controls_test::Canvas exact(16, 16);
    s->control().draw_at(exact.g, 0, 0);
    EXPECT_TRUE(same_pixel(exact.at(7, 3), 0xFFFF0000u));
    EXPECT_TRUE(same_pixel(exact.at(8, 3), 0xFF0000FFu));

    // The debug outline is drawn first, in grey.
    app.mWireframe = true;
    s->control().set_background_image(nullptr);
    // Without a background image nothing covers the outline, which is filled: the point (5, 5)
    // lies well inside the control.
    controls_test::Canvas outlined(16, 16);
    s->control().draw_at(outlined.g, 0, 0);
    EXPECT_EQ(outlined.at(5, 5), 0xFF646464u);
    EXPECT_EQ(outlined.g.GetColor().red, 0); // the drawing colour is put back
}

TEST_F(Backgrounds, AnAnimatedBackgroundIsPlayedAndDrawn)
{
    common.set_value(a3d_key, "path", L"anim/bg.a3d");
    files.by_path["data/anim/bg.a3d"] = animation;
    auto s = make("S", p);
    s->control().set_background_image(image); // not drawn while the animation is there
    settle(s);
    manager.UpdateFrame();
    draw_all();
    const auto& render = s->control().background_animation();
    // One UpdateFrame moves the animation on by 0.032 seconds, the same step that the fade of the
    // grey picture uses.
    EXPECT_FLOAT_EQ(render->get_time(), 0.032f);
    EXPECT_FLOAT_EQ(animation->chunk_time, 0.032f); // drawn at its own time
}

// A white full screen with a small overlay ready to go on top. The overlay is 100 x 100 and
// centred, so the pixel read at (10, 10) shows the full screen and whatever darkens it.
class Veil : public BasicScreens {
protected:
    Veil()
    {
        a->control().set_dimensions(Dimensions2<int>(800, 600));
        a->control().set_background_image(solid_image(800, 600, 0xFFFFFFFFu));
        o->control().set_dimensions(Dimensions2<int>(100, 100));
        settle(a);
    }
    std::shared_ptr<screens_test::TestScreen> a = make("A");
    std::shared_ptr<screens_test::TestScreen> o = make("O");
};

TEST_F(Veil, BlackAtHalfUnderTheTopOverlay)
{
    settle(o, true);
    draw_all(); // the overlay lays its veil as it draws
    EXPECT_EQ(manager.mFaderTarget, o->control().widget());
    auto* veil = dynamic_cast<Kite::BlackWidgetsFaderEffect*>(manager.mFaderEffect.get());
    ASSERT_NE(veil, nullptr);
    EXPECT_EQ(veil->mAlpha, 128);
    auto frame = draw_all();
    // The first drawing sets the veil up, so the pixel is taken from the second. Black at 128 of
    // 255 over white leaves 255 - 128 = 127, which is 0x7F.
    EXPECT_TRUE(same_pixel(frame->GetBits()[10 + 800 * 10], 0xFF7F7F7Fu)) << std::hex << frame->GetBits()[10];

    o->close();
    system.calculate();
    EXPECT_EQ(manager.mFaderTarget, nullptr);
    frame = draw_all();
    EXPECT_TRUE(same_pixel(frame->GetBits()[10 + 800 * 10], 0xFFFFFFFFu));
}

TEST_F(Veil, NoneWhenTheOverlayDisabledItsFader)
{
    // The fader is switched off before the overlay is shown. Two drawings are made, as a veil
    // would appear in the second one.
    o->control().disable_background_fader();
    settle(o, true);
    draw_all();
    auto frame = draw_all();
    EXPECT_EQ(manager.mFaderTarget, nullptr);
    EXPECT_TRUE(same_pixel(frame->GetBits()[10 + 800 * 10], 0xFFFFFFFFu));

    // A full screen whose fader is off removes a veil another widget left.
    Control stray;
    manager.AddWidget(stray.widget());
    manager.SetFaderEffect(stray.widget(), std::make_shared<Kite::BlackWidgetsFaderEffect>());
    auto full = make("F");
    full->control().disable_background_fader();
    settle(full);
    draw_all();
    EXPECT_EQ(manager.mFaderTarget, nullptr);
}

// Sets up a 4 x 4 red screen whose skin path enables the grey drawer. The members rely on their
// order: drawer_path is built from path, and screen a is made from path too.
class GreyDrawer : public BasicScreens {
protected:
    GreyDrawer()
    {
        // This has to be set before the screen is shown and updated, because the property is
        // looked up once and a later change is ignored.
        testing_tables(get_common_skin()).set_value(drawer_path, "enabled", L"true");
        red->GetBits()[3 + 4 * 3] = 0; // one transparent pixel
        // The pixel was written straight into the buffer, so the image has to be told that its
        // contents changed.
        red->BitsChanged();
        a->control().set_dimensions(Dimensions2<int>(4, 4));
        a->control().set_background_image(red);
        settle(a);
        manager.UpdateFrame();
    }
    InactiveScreenDrawer_BlackAndWhite* drawer()
    {
        // Gives null when the screen has no drawer or one of another kind. The control owns the
        // drawer, so the pointer is fetched anew for each use.
        return dynamic_cast<InactiveScreenDrawer_BlackAndWhite*>(a->control().inactive_drawer().get());
    }

    const std::string path = "root/game";
    const std::string drawer_path = path + "/InactiveScreenDrawer/BlackAndWhite";
    std::shared_ptr<Kite::MemoryImage> red = solid_image(4, 4, 0xFFFF0000u);
    std::shared_ptr<screens_test::TestScreen> a = make("A", path);
    std::shared_ptr<screens_test::TestScreen> o = make("O");
};

TEST_F(GreyDrawer, FadesInAGreyPictureWhileCovered)
{
    ASSERT_NE(drawer(), nullptr);
    EXPECT_FLOAT_EQ(drawer()->alpha_inc_time(), 1.0f);
    // Directly in front of the screen's root, under what comes later.
    auto at = std::find(manager.mWidgets.begin(), manager.mWidgets.end(), a->control().widget());
    // Must hold before std::next, which may not be applied to the end of the list.
    ASSERT_NE(at, manager.mWidgets.end());
    EXPECT_EQ(*std::next(at), drawer()->widget());
    EXPECT_EQ(drawer()->picture(), nullptr);

    settle(o, true);
    for (int frame = 1; frame <= 40; ++frame) {
        manager.UpdateFrame();
        SCOPED_TRACE(frame);
        ASSERT_NE(drawer()->picture(), nullptr);
        // A full fade takes 1 second and a frame 0.032, so alpha grows by 255 * 0.032 = 8.16.
        // Frame 31 reaches 252.96; frame 32 would give 261.12 and is held at 255.
        if (frame < 32)
            EXPECT_NEAR(drawer()->alpha(), 8.16f * frame, 1e-3f);
        else
            EXPECT_EQ(drawer()->alpha(), 255.0f);
    }
    const std::uint32_t* grey = drawer()->picture()->GetBits();
    EXPECT_EQ(grey[0], 0xFF4C4C4Cu); // 0.3 x 255 = 76.5, truncated
    EXPECT_EQ(grey[3 + 4 * 3] >> 24, 0u);

    // Uncovered: dropped; covered again: a new picture of the screen as it is then, fading in from 0.
    o->close();
    system.calculate();
    // The drawer notices the change in its update, so the picture is dropped with the next frame
    // and not by calculate.
    manager.UpdateFrame();
    EXPECT_EQ(drawer()->picture(), nullptr);
    a->control().set_background_image(solid_image(4, 4, 0xFF00FF00u));
    settle(o, true);
    manager.UpdateFrame();
    ASSERT_NE(drawer()->picture(), nullptr);
    EXPECT_TRUE(same_pixel(drawer()->picture()->GetBits()[0], 0xFF999999u)); // 0.6 x 255 = 153
    EXPECT_NEAR(drawer()->alpha(), 8.16f, 1e-3f);
}

TEST_F(GreyDrawer, NotEnabledMeansNoDrawerAndNoSecondLook)
{
    auto plain = make("P", "root/plain");
    settle(plain);
    manager.UpdateFrame();
    EXPECT_EQ(plain->control().inactive_drawer(), nullptr);
    // Enabling the drawer after the first look must change nothing: the negative answer is
    // remembered, so the skin is not searched in each frame.
    testing_tables(get_common_skin()).set_value("root/plain/InactiveScreenDrawer/BlackAndWhite", "enabled", L"true");
    manager.UpdateFrame();
    EXPECT_EQ(plain->control().inactive_drawer(), nullptr);

    auto off = make("F", "root/off");
    testing_tables(get_common_skin()).set_value("root/off/InactiveScreenDrawer/BlackAndWhite", "enabled", L"false");
    settle(off);
    manager.UpdateFrame();
    EXPECT_EQ(off->control().inactive_drawer(), nullptr);
}

TEST_F(GreyDrawer, ScreenImagesKeepVisibility)
{
    a->control().set_visible(false);
    // The picture shows the controls although the root is hidden, and afterwards the root must be
    // hidden again. The caller owns the returned image, and its size is that of the root control.
    std::unique_ptr<Kite::MemoryImage> picture(create_screen_image(*a));
    EXPECT_FALSE(a->control().is_visible());
    ASSERT_EQ(picture->GetWidth(), 4);
    EXPECT_TRUE(same_pixel(picture->GetBits()[0], 0xFFFF0000u));
    EXPECT_EQ(picture->GetBits()[3 + 4 * 3], 0u);
    // Only shown from then on: its texture is its one copy.
    EXPECT_TRUE(picture->GetPurgeAfterTexture());
    // Works on the image in place: red becomes 0.3 * 255 = 76, which is 0x4C in all three
    // channels, and the alpha is kept.
    convert_to_grey(*picture);
    EXPECT_EQ(picture->GetBits()[0], 0xFF4C4C4Cu);
}

} // namespace
