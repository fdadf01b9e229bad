#pragma once
// A two-stage progress bar under a glass: the reached part of the bar picture tinted in one colour, the preview of
// the next step in another, and the glass picture over both. The level-up dialog shows one per skill, the
// statistics panel the experience bar. Its rectangle and colours follow the layout properties at
// "root/level_up/progresses/" + name + "/progress"; it takes the bar picture's size.
#include <memory>
#include <string>

#include "appframework/base/color.h"
#include "oxlin_kite/gui/controls/basic_spot.h"

namespace Kite {
class Image;
}

namespace oxlin::kite {
class Control;
class PropertySpotHolder;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class ProgressSpot : public kite::BasicSpot {
public:
    ProgressSpot(kite::Control* parent, const std::string& name);
    ~ProgressSpot() override;

    void set_progress(float progress) { progress_ = progress; }
    void set_next_progress(float next_progress) { next_progress_ = next_progress; }
    // Drops the preview.
    void reset_next_progress() { next_progress_ = progress_; }
    // The spot keeps its size.
    void set_progress_image(const std::shared_ptr<Kite::Image>& image) { bar_ = image; }

    float progress() const { return progress_; }
    float next_progress() const { return next_progress_; }
    const Kite::Color& progress_color() const { return progress_color_; }
    const Kite::Color& next_progress_color() const { return next_progress_color_; }

protected:
    void on_draw(Kite::Graphics* g) override;

private:
    float progress_ = 0;
    float next_progress_ = 0;
    std::shared_ptr<Kite::Image> glass_;
    std::shared_ptr<Kite::Image> bar_;
    Kite::Color progress_color_{255, 255, 255, 255};
    Kite::Color next_progress_color_{255, 0, 0, 255};
    std::unique_ptr<kite::PropertySpotHolder> holder_;
};

} // namespace oxlin::brackenfold
