/*
 * Turns a value into a centred row of heart pictures. The constructor reads the look from the
 * property node and registers updaters that overwrite the same fields when a property changes.
 * Each draw works from the current fields: per_heart gives the value of one heart, count the
 * number of cells used for centring and as the loop's limit, and draw then takes one heart's worth
 * off the value at a time until nothing is left.
 */
#include "game/screens/farm/heart_progress.h"

#include <algorithm>
#include <cmath>

#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "game/services/resource_manager.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/value_updater.h"

namespace oxlin::brackenfold {

namespace {

// An empty path gives a null image, with which draw shows nothing.
std::shared_ptr<Kite::Image> heart_image(const std::string& path)
{
    if (path.empty())
        return {};
    return ResourceManager::instance().get_image("common", path);
}

} // namespace

HeartProgress::HeartProgress(const std::string& node)
    : node_(node), properties_(std::make_unique<kite::KitePropertyHolder>(node, kite::lang_property_manager_id))
{
    // The updaters capture this, so the object must stay at one address. properties_ is declared
    // last and is therefore destroyed before the fields they write to.
    max_hearts_ = properties_->get_int(
        "max_hearts", 0, properties::make_property_value_updater<int>([this](int n) { max_hearts_ = n; }));
    center_offset_ = properties_->get_position("center_offset", math::Point2<int>(0, 0),
                                               properties::make_property_value_updater<const math::Point2<int>&>(
                                                   [this](const math::Point2<int>& p) { center_offset_ = p; }));
    image_ = heart_image(properties_->get_string("image", "",
                                                 properties::make_property_value_updater<const std::string&>(
                                                     [this](const std::string& path) { image_ = heart_image(path); })));
}

HeartProgress::~HeartProgress() = default;

void HeartProgress::set_alpha(float alpha) { alpha_ = std::clamp(alpha, 0.0f, 1.0f); }

float HeartProgress::per_heart() const
{
    // A row of no hearts (or a negative count from the properties) would make one heart stand for an endless value
    // and the drawing loop never end: it counts as a row of one heart.
    const int hearts = std::max(max_hearts_, 1);
    // One heart never stands for less than 1: a max of 100 over 5 hearts gives 20 each, while a
    // max of 3 over 5 hearts gives 1 each and a full row shows only 3.
    if (static_cast<float>(hearts) < max_)
        return max_ / static_cast<float>(hearts);
    return 1.0f;
}

int HeartProgress::count() const
{
    if (!std::isfinite(value_) || value_ <= 0.0f)
        return 1;
    const float cells = value_ / per_heart();
    // Capped before the cast, as a float too large for int has no defined conversion.
    if (cells > 1000.0f)
        return 1001;
    // With 20 per heart, 50 gives 3 cells. An exact 40 also gives 3 though two hearts are drawn,
    // so that row sits half a heart to the left.
    return static_cast<int>(cells) + 1;
}

void HeartProgress::draw(Kite::Graphics* g)
{
    if (g == nullptr || !image_ || (max_hearts_ < 1 && alpha_ == 0.0f))
        return;
    const int w = image_->GetWidth();
    const int h = image_->GetHeight();
    const float one = per_heart();
    const int cells = count();
    int x = position_.x - (w * cells) / 2 + center_offset_.x;
    const int y = position_.y + center_offset_.y;
    Kite::Image* dest = g->GetDestImage();
    // Drawing straight into the destination bypasses the graphics' translation, so it is added by
    // hand in the blended branches.
    const int tx = static_cast<int>(g->GetTransX());
    const int ty = static_cast<int>(g->GetTransY());
    const Kite::Color tint(255, 255, 255, static_cast<int>(alpha_ * 255.0f + 0.5f));
    Kite::KiteAppBase* app = Kite::GetKiteApp();
    const Kite::Rect window(0, 0, app != nullptr ? app->Width() : 800, app != nullptr ? app->Height() : 600);
    const Kite::Rect whole(0, 0, w, h);
    float rest = std::isfinite(value_) ? value_ : 0.0f;
    // Never more hearts than the row has cells, whatever the values.
    for (int drawn = 0; rest > 0.0f && drawn < cells; ++drawn) {
        // A last heart that is exactly full takes the else branch with f equal to 1 and comes out
        // at full size. With 10 left of 20 and a picture 20 wide, the heart is 10 wide and shifted
        // by 5 to stay centred in its cell.
        if (one < rest) {
            if (alpha_ >= 1.0f)
                g->DrawImage(image_.get(), x, y);
            else if (dest != nullptr)
                dest->Blt(image_.get(), x + tx, y + ty, whole, tint, g->GetDrawMode());
        } else {
            const float f = rest / one;
            const int sw = static_cast<int>(static_cast<float>(w) * f + 0.5f);
            const int sh = static_cast<int>(static_cast<float>(h) * f + 0.5f);
            const int sx = x + (w - sw) / 2;
            const int sy = y + (h - sh) / 2;
            if (alpha_ >= 1.0f)
                g->DrawImage(image_.get(), sx, sy, sw, sh);
            else if (dest != nullptr)
                dest->StretchBlt(image_.get(), Kite::Rect(sx + tx, sy + ty, sw, sh), whole, window, tint,
                                 g->GetDrawMode(), false);
        }
        x += w;
        rest -= one;
    }
}

} // namespace oxlin::brackenfold
