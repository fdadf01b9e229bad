#pragma once
// The frame layout of a cell-animated image: how many frames it has, the size of the canvas they are placed on, and
// for each frame its offset in the canvas and its source rectangle in the image. The animation spot plays an image
// by these numbers; the skin finds the layout that belongs to an image.
#include <vector>

#include "oxlin/utils/math.h"

namespace oxlin::kite {

// Offset in the canvas, then left, top, right and bottom of the source rectangle in the image.
struct AnimationFrame {
    int offset_x = 0;
    int offset_y = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const AnimationFrame&, const AnimationFrame&) = default;
};

class AnimationData {
public:
    AnimationData(const math::Dimensions2<int>& canvas, std::vector<AnimationFrame> frames)
        : canvas_(canvas), frames_(std::move(frames))
    {
    }
    virtual ~AnimationData() = default;

    virtual int frame_count() const { return static_cast<int>(frames_.size()); }
    virtual math::Dimensions2<int> canvas_size() const { return canvas_; }
    // An index out of range gives an all-zero frame.
    virtual AnimationFrame frame(int index) const
    {
        if (index < 0 || index >= frame_count())
            return AnimationFrame();
        return frames_[static_cast<std::size_t>(index)];
    }

private:
    math::Dimensions2<int> canvas_;
    std::vector<AnimationFrame> frames_;
};

} // namespace oxlin::kite
