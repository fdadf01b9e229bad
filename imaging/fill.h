#pragma once
// The fill operation: every pixel of a rectangle set to one value in the destination's own layout, stored
// unconverted (4-byte layouts take all 32 bits, Rgb888 the low three bytes, 2-byte layouts the low 16 bits).
#include <cstdint>

#include "imaging/operation.h"

namespace oxlin::g {

class UOpFillStd : public RgbSlots<UOpFillStd, RejectNonRgb<UOp>> {
public:
    explicit UOpFillStd(std::uint32_t fill_colour) : colour(fill_colour) {}

    // Builds the implementation for the destination layout and dispatches it on the destination again.
    template <class Fmt>
    void on_rgb();

    std::uint32_t colour;
};

} // namespace oxlin::g
