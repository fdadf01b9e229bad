// Taking a look at a screen stack for the readable check: the widget tree drawn twice into memory (with its
// texts and without them) under the drawing record, and every shown control and text placed where it was drawn.
#include "tests/game/readable/support/readable_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "appframework/codecs/image_files.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget.h"
#include "appframework/widgets/widget_manager.h"
#include "game/screens/common/tutorial_screen.h"
#include "oxlin/utils/string_utils.h"
#include "oxlin_kite/gui/controls/basic_button.h"
#include "oxlin_kite/gui/controls/control.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/screens/basic_screen.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/gui/skins/skin_testing.h"

namespace oxlin::brackenfold::readable {

namespace {

using Kite::Rect;

// Visibility is inherited: one hidden ancestor in the control chain hides the control, whatever
// its own flag says. Only the control's own widget flag is read here, since walk never descends
// into a hidden widget. A control without a widget is judged by the chain alone.
bool shown(const kite::Control& control)
{
    for (const kite::Control* c = &control; c != nullptr; c = c->parent())
        if (!c->is_visible())
            return false;
    return control.widget() == nullptr || control.widget()->mVisible;
}

// Gives the last path segment for a control with no name, so a nameless button under "a/b" is
// listed as "a/b/(button)". Nameless siblings of one type therefore share a path; the index in the
// look's controls is what tells them apart.
std::string type_name(const kite::Control& control)
{
    if (dynamic_cast<const kite::Tooltip*>(&control))
        return "tooltip";
    if (dynamic_cast<const kite::BasicButton*>(&control))
        return "button";
    return "control";
}

// Asked only for controls already known to be buttons, so the final true never reaches a plain
// control. Each button type keeps its picture elsewhere, hence the casts one by one.
bool button_picture(const kite::Control& control)
{
    // Either picture is enough: a push button with no current image still counts if it has a
    // normal one.
    if (const auto* b = dynamic_cast<const kite::ImagePushButton*>(&control))
        return b->current_image() != nullptr || b->normal_image() != nullptr;
    if (const auto* b = dynamic_cast<const kite::ImageCheckButton*>(&control))
        return b->current_image() != nullptr;
    if (const auto* b = dynamic_cast<const kite::StringButton*>(&control))
        return b->back_image() != nullptr;
    if (dynamic_cast<const kite::StringPushButton*>(&control))
        return false;
    // A button of the game's own that draws itself: its pixels tell.
    return true;
}

// Flattens the widget tree into look.controls, parents before children. place_screens and the
// last_order pass in take_look both rely on that order.
struct Walker {
    Look& look;
    // Keys are WidgetContainer addresses. Under multiple inheritance another base of the same
    // object can have a different address, so a pointer must be cast to WidgetContainer before it
    // becomes a void pointer, both when storing and when looking up.
    std::map<const void*, int> by_widget;

