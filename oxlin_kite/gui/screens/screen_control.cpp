/*
 * Root control of a screen: it draws the background under the screen's own drawing and passes
 * input on to the screen. The background is looked up in the skins when the control starts or is
 * given a new path by load, and is either an animation, which wins, or an image. Updates advance
 * that animation and create the drawer for covered screens; draws also keep the widget manager's
 * fader target in step with the screen on top.
 */
#include "oxlin_kite/gui/screens/screen_control.h"

#include "animation/render/animation_render.h"
#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "appframework/widgets/black_widgets_fader_effect.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/screens/basic_screen.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/screens/inactive_screen_drawer.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/resources/resource_a3d.h"
#include "oxlin/utils/path_utils.h"

namespace oxlin::kite {

struct ScreenControl::Impl {
    std::string skin_path;
    // May be null; the methods that call the screen test it first.
    BasicScreen* screen = nullptr;
    bool background_fader_enabled = true;
    std::shared_ptr<Kite::Image> background_image;
    // Starts as a render without an animation, so the lookup can give it one; has_animation()
    // tells whether there is anything to draw.
    std::shared_ptr<a3d::AnimationRender> background_animation = std::make_shared<a3d::AnimationRender>();
    bool overlay = false;
    std::shared_ptr<Control> inactive_drawer;
    bool may_make_inactive_drawer = true;
};

namespace {

bool ends_with_a3d(const std::string& path)
{
    // The text from the last "." on, exactly; a name without "." never matches.
    const auto dot = path.rfind('.');
    // "menu.a3d" matches; "menu.A3D" and "menu.a3d.png" do not. A dot in a folder name does no
    // harm: "v1.2/menu" compares ".2/menu".
    return dot != std::string::npos && path.compare(dot, std::string::npos, ".a3d") == 0;
}

} // namespace

// Places are relative to the game area, so its offset is taken off. With offset (112, 84) a plain
// screen goes to (-112, -84), the window's corner. An overlay of 400 x 300 in a window of 1024 x
// 768 goes to (200, 150): 512 - 200 - 112 and 384 - 150 - 84.
math::Point2<int> screen_control_place(const Control& control, bool overlay)
{
    Kite::KiteAppBase* app = Kite::GetKiteApp();
    const int offset_x = app ? app->GameAreaOffset().x : 0;
    const int offset_y = app ? app->GameAreaOffset().y : 0;
    if (!overlay)
        return math::Point2<int>(-offset_x, -offset_y);
    const int screen_width = app ? app->Width() : 0;
    const int screen_height = app ? app->Height() : 0;
    const math::Dimensions2<int> size = control.dimensions();
    return math::Point2<int>(screen_width / 2 - size.width / 2 - offset_x,
                             screen_height / 2 - size.height / 2 - offset_y);
}

ScreenControl::ScreenControl(const std::string& skin_path, BasicScreen* screen)
    : Control(skin_path), impl_(std::make_unique<Impl>())
{
    // Only remembered here; the background is looked up at on_started or load.
    impl_->skin_path = skin_path;
    impl_->screen = screen;
}

ScreenControl::~ScreenControl() = default;

void ScreenControl::load(const std::string& skin_path)
{
    impl_->skin_path = skin_path;
    resolve_background();
}

const std::string& ScreenControl::skin_path() const { return impl_->skin_path; }
BasicScreen* ScreenControl::screen() const { return impl_->screen; }
void ScreenControl::set_screen(BasicScreen* screen) { impl_->screen = screen; }

void ScreenControl::set_overlay(bool overlay)
{
    impl_->overlay = overlay;
    // Centred with the size the control has now, so the dimensions must be set first. Turning
    // overlay off leaves the position as it is.
    if (overlay)
        set_position(screen_control_place(*this, true));
}

bool ScreenControl::is_overlay() const { return impl_->overlay; }

const std::shared_ptr<Kite::Image>& ScreenControl::background_image() const { return impl_->background_image; }

void ScreenControl::set_background_image(const std::shared_ptr<Kite::Image>& image)
{
    impl_->background_image = image;
    mark_dirty();
}

const std::shared_ptr<a3d::AnimationRender>& ScreenControl::background_animation() const
{
    return impl_->background_animation;
}

void ScreenControl::disable_background_fader() { impl_->background_fader_enabled = false; }

const std::shared_ptr<Control>& ScreenControl::inactive_drawer() const { return impl_->inactive_drawer; }

std::shared_ptr<Kite::WidgetsFaderEffect> ScreenControl::inactive_effect()
{
    return std::make_shared<Kite::BlackWidgetsFaderEffect>();
}

EventFilterResult ScreenControl::wants_event(const events::Event&) { return true; }

EventHandleResult ScreenControl::on_event(const events::Event& event)
{
    // False when there is no screen or it is not active. An active screen gives true for every
    // event, even one already handled or of a kind it does nothing with.
    BasicScreen* screen = impl_->screen;
    if (!screen || !screen->is_active())
        return false;
    // Only what no control before this one took reaches the screen.
    if (!event.is_handled()) {
        if (dynamic_cast<const SelectPressEvent*>(&event)) {
            screen->on_click();
        } else if (const auto* key = dynamic_cast<const KeyPressEvent*>(&event)) {
            // Windows virtual-key codes: 13 is Enter, 27 is Escape.
            if (key->key_code() == 13)
                screen->on_enter();
            else if (key->key_code() == 27)
                screen->on_escape();
        }
    }
    return true;
}

void ScreenControl::on_update(float dt)
{
    Control::on_update(dt);
    if (impl_->background_animation && impl_->background_animation->has_animation())
        impl_->background_animation->update(dt);
    // Done in an update and not in the constructor, because the drawer puts itself into the
    // container that holds this control's widget, and a control under construction is in none yet.
    if (!impl_->inactive_drawer && impl_->may_make_inactive_drawer && impl_->screen) {
        impl_->inactive_drawer = make_inactive_screen_drawer(*impl_->screen);
        // The skin is asked once.
        if (!impl_->inactive_drawer)
            impl_->may_make_inactive_drawer = false;
    }
}

// Runs at every draw, so it calls the manager only when the target has to change. With the fader
// enabled, an overlay on top makes itself the target. With it disabled, a plain screen on top
// clears a target that belongs to another widget. In other cases the target stays.
void ScreenControl::update_background_fader()
{
    Kite::WidgetManager* manager = widget()->mWidgetManager;
    BasicScreen* screen = impl_->screen;
    if (!manager || !screen)
        return;
    if (impl_->background_fader_enabled) {
        if (screen->is_overlay() && screen->is_top() && manager->mFaderTarget != widget())
            manager->SetFaderEffect(widget(), inactive_effect());
    } else if (manager->mFaderTarget && manager->mFaderTarget != widget() && screen->is_top() &&
               !screen->is_overlay()) {
        manager->SetFaderEffect(nullptr, nullptr);
    }
}

void ScreenControl::on_draw(Kite::Graphics* g)
{
    Control::on_draw(g);
    const Kite::KiteAppBase* app = Kite::GetKiteApp();
    // In wireframe mode a grey box marks the control's area. It is drawn first, so the background
    // and the screen cover it.
    if (app && app->mWireframe) {
        const Kite::Color saved = g->GetColor();
        const math::Point2<int> p = position();
        const math::Dimensions2<int> size = dimensions();
        g->SetColor(Kite::Color(100, 100, 100, 255));
        g->FillRect(p.x, p.y, size.width, size.height);
        g->SetColor(saved);
    }
    update_background_fader();
    BasicScreen* screen = impl_->screen;
    // An animation replaces the image altogether, so the screen is drawn here and the image below
    // is skipped.
    if (impl_->background_animation && impl_->background_animation->has_animation()) {
        impl_->background_animation->draw(g);
        if (screen)
            screen->on_draw(g);
        return;
    }
    if (Kite::Image* image = impl_->background_image.get()) {
        const math::Dimensions2<int> size = dimensions();
        // Stretched when either side differs from the control's size.
        if (image->GetWidth() != size.width || image->GetHeight() != size.height)
            g->DrawImage(image, 0, 0, size.width, size.height);
        else
            g->DrawImage(image, 0, 0);
    }
    if (screen)
        screen->on_draw(g);
}

void ScreenControl::on_started()
{
    Control::on_started();
    resolve_background();
}

void ScreenControl::on_stopped() { Control::on_stopped(); }

void ScreenControl::on_mouse_move(int x, int y)
{
    if (impl_->screen)
        impl_->screen->on_mouse_move(x, y);
}

// Tries the sources in order and stops at the first that serves: a ready animation in the common
// skin, the file named by the same entry's "path", an image already held, then the main skin. An
// empty skin path leaves everything as it was.
void ScreenControl::resolve_background()
{
    const std::string& p = impl_->skin_path;
    if (p.empty())
        return;
    const Skin& common = get_common_skin();
    const std::string a = p + "/backgroundA3D-image";
    // Replaces the render object, so a pointer taken earlier from background_animation() no longer
    // refers to the one being drawn.
    impl_->background_animation = common.get_animation_render(a);
    if (impl_->background_animation->has_animation())
        return;
    if (common.attribute_exists(a, "path")) {
        const std::string f = common.get_string(a, "path", "");
        if (!f.empty()) {
            // The path may leave out the extension. For "bg/menu", an existing file of that very
            // name is used first, as an image; failing that, "bg/menu.a3d" is loaded as an
            // animation; if neither exists, the common skin is asked for an image by that path.
            if (Kite::FileExists(f)) {
                if (ends_with_a3d(f))
                    impl_->background_animation->set_animation(load_a3d_animation(f));
                else
                    impl_->background_image = common.image_by_path(f, false);
            } else if (Kite::FileExists(f + ".a3d")) {
                impl_->background_animation->set_animation(load_a3d_animation(f + ".a3d"));
            } else {
                impl_->background_image = common.image_by_path(f, false);
            }
            // Leaves before the sizing at the end, so a background from the common skin does not
            // give the control its size.
            return;
        }
    }
    // An image from set_background_image or an earlier lookup is kept in preference to the main
    // skin's.
    if (impl_->background_image)
        return;
    const Skin& main = get_skin();
    const std::string b = p + "/background-image";
    if (main.attribute_exists(b, "path") && !main.get_string(b, "path", "").empty())
        impl_->background_image = main.get_path_image(b, false);
    else
        impl_->background_image = main.find_image(p + "/background");
    const math::Dimensions2<int> size = dimensions();
    // The image's size is taken only when both sides are 0; a control with just one side set keeps
    // its dimensions.
    if (size.width == 0 && size.height == 0 && impl_->background_image)
        set_dimensions(
            math::Dimensions2<int>(impl_->background_image->GetWidth(), impl_->background_image->GetHeight()));
}

} // namespace oxlin::kite
