/*
 * Shows a covered screen as a grey picture that fades in. The factory at the end reads the common
 * skin and builds a drawer only where it is enabled, then copies the root control's place and
 * size. The base constructor hangs the drawer's widget in front of the screen's root. From then on
 * on_update takes, fades or drops the picture, and on_draw paints whatever picture it left.
 */
#include "oxlin_kite/gui/screens/inactive_screen_drawer.h"

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget_container.h"
#include "oxlin/core/profiler.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/screens/basic_screen.h"
#include "oxlin_kite/gui/screens/screen_control.h"
#include "oxlin_kite/gui/screens/screen_images.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::kite {

InactiveScreenDrawer::InactiveScreenDrawer(BasicScreen& screen) : screen_(screen)
{
    // The root has to be in a container already: without a parent the drawer is built but put
    // nowhere, and nothing here tries again.
    Control_Impl_* root = screen.control().widget();
    if (Kite::WidgetContainer* holder = root->mParent) {
        holder->AddWidget(widget());
        holder->PutInFront(widget(), root);
    }
}

InactiveScreenDrawer::~InactiveScreenDrawer() = default;

InactiveScreenDrawer_BlackAndWhite::InactiveScreenDrawer_BlackAndWhite(BasicScreen& screen,
                                                                       const std::string& drawer_path)
    : InactiveScreenDrawer(screen), alpha_inc_time_(get_common_skin().get_float_or(drawer_path, "alpha_inc_time", 1.0f))
{
}

InactiveScreenDrawer_BlackAndWhite::~InactiveScreenDrawer_BlackAndWhite() = default;

void InactiveScreenDrawer_BlackAndWhite::on_update(float dt)
{
    InactiveScreenDrawer::on_update(dt);
    BasicScreen& s = screen();
    if (s.has_screen_system() && s.is_visible() && !s.is_top()) {
        if (!picture_) {
            ProfileScope scope("m_screen_image_black_and_white creation");
            picture_.reset(create_screen_image(s));
            convert_to_grey(*picture_);
            // The step below runs in this same update, so the first drawn alpha is above 0: a fade
            // time of 1 second and dt 0.1 give 25.5, drawn as 25.
            alpha_ = 0;
        }
        // A fade time of 0 or less shows the picture at once.
        alpha_ = alpha_inc_time_ > 0 ? alpha_ + dt * 255.0f / alpha_inc_time_ : 255.0f;
        if (alpha_ > 255.0f)
            alpha_ = 255.0f;
    } else {
        // Made again, from the screen as it is then, at the next covering.
        picture_.reset();
    }
}

void InactiveScreenDrawer_BlackAndWhite::on_draw(Kite::Graphics* g)
{
    InactiveScreenDrawer::on_draw(g);
    if (!picture_)
        return;
    // Both settings are put back at the end, since later drawing shares this graphics object.
    const Kite::Color saved_color = g->GetColor();
    const bool saved_colorize = g->GetColorizeImages();
    g->SetColorizeImages(true);
    g->SetColor(Kite::Color(255, 255, 255, static_cast<int>(alpha_)));
    g->DrawImage(picture_.get(), 0, 0);
    g->SetColor(saved_color);
    g->SetColorizeImages(saved_colorize);
}

std::shared_ptr<Control> make_inactive_screen_drawer(BasicScreen& screen)
{
    const std::string path = screen.screen_skin_path() + "/InactiveScreenDrawer" + "/BlackAndWhite";
    const Skin& common = get_common_skin();
    if (!common.attribute_exists(path, "enabled") || !common.get_bool(path, "enabled", false))
        return nullptr;
    auto drawer = std::make_shared<InactiveScreenDrawer_BlackAndWhite>(screen, path);
    // Copied once; a later move or resize of the root is not followed here.
    drawer->set_position(screen.control().position());
    drawer->set_dimensions(screen.control().dimensions());
    return drawer;
}

} // namespace oxlin::kite
