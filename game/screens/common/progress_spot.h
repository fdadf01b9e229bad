#pragma once
// A two-stage progress bar drawn as a spot: the reached part tinted in one colour, a preview of the next step in
// another, under a glass picture. Its place, size and colours follow "root/level_up/progresses/" + name +
// "/progress" of the language properties.
//
// Main thread only.
#include <memory>
#include <string>

#include "appframework/base/color.h"
#include "oxlin/kite/gui/controls/basic_spot.h"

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
    void set_next_progress(float next) { next_progress_ = next; }
    // Drops the preview.
    void reset_next_progress() { next_progress_ = progress_; }
    // The spot keeps its size.
    void set_progress_image(const std::shared_ptr<Kite::Image>& image) { bar_ = image; }

    float progress() const { return progress_; }
    float next_progress() const { return next_progress_; }
    const Kite::Color& progress_color() const { return progress_color_; }
    const Kite::Color& next_progress_color() const { return next_progress_color_; }
    kite::PropertySpotHolder& holder() { return *holder_; }

protected:
    void on_draw(Kite::Graphics* g) override;

private:
    float progress_ = 0.0f;
    float next_progress_ = 0.0f;
    std::shared_ptr<Kite::Image> glass_;
    std::shared_ptr<Kite::Image> bar_;
    Kite::Color progress_color_{255, 255, 255, 255};
    Kite::Color next_progress_color_{255, 0, 0, 255};
    std::unique_ptr<kite::PropertySpotHolder> holder_;
};

} // namespace oxlin::brackenfold
