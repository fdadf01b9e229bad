/*
 * Exercises controls through their whole life: hit testing, moving and sizing, visibility effects,
 * updating, drawing, mouse input, and joining or leaving a parent. Probe controls and test effects
 * write what happens to them into a shared log, and the tests compare that log in exact order,
 * usually after clearing the entries that setting up produced. The fixture's widget manager drives
 * the frames and draws, while some tests call a control or its widget directly. Helpers at the top
 * build the pixel masks and the textured quad that hit testing needs.
 */
#include <gtest/gtest.h>

#include <memory>

#include <boost/make_shared.hpp>

#include "animation/render/animation_render.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/oxlin_kite/gui/controls/control_test_support.h"

namespace {

using controls_test::Log;
using controls_test::Probe;
using controls_test::TestEffect;
using oxlin::kite::Control;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

// Every pixel gets full alpha; callers then clear single pixels to make holes. The colour is
// arbitrary, as only the alpha matters for a hit.
std::shared_ptr<Kite::MemoryImage> opaque_mask(int w, int h)
{
    auto mask = std::make_shared<Kite::MemoryImage>();
    mask->Create(w, h);
    std::uint32_t* bits = mask->GetBits();
    for (int i = 0; i < w * h; ++i)
        bits[i] = 0xFF102030u;
    // The pixels were written directly through the pointer, so the image has to be told about the
    // change.
    mask->BitsChanged();
    return mask;
}

// A 20 x 10 quad at the origin (scene y grows upwards, so it spans y 0 to -10) whose texture is opaque where
// x < 15.
boost::shared_ptr<oxlin::kite::a3d::Animation> hit_quad()
{
    namespace a3d = oxlin::kite::a3d;
    auto texture = std::make_shared<Kite::MemoryImage>();
    texture->Create(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            texture->GetBits()[x + 20 * y] = x < 15 ? 0xFFFFFFFFu : 0x00000000u;
    texture->BitsChanged();
    auto object = boost::make_shared<a3d::Object>();
    std::vector<a3d::Vertex> corners(4);
    // Corners and texture coordinates are paired by index. Texture row 0 goes with y 0 and the
    // last row with y -10, so the image stands upright although scene y grows upwards.
    const float xy[4][2] = {{0, 0}, {20, 0}, {20, -10}, {0, -10}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        corners[i].position = oxlin::math::Vector3<float>(xy[i][0], xy[i][1], 0);
        corners[i].u = uv[i][0];
        corners[i].v = uv[i][1];
    }
    object->mesh().set_vertices(corners);
    // Two triangles that share the diagonal from corner 0 to corner 2 cover the quad.
    object->mesh().set_indices({0, 1, 2, 0, 2, 3});
    object->set_render_type(0);
    object->material().set_diffuse_color(a3d::RgbaF{1, 1, 1, 1});
    object->material().map().set_image(texture);
    auto animation = boost::make_shared<a3d::Animation>();
    animation->objects.push_back(object);
    return animation;
}

class Controls : public controls_test::WithManager {};

TEST_F(Controls, HitTest)
{
    Control parent;
    parent.set_position(Point2<int>(10, 10));
    parent.set_dimensions(Dimensions2<int>(100, 50));
    attach(parent);
    Control child(parent, "");
    child.set_position(Point2<int>(90, 20)); // sticks out: 100..130 in the window
    child.set_dimensions(Dimensions2<int>(30, 10));
    // Mask pixel (95, 25) plus the parent's corner (10, 10) is window (105, 35). That point also
    // lies in the child, so it shows that a child is clipped by the shape of its parent and not
    // just by its rectangle.
    auto parent_mask = opaque_mask(100, 50);
    parent_mask->GetBits()[95 + 100 * 25] = 0x00FFFFFFu; // window (105, 35)
    parent.set_input_mask(parent_mask);

    // The mask is 20 x 10 in a 40 x 40 control; the part of the control that the mask does not
    // reach counts as a miss.
    Control small_mask;
    small_mask.set_position(Point2<int>(300, 0));
    small_mask.set_dimensions(Dimensions2<int>(40, 40));
    small_mask.set_input_mask(opaque_mask(20, 10));

    // The hit box lies at the control's corner; opaque where x < 15.
    auto render = std::make_shared<oxlin::kite::a3d::AnimationRender>();
    // The same render serves both controls below, so they differ only in that the second also has
    // a mask.
    render->set_animation(hit_quad());
    Control animated;
    animated.set_position(Point2<int>(400, 0));
    animated.set_dimensions(Dimensions2<int>(50, 50));
    animated.set_hit_animation(render);
    Control both;
    both.set_position(Point2<int>(500, 0));
    both.set_dimensions(Dimensions2<int>(50, 50));
    both.set_hit_animation(render);
    auto clear = opaque_mask(50, 50);
    // The hole is at (5, 5), where the animation is opaque. With the case at x 16, where it is
    // clear, this shows that the mask decides alone in both directions.
    clear->GetBits()[5 + 50 * 5] = 0;
    both.set_input_mask(clear);

    struct Case {
        const char* what;
        Control* control;
        int x, y;
        bool hit;
    };
    // The far edges are exclusive: the parent starts at 10 and is 100 wide, so 109 hits and 110
    // misses. The child reaches to 129 on its own, but its hits end with the parent at 109. For
    // the animated control at x 400, 405 falls on texture column 5, which is opaque, and 416 on
    // column 16, which is clear; y 11 is below the 10-high quad.
    const Case cases[] = {
        {"left-top corner", &parent, 10, 10, true},
        {"left of it", &parent, 9, 10, false},
        {"last column", &parent, 109, 10, true},
        {"x0 + w", &parent, 110, 10, false},
        {"last row", &parent, 10, 59, true},
        {"y0 + h", &parent, 10, 60, false},
        {"child inside the parent", &child, 100, 30, true},
        {"child outside the parent", &child, 110, 30, false},
        {"child over the parent's clear pixel", &child, 105, 35, false},
        {"child beside it", &child, 104, 35, true},
        {"inside the small mask", &small_mask, 305, 5, true},
        {"beyond the small mask", &small_mask, 325, 5, false},
        {"below the small mask", &small_mask, 305, 15, false},
        {"animation opaque", &animated, 405, 5, true},
        {"animation clear pixel", &animated, 416, 5, false},
        {"beyond the animation's box", &animated, 405, 11, false},
        {"mask wins over the animation", &both, 505, 5, false},
        {"mask opaque where the animation is clear", &both, 516, 5, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.control->hit_test(Point2<int>(c.x, c.y)), c.hit) << c.what;
}

TEST_F(Controls, MovingAndSizing)
{
    Log log;
    Probe probe(log, "p");
    // The probe already has these values, and setting them again must not notify anyone.
    probe.set_position(Point2<int>(0, 0));
    probe.set_dimensions(Dimensions2<int>(0, 0));
    EXPECT_TRUE(log.empty());

    probe.set_position(Point2<int>(5, 6));
    EXPECT_EQ(log, (Log{"p.adjust_position", "p.moved"}));
    log.clear();
    // The adjusting hook undoes a move to this point. The position then equals the old one, so
    // "moved" is not sent.
    probe.position_back_to = Point2<int>(50, 50);
    probe.set_position(Point2<int>(50, 50));
    EXPECT_EQ(log, (Log{"p.adjust_position"}));
    EXPECT_EQ(probe.position(), Point2<int>(5, 6));
    log.clear();

    // A negative width is stored as 0; the height changes as well, so both resize hooks run.
    probe.set_dimensions(Dimensions2<int>(-5, 10));
    EXPECT_EQ(probe.dimensions(), Dimensions2<int>(0, 10));
    EXPECT_EQ(log, (Log{"p.adjust_dimensions", "p.resized"}));
    log.clear();
    // The width is clamped before it is compared: -1 becomes 0, the size is still 0 x 10, and not
    // even the adjusting hook is called.
    probe.set_dimensions(Dimensions2<int>(-1, 10));
    EXPECT_TRUE(log.empty());

    Control parent;
    parent.set_dimensions(Dimensions2<int>(101, 51));
    parent.add_child(probe);
    probe.set_dimensions(Dimensions2<int>(20, 10));
    // The odd leftover is rounded down: (101 - 20) / 2 = 40 and (51 - 10) / 2 = 20.
    probe.center_in_parent();
    EXPECT_EQ(probe.position(), Point2<int>(40, 20));
}

TEST_F(Controls, VisibilityWithAnEffect)
{
    Log log;
    Probe probe(log, "p");
    attach(probe);
    // The probe is visible already, so nothing is logged.
    probe.set_visible(true);
    EXPECT_TRUE(log.empty());

    auto effect = std::make_shared<TestEffect>(log);
    probe.set_effect(effect);
    EXPECT_EQ(effect->control, &probe);
    // With an effect in place, hiding only starts it. The visibility notification is sent now, but
    // is_visible() stays true until the effect ends.
    probe.hide();
    EXPECT_EQ(log, (Log{"effect.prepare(hide)", "effect.begin", "p.visibility"}));
    EXPECT_TRUE(effect->hiding);
    EXPECT_FALSE(effect->showing);
    EXPECT_TRUE(probe.is_visible()); // until the effect finishes
    EXPECT_TRUE(probe.has_running_effect());

    log.clear();
    // The effect reports itself finished during the next frame, and only then does the control
    // really become invisible.
    effect->finish_on_update = true;
    manager.UpdateFrame();
    EXPECT_FALSE(probe.is_visible());
    EXPECT_FALSE(effect->hiding);
    EXPECT_FALSE(effect->showing);
    EXPECT_FALSE(probe.has_running_effect());

    // Showing while the effect can run again.
    effect->finished = false;
    log.clear();
    // Showing differs from hiding: the control is visible at once, while the effect is still
    // running.
    probe.set_visible(true);
    EXPECT_EQ(log, (Log{"effect.prepare(show)", "effect.begin", "p.visibility"}));
    EXPECT_TRUE(probe.is_visible());
    EXPECT_TRUE(effect->showing);

    // A finished effect leaves visibility direct.
    effect->finished = true;
    log.clear();
    // The effect is already finished, so it is neither prepared nor begun, and the control
    // disappears immediately.
    probe.hide();
    EXPECT_FALSE(probe.is_visible());
    EXPECT_EQ(log, (Log{"p.visibility"}));
}

TEST_F(Controls, UpdateStep)
{
    Log log;
    Probe enabled(log, "on");
    Probe disabled(log, "off");
    // The control is disabled before its first frame, so the log can show that it is still started
    // but gets no update.
    disabled.disable();
    attach(enabled);
    attach(disabled);
    manager.UpdateFrame();
    // One frame of the manager counts as 0.032 seconds for the control.
    EXPECT_FLOAT_EQ(enabled.last_dt, 0.032f);
    EXPECT_EQ(log, (Log{"on.started", "on.update", "off.started"}));

    // An effect that keeps the control from updating.
    log.clear();
    auto effect = std::make_shared<TestEffect>(log);
    // The effect refuses to let the control update, so the frame reaches the effect and stops
    // there; "on.update" must be absent from the log.
    effect->updates = false;
    enabled.set_effect(effect);
    // Hiding is what sets the effect running. Its entries are cleared next, which leaves just
    // those of the frame.
    enabled.hide();
    log.clear();
    manager.UpdateFrame();
    EXPECT_EQ(log, (Log{"effect.update"}));
}

TEST_F(Controls, DrawingUnderAnAncestorsEffect)
{
    Log log;
    Probe parent(log, "parent");
    parent.set_dimensions(Dimensions2<int>(50, 50));
    Probe child(log, "child", parent);
    child.set_dimensions(Dimensions2<int>(10, 10));
    attach(parent);
    Kite::MemoryImage screen;
    screen.Create(64, 64);
    Kite::Graphics g(&screen);
    // The entries of this first draw are cleared, so the later logs hold nothing but the draws
    // made under the effect.
    manager.DrawWidgetsTo(&g);
    log.clear();

    auto effect = std::make_shared<TestEffect>(log);
    // When the effect forbids drawing, the whole subtree is skipped, the child included, although
    // the effect belongs only to the parent.
    effect->draws = false;
    parent.set_effect(effect);
    parent.hide();
    log.clear();
    manager.DrawWidgetsTo(&g);
    EXPECT_EQ(log, (Log{"effect.draw"}));

    // Once drawing is allowed, the order is effect, parent, child, so a child is painted over its
    // parent.
    effect->draws = true;
    log.clear();
    manager.DrawWidgetsTo(&g);
    EXPECT_EQ(log, (Log{"effect.draw", "parent.draw", "child.draw"}));
}

TEST_F(Controls, MouseMapping)
{
    Log log;
    Probe probe(log, "p");
    // The mouse calls go straight to the widget, so neither the manager nor the position plays a
    // part in the mapping.
    Kite::Widget* peer = probe.widget();
    struct Case {
        bool press;
        int code;
        const char* expected;
    };
    // The sign of the code picks the group and its size the kind of click: 1 and 2 give select
    // press and open, -1 and -2 the context pair. Only 1 and -1 have a release of their own, and 3
    // is ignored both ways. A null expectation means that nothing may be logged.
    const Case cases[] = {
        {true, 1, "p.select_press"},
        {true, 2, "p.open"},
        {true, -1, "p.context_press"},
        {true, -2, "p.context_open"},
        {true, 3, nullptr},
        {false, 1, "p.select_release"},
        {false, 2, nullptr},
        {false, -1, "p.context_release"},
        {false, -2, nullptr},
        {false, 3, nullptr},
    };
    for (const Case& c : cases) {
        log.clear();
        if (c.press)
            peer->MouseDownClicks(1, 2, c.code);
        else
            peer->MouseUpClicks(1, 2, c.code);
        EXPECT_EQ(log, c.expected ? Log{c.expected} : Log{}) << (c.press ? "press " : "release ") << c.code;
    }
}

TEST_F(Controls, TreeCallbacks)
{
    Log log;
    Probe a(log, "a");
    Probe b(log, "b");
    Probe c(log, "c");
    // The parent hears of the new child before the child hears that it was added.
    a.add_child(c);
    EXPECT_EQ(log, (Log{"a.child_added", "c.added"}));
    EXPECT_EQ(c.parent(), &a);

    log.clear();
    // A child has one parent at a time, so adding it to b first takes it out of a. The child is
    // told of the removal; a logs nothing.
    b.add_child(c);
    EXPECT_EQ(log, (Log{"c.removed", "b.child_added", "c.added"}));
    EXPECT_FALSE(a.widget()->HasWidget(c.widget()));
    EXPECT_TRUE(b.widget()->HasWidget(c.widget()));

    // A top-level control leaves the manager's list when it is added to a parent.
    attach(a);
    log.clear();
    b.add_child(a);
    EXPECT_FALSE(manager.HasWidget(a.widget()));
    // There is no "a.removed" entry: leaving the manager is not reported as leaving a parent.
    EXPECT_EQ(log, (Log{"b.child_added", "a.added"}));
    EXPECT_EQ(Control::from_widget(a.widget()), &a);
    // The manager is a widget container that belongs to no control, so the lookup gives null.
    EXPECT_EQ(Control::from_widget(&manager), nullptr);
}

TEST_F(Controls, ConstructorWithParentAndDestructor)
{
    Log log;
    // The parent is held by pointer so that it can be destroyed while its children are still
    // alive.
    auto parent = std::make_unique<Probe>(log, "parent");
    attach(*parent);
    Probe first(log, "first", *parent);
    Probe second(log, "second", *parent);
    // The base's own callbacks run during construction; the parent's override is its own.
    EXPECT_EQ(log, (Log{"parent.child_added", "parent.child_added"}));

    oxlin::VitalityObserver watcher(*parent);
    // With a single observer the count is already 2; the copy made next is an observer of its own
    // and is checked separately below.
    EXPECT_EQ(parent->record()->references, 2);
    oxlin::VitalityObserver second_watcher(watcher);
    EXPECT_TRUE(watcher.alive());

    log.clear();
    // Destroying the parent releases its children in the order they were added but does not delete
    // them. Their parent pointers must be null afterwards, or they would point to a dead control.
    parent.reset();
    EXPECT_EQ(log, (Log{"first.removed", "second.removed"}));
    EXPECT_EQ(first.parent(), nullptr);
    EXPECT_EQ(second.widget()->mParent, nullptr);
    EXPECT_FALSE(manager.HasWidget(first.widget()));
    EXPECT_FALSE(watcher.alive());
    EXPECT_FALSE(second_watcher.alive());
    // The record goes with the last observer (the sanitizer reports a leak or a double free otherwise).
}

TEST_F(Controls, AlignFromSkin)
{
    // Skin values outlive a test, so the skins are reset here and again at the end.
    oxlin::kite::testing::reset_skins();
    auto& tables = oxlin::kite::testing_tables(oxlin::kite::get_skin());
    tables.set_value("root/centred", "position", L"200; 30");
    tables.set_value("root/centred", "align", L"center");
    tables.set_value("root/right", "position", L"200; 30");
    tables.set_value("root/right", "align", L"right");
    tables.set_value("root/other", "position", L"200; 30");
    tables.set_value("root/other", "align", L"Center");
    tables.set_value("root/no_align", "position", L"200; 30");
    tables.set_value("root/no_position", "align", L"center");

    struct Case {
        const char* path;
        int x;
        int y;
    };
    // The skin's x is an anchor and the control is 101 wide. Centred, it starts at 200 - 50 = 150,
    // half the width being rounded down; right-aligned, at 200 - 101 = 99. "Center" with a capital
    // is not recognised, so 200 is used as the left edge. With either value missing, the control
    // keeps (7, 8).
    const Case cases[] = {{"root/centred", 150, 30},
                          {"root/right", 99, 30},
                          {"root/other", 200, 30},
                          {"root/no_align", 7, 8},
                          {"root/no_position", 7, 8}};
    for (const Case& c : cases) {
        Control control;
        control.set_position(Point2<int>(7, 8));
        control.set_dimensions(Dimensions2<int>(101, 20));
        oxlin::kite::align_control_from_skin(control, c.path);
        EXPECT_EQ(control.position(), Point2<int>(c.x, c.y)) << c.path;
    }
    oxlin::kite::testing::reset_skins();
}

TEST_F(Controls, DrawAtStartsFirstAndRestoresTheState)
{
    Log log;
    // Changes the graphics state while drawing and leaves it changed, so that the test can see
    // whether draw_at() puts it back.
    class Painter : public Probe {
    public:
        using Probe::Probe;
        void on_draw(Kite::Graphics* g) override
        {
            Probe::on_draw(g);
            // Taken before the Translate below, this is the offset that draw_at() itself set up.
            seen_x = g->GetTransX();
            g->SetFastStretch(true);
            g->Translate(5, 5);
        }
        float seen_x = 0;
    };
    Painter painter(log, "p");
    painter.set_dimensions(Dimensions2<int>(10, 10));
    attach(painter);
    // Removing the draw flag stands in for a control that is not drawn; draw_at() has to draw it
    // all the same and leave the flag as it found it.
    painter.widget()->mWidgetFlagsMod.mRemoveFlags = Kite::WIDGETFLAGS_DRAW;
    log.clear();

    Kite::MemoryImage image;
    image.Create(20, 20);
    Kite::Graphics g(&image);
    g.Translate(3, 4);
    painter.draw_at(g, 7, 9);
    EXPECT_EQ(log, (Log{"p.started", "p.draw"}));
    // The offset is 7 and not 3 + 7 = 10, so draw_at() places the control absolutely and ignores
    // the translation already in force.
    EXPECT_FLOAT_EQ(painter.seen_x, 7.0f);
    EXPECT_FLOAT_EQ(g.GetTransX(), 3.0f);
    EXPECT_FLOAT_EQ(g.GetTransY(), 4.0f);
    // The painter switched fast stretch on, so finding it off shows that the whole state was
    // restored, not just the offset.
    EXPECT_FALSE(g.GetFastStretch());
    EXPECT_EQ(painter.widget()->mWidgetFlagsMod.mRemoveFlags, Kite::WIDGETFLAGS_DRAW);
    EXPECT_EQ(painter.widget()->mWidgetFlagsMod.mAddFlags, 0);
}

TEST_F(Controls, StartStopAndPopup)
{
    Log log;
    Probe parent(log, "parent");
    Probe child(log, "child", parent);
    log.clear();
    parent.start();
    // A second start has no effect: the log holds one entry for each control, the parent's first.
    parent.start();
    EXPECT_EQ(log, (Log{"parent.started", "child.started"}));
    EXPECT_TRUE(child.is_started());
    // Stopping reaches the child too, just as starting did.
    parent.stop();
    EXPECT_FALSE(parent.is_started());
    EXPECT_FALSE(child.is_started());

    EXPECT_FALSE(parent.is_popup());
    manager.AddPopupWidget(parent.widget());
    EXPECT_TRUE(parent.is_popup());
    // Ending the popup also takes the widget out of the manager; it does not stay behind as an
    // ordinary top-level widget.
    parent.remove_popup();
    EXPECT_FALSE(parent.is_popup());
    EXPECT_FALSE(manager.HasWidget(parent.widget()));
}

} // namespace