    void walk(Kite::WidgetContainer& container, int parent)
    {
        for (Kite::Widget* widget : container.mWidgets) {
            if (!widget->mVisible)
                continue;
            // A widget that yields no entry passes its parent's index on, so controls below it
            // attach to the nearest listed ancestor. With control 4 holding a plain widget that
            // holds a button, the button's parent is 4.
            int index = parent;
            if (kite::Control* control = kite::Control::from_widget(widget); control != nullptr && shown(*control)) {
                ControlInfo info;
                info.parent = parent;
                const std::string base = parent >= 0 ? look.controls[static_cast<std::size_t>(parent)].path : "";
                info.path = !control->name().empty() ? control->name() : base + "/(" + type_name(*control) + ")";
                const auto at = control->absolute_position();
                const auto size = control->dimensions();
                info.box = Rect(at.x, at.y, size.width, size.height);
                // What lies in a disabled control is closed with it.
                const bool parent_enabled = parent < 0 || look.controls[static_cast<std::size_t>(parent)].enabled;
                // The parent's flag was itself combined with its parent's when it was pushed, so
                // one look upward covers the whole chain. An enabled button in a disabled group
                // ends with enabled false and greyed false; a disabled button in an enabled group
                // ends with enabled false and greyed true.
                info.enabled = control->is_enabled() && parent_enabled;
                info.button = dynamic_cast<const kite::BasicButton*>(control) != nullptr;
                // A button greyed on its own still tells the player what it would do; a group the game disabled
                // is closed, with all it holds.
                info.greyed = info.button && !control->is_enabled() && parent_enabled;
                info.has_picture = info.button && button_picture(*control);
                info.check_box = dynamic_cast<const kite::ImageCheckButton*>(control) != nullptr;
                info.balloon = dynamic_cast<const kite::Tooltip*>(control) != nullptr;
                info.widget = static_cast<Kite::WidgetContainer*>(widget);
                if (parent >= 0) {
                    info.screen = look.controls[static_cast<std::size_t>(parent)].screen;
                    info.screen_index = look.controls[static_cast<std::size_t>(parent)].screen_index;
                }
                // The index is taken before the push, so it is the new entry's own. Entries are
                // reached by index throughout because push_back may move the vector's storage and
                // leave references dangling.
                index = static_cast<int>(look.controls.size());
                by_widget[info.widget] = index;
                look.controls.push_back(info);
            }
            walk(*widget, index);
        }
    }
};

// The screen each root control stands for, and the balloons' points.
void place_screens(Look& look, kite::ScreenSystem* system, Walker& walker, Kite::WidgetManager& manager)
{
    if (system != nullptr) {
        const auto& stack = system->screens();
        for (std::size_t i = 0; i < stack.size(); ++i) {
            const auto* basic = dynamic_cast<const kite::BasicScreen*>(stack[i].get());
            // Skipped screens get no ScreenInfo, so their controls keep screen index -1 unless
            // another screen claims them.
            if (basic == nullptr || !stack[i]->is_visible())
                continue;
            ScreenInfo screen;
            screen.path =
                basic->screen_skin_path().empty() ? "(screen " + std::to_string(i) + ")" : basic->screen_skin_path();
            screen.overlay = stack[i]->is_overlay();
            screen.backed = basic->control().background_image() != nullptr;
            if (!basic->screen_skin_path().empty())
                for (const std::string& name : kite::testing::text_names(kite::get_skin(), basic->screen_skin_path())) {
                    // Only what the screen asked for: a document may hold texts for moments this look is not.
                    const std::string path = basic->screen_skin_path() + "/@" + name;
                    if (kite::testing::text_was_read(path))
                        screen.given.emplace_back(name, kite::get_skin().get_text(path));
                }
            // The root is found only if walk listed it, so this must run after the walk. Otherwise
            // root stays -1: the screen is still listed, but claims no controls and places no
            // balloon.
            const auto found = walker.by_widget.find(static_cast<Kite::WidgetContainer*>(basic->control().widget()));
            if (found != walker.by_widget.end())
                screen.root = found->second;
            // Counts listed screens, not stack places. If the middle one of three is hidden, the
            // top screen gets number 1, while its fallback path would still read "(screen 2)".
            const int number = static_cast<int>(look.screens.size());
            look.screens.push_back(screen);
            if (screen.root < 0)
                continue;
            // Every control under the root is of this screen; the controls come parents first.
            for (std::size_t c = static_cast<std::size_t>(screen.root); c < look.controls.size(); ++c) {
                // One forward pass is enough: a parent's number is set before its children are
                // reached, so membership spreads down from the root. Controls of other subtrees
                // fail the parent test and stay as they are.
                ControlInfo& info = look.controls[c];
                if (static_cast<int>(c) == screen.root ||
                    (info.parent >= 0 && look.controls[static_cast<std::size_t>(info.parent)].screen_index == number)) {
                    info.screen_index = number;
                    info.screen = screen.path;
                }
            }
            if (const auto* tutorial = dynamic_cast<const TutorialScreen*>(basic); tutorial && tutorial->balloon()) {
                const auto balloon =
                    walker.by_widget.find(static_cast<Kite::WidgetContainer*>(tutorial->balloon()->widget()));
                if (balloon != walker.by_widget.end()) {
                    ControlInfo& info = look.controls[static_cast<std::size_t>(balloon->second)];
                    const auto point = tutorial->balloon_point();
                    // Marks the point as settled, so the pointer pass below does not replace it
                    // with the mouse position.
                    info.has_point = true;
                    info.point_x = point.x;
                    info.point_y = point.y;
                }
            }
        }
    }
    // A tooltip points at what lies under the pointer.
    for (ControlInfo& info : look.controls)
        if (info.balloon && !info.has_point) {
            info.has_point = true;
            info.point_x = manager.mLastMouseX;
            info.point_y = manager.mLastMouseY;
        }
    for (ControlInfo& info : look.controls)
        if (info.screen.empty())
            info.screen = "(no screen)";
}

std::vector<std::uint32_t> draw(Kite::WidgetManager& manager, Kite::testing::DrawingRecord& record, int w, int h,
                                Kite::MemoryImage& image)
{
    // Both passes share one image; without clearing, the pass without texts would start on the
    // pixels of the first and could keep its words.
    image.Clear();
    Kite::testing::set_drawing_record(&record);
    {
        Kite::Graphics g(&image);
        manager.DrawWidgetsTo(&g);
    }
    // The record is a local of take_look and is registered by address, so it is detached before
    // the caller can destroy it.
    Kite::testing::set_drawing_record(nullptr);
    const std::uint32_t* bits = image.GetBits();
    // Copied out because the next pass draws over the same image. The copy takes w * h pixels in a
    // row, 480000 for 800 by 600, so w and h must match the image's size.
    return std::vector<std::uint32_t>(bits, bits + static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
}

} // namespace

Look take_look(Kite::WidgetManager& manager, kite::ScreenSystem* screens, const std::string& name)
{
    Look look;
    look.name = name;
    look.width = 800;
    look.height = 600;
    Kite::MemoryImage image;
    image.Create(look.width, look.height);
    Kite::testing::DrawingRecord whole(&image);
    look.frame = draw(manager, whole, look.width, look.height, image);
    // The second argument leaves the texts out. Only the pixels of this pass are used; orders and
    // texts come from the first record.
    Kite::testing::DrawingRecord bare(&image, true);
    look.backdrop = draw(manager, bare, look.width, look.height, image);

    // The steps depend on each other: walk fills by_widget, which place_screens and the two loops
    // over the record then search.
    Walker walker{look, {}};
    walker.walk(manager, -1);
    place_screens(look, screens, walker, manager);
    for (const Kite::testing::DrawnWidget& drawn : whole.widgets) {
        const auto found = walker.by_widget.find(drawn.widget);
        // A widget may be recorded more than once; the test for a negative order keeps the first
        // entry, the place where its drawing began.
        if (found != walker.by_widget.end() && look.controls[static_cast<std::size_t>(found->second)].order < 0)
            look.controls[static_cast<std::size_t>(found->second)].order = drawn.order;
    }
    for (const Kite::testing::DrawnText& drawn : whole.texts) {
        TextInfo text;
        text.drawn = drawn;
        const auto found = walker.by_widget.find(drawn.widget);
        // A text drawn by a widget that walk did not list is kept with control -1, so readers must
        // test the index before using it.
        text.control = found != walker.by_widget.end() ? found->second : -1;
        look.texts.push_back(text);
    }
    // What each control holds was drawn from its own place to its last child's.
    for (std::size_t i = look.controls.size(); i-- > 0;) {
        // Going backwards handles children before their parents, so each value is final when
        // passed up. With orders 3, 4 and 7 for parent, child and grandchild, the child's last
        // order becomes 7 and then the parent's does too. A control never drawn, with nothing
        // drawn inside it, stays at -1.
        ControlInfo& c = look.controls[i];
        c.last_order = std::max(c.last_order, c.order);
        if (c.parent >= 0) {
            ControlInfo& p = look.controls[static_cast<std::size_t>(c.parent)];
            p.last_order = std::max(p.last_order, c.last_order);
        }
    }
    return look;
}

} // namespace oxlin::brackenfold::readable
