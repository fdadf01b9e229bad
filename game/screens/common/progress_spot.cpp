/*
 * Draws a bar picture in two tinted parts side by side and a glass picture over them. The
 * constructor loads both pictures and binds the two colours to the layout; the fractions come from
 * the setters and are turned into pixel widths anew at each draw. A missing picture is skipped, so
 * the rest still shows.
 */
#include "game/screens/common/progress_spot.h"

#include <algorithm>
#include <cmath>

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "game/services/resource_manager.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/value_updater.h"

namespace oxlin::brackenfold {

namespace {

// A fraction that is not a number (a division by a zero total upstream) shows as nothing.
float finite_or_zero(float fraction) { return std::isfinite(fraction) ? fraction : 0.0f; }

} // namespace

ProgressSpot::ProgressSpot(kite::Control* parent, const std::string& name)
{
    ResourceManager& images = ResourceManager::instance();
    glass_ = images.get_image("common", "data/game/level_up/glass");
    bar_ = images.get_image("common", "data/game/level_up/progress");
    holder_ = std::make_unique<kite::PropertySpotHolder>(this, parent, "root/level_up/progresses/" + name + "/progress",
                                                         false, kite::lang_property_manager_id);
    // The updaters hold pointers to the two colour fields, so a colour changed in the layout is
    // picked up by the next on_draw.
    holder_->get_color("progress_color", progress_color_, properties::make_value_updater(&progress_color_));
    holder_->get_color("next_progress_color", next_progress_color_,
                       properties::make_value_updater(&next_progress_color_));
    if (bar_)
        holder_->set_dimensions(math::Dimensions2<int>(bar_->GetWidth(), bar_->GetHeight()));
}

// The holder goes first, while the spot and the colour fields it refers to still exist.
ProgressSpot::~ProgressSpot() { holder_.reset(); }

void ProgressSpot::on_draw(Kite::Graphics* g)
{
    const float progress = finite_or_zero(progress_);
    const float next_progress = finite_or_zero(next_progress_);
    Kite::Image* dest = g->GetDestImage();
    if (bar_ && dest && (progress > 0 || next_progress > 0)) {
        // Blt writes straight into the destination image, so the translation of the graphics is
        // added here by hand, rounded to whole pixels.
        const int x = rect().left + static_cast<int>(g->GetTransX() + 0.5f);
        const int y = rect().top + static_cast<int>(g->GetTransY() + 0.5f);
        const int w = bar_->GetWidth();
        const int h = bar_->GetHeight();
        // Both parts stay inside the picture: a preview below the progress, or fractions beyond 0..1, must not
        // turn into negative or out-of-picture source rectangles.
        const int reached_w = std::clamp(static_cast<int>(w * progress + 0.5f), 0, w);
        // The preview starts where the reached part ends. With a bar 200 wide, 0.5 and 0.75 give
        // 100 and 50 pixels; 0.9 and 1.5 give 180 and 120, the latter cut to the 20 that are left.
        const int preview_w = std::clamp(static_cast<int>(w * (next_progress - progress) + 0.5f), 0, w - reached_w);
        if (reached_w > 0)
            dest->Blt(bar_.get(), x, y, Kite::Rect(0, 0, reached_w, h), progress_color_, 0);
        if (preview_w > 0)
            dest->Blt(bar_.get(), x + reached_w, y, Kite::Rect(reached_w, 0, preview_w, h), next_progress_color_, 0);
    }
    if (glass_)
        g->DrawImage(glass_, rect().left, rect().top);
}

} // namespace oxlin::brackenfold
