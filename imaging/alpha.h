#pragma once
// The constant-alpha blend: a source rectangle laid over the destination at one opacity k out of 256 for the whole
// rectangle, each source pixel first converted to the destination's layout.
#include <cstdint>

#include "imaging/operation.h"

namespace oxlin::g {

class BOpAlphaK : public RgbSlots<BOpAlphaK, RejectNonRgb<BOp>> {
public:
    // k: 0 leaves the destination as it is, 256 gives the source's colour fields; values above 256 act as 256.
    explicit BOpAlphaK(std::uint32_t opacity) : k(opacity) {}

    // Builds the implementation for the destination layout and dispatches it on the source's format.
    template <class Fmt>
    void on_rgb();

    std::uint32_t k;
};

} // namespace oxlin::g
