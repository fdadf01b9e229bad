#pragma once
// The row of hearts the hint layer shows over a bug or a plant: max is a full row, value the part still there,
// drawn as whole hearts and one heart shrunk to the rest, centred on a point. Its look (how many hearts a full row
// has, the offset from the point and the picture) follows a language property node, so the layout editor can
// change it while it shows.
//
// Main thread only.
#include <memory>
#include <string>

#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
class Image;
} // namespace Kite

namespace oxlin::kite {
class KitePropertyHolder;
}

namespace oxlin::brackenfold {

class HeartProgress {
public:
    // On the language property node (for example "root/progresses/attack_bug").
    explicit HeartProgress(const std::string& node);
    ~HeartProgress();
    HeartProgress(const HeartProgress&) = delete;
    HeartProgress& operator=(const HeartProgress&) = delete;

    void set_max(float max) { max_ = max; }
    void set_value(float value) { value_ = value; }
    // Clamped to 0..1; below 1 the hearts are blended straight into the destination picture.
    void set_alpha(float alpha);
    void set_position(const math::Point2<int>& position) { position_ = position; }

    float max() const { return max_; }
    float value() const { return value_; }
    float alpha() const { return alpha_; }
    int max_hearts() const { return max_hearts_; }
    const math::Point2<int>& position() const { return position_; }
    const std::shared_ptr<Kite::Image>& image() const { return image_; }
    const std::string& node() const { return node_; }

    // The number of heart cells the row is centred over: value / (value of one heart) + 1.
    int count() const;
    void draw(Kite::Graphics* g);

private:
    // The value one heart stands for; a "max_hearts" below 1 counts as 1.
    float per_heart() const;

    float max_ = 0.0f;
    float value_ = 0.0f;
    int max_hearts_ = 0;
    float alpha_ = 1.0f;
    math::Point2<int> position_{0, 0};
    math::Point2<int> center_offset_{0, 0};
    std::shared_ptr<Kite::Image> image_;
    std::string node_;
    std::unique_ptr<kite::KitePropertyHolder> properties_;
};

} // namespace oxlin::brackenfold
