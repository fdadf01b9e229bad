#include "game/screens/common/progress_spot.h"

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "game/screens/farm/hud_images.h"
#include "oxlin/kite/gui/controls/control_holders.h"
#include "oxlin/kite/properties/property_manager_selecter.h"
#include "oxlin/kite/properties/value_updater.h"

namespace oxlin::brackenfold {

ProgressSpot::ProgressSpot(kite::Control* parent, const std::string& name)
{
    glass_ = common_image("data/game/level_up/glass");
    bar_ = common_image("data/game/level_up/progress");
    holder_ = std::make_unique<kite::PropertySpotHolder>(this, parent, "root/level_up/progresses/" + name + "/progress",
                                                        false, kite::lang_property_manager_id);
    using properties::make_property_value_updater;
    using ColorRef = const Kite::Color&;
    progress_color_ = holder_->get_color("progress_color", progress_color_,
                                         make_property_value_updater<ColorRef>([this](ColorRef c) { progress_color_ = c; }));
    next_progress_color_ = holder_->get_color(
        "next_progress_color", next_progress_color_,
        make_property_value_updater<ColorRef>([this](ColorRef c) { next_progress_color_ = c; }));
    if (bar_)
        holder_->set_dimensions(math::Dimensions2<int>(bar_->GetWidth(), bar_->GetHeight()));
}

ProgressSpot::~ProgressSpot() = default;

void ProgressSpot::on_draw(Kite::Graphics* g)
{
    const int left = rect().left;
    const int top = rect().top;
    if (bar_ && (progress_ > 0.0f || next_progress_ > 0.0f)) {
        const int x = left + static_cast<int>(g->GetTransX() + 0.5f);
        const int y = top + static_cast<int>(g->GetTransY() + 0.5f);
        const int w = bar_->GetWidth();
        const int h = bar_->GetHeight();
        const int reached = static_cast<int>(static_cast<float>(w) * progress_ + 0.5f);
        const int preview = static_cast<int>(static_cast<float>(w) * (next_progress_ - progress_) + 0.5f);
        Kite::Image* dest = g->GetDestImage();
        if (reached > 0)
            dest->Blt(bar_.get(), x, y, Kite::Rect(0, 0, reached, h), progress_color_, 0);
        // A preview below the reached part has nothing to show.
        if (preview > 0)
            dest->Blt(bar_.get(), x + reached, y, Kite::Rect(reached, 0, preview, h), next_progress_color_, 0);
    }
    if (glass_)
        g->DrawImage(glass_, left, top);
}

} // namespace oxlin::brackenfold
