#pragma once
// The factory of pixel operations, one for the whole process (Image::context). Operations come back owned, so
// one that an exception passes through is still released.
#include <cstdint>
#include <memory>

#include "imaging/alpha.h"
#include "imaging/assign.h"
#include "imaging/draw.h"
#include "imaging/fill.h"
#include "imaging/lines.h"

namespace oxlin::g {

class ImageContext {
public:
    static ImageContext& instance();

    virtual ~ImageContext() = default;

    virtual std::unique_ptr<UOpFillStd> fill(std::uint32_t colour) const;
    virtual std::unique_ptr<UOpHLineStd> hline(std::uint32_t colour, std::int32_t x, std::int32_t y,
                                               std::int32_t length, std::uint32_t stipple) const;
    virtual std::unique_ptr<UOpVLineStd> vline(std::uint32_t colour, std::int32_t x, std::int32_t y,
                                               std::int32_t length, std::uint32_t stipple) const;
    virtual std::unique_ptr<UOpLineStd> line(std::uint32_t colour, float x0, float y0, float x1, float y1,
                                             std::uint32_t stipple) const;
    // Copies with a source; the caller sets the rectangles and images, usually through Image::apply_with_source.
    virtual std::unique_ptr<OpAssignStd> assign() const;
    virtual std::unique_ptr<OpDrawStd> draw() const;
    virtual std::unique_ptr<BOpAlphaK> alpha_k(std::uint32_t k) const;

    // Ends an operation made by this factory; null is allowed.
    void release(std::unique_ptr<Op> op) const;
};

} // namespace oxlin::g
