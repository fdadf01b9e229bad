/*
 * Copies pixels between images in two dispatch steps: the destination's format selects a slot of
 * OpAssignStd, which for RGB layouts builds an implementation that the source's format then
 * dispatches on. Image::assign starts this with a destination rectangle sized like the source's.
 */
#include "imaging/assign.h"

#include <algorithm>
#include <cstdint>

#include "imaging/copy_loop.h"
#include "imaging/image_context.h"

namespace oxlin::g {

// One per destination layout; the source's format picks the loop.
template <class Fmt>
class OpAssignStdImplementation : public RgbSlots<OpAssignStdImplementation<Fmt>, RejectNonRgb<OpAssignStd>> {
public:
    explicit OpAssignStdImplementation(const OpAssignStd& op)
        : RgbSlots<OpAssignStdImplementation<Fmt>, RejectNonRgb<OpAssignStd>>(RejectNonRgb<OpAssignStd>(op))
    {
    }

    // Here the slot stands for the source's format; in OpAssignStd the same name stands for the
    // destination's.
    void on_palette() override { detail::assign_from_palette<Fmt>(*this); }

    template <class Src>
    void on_rgb()
    {
        detail::assign_rgb<Fmt, Src>(*this);
    }
};

void OpAssignStd::on_palette() { detail::assign_indices(*this); }

void OpAssignStd::on_p8() { detail::assign_indices(*this); }

template <class Fmt>
void OpAssignStd::on_rgb()
{
    OpAssignStdImplementation<Fmt> implementation(*this);
    detail::source_of(*this).dispatch(implementation);
}

OX_INSTANTIATE_RGB_SLOTS(OpAssignStd)

std::unique_ptr<OpAssignStd> ImageContext::assign() const { return std::make_unique<OpAssignStd>(); }

void Image::assign(int x, int y, Image& src, const Rect* src_rect)
{
    // A null rectangle means the whole source.
    const Rect q = src_rect != nullptr ? *src_rect : src.bounds();
    // 64-bit first: a corner near the end of the int range must not wrap the rectangle around.
    const long long right = static_cast<long long>(x) + q.right - q.left;
    const long long bottom = static_cast<long long>(y) + q.bottom - q.top;
    // For example, x 2147483600 and width 100 sum to 2147483700, which is cut to 2147483647.
    const Rect d{x, y, static_cast<std::int32_t>(std::clamp<long long>(right, INT32_MIN, INT32_MAX)),
                 static_cast<std::int32_t>(std::clamp<long long>(bottom, INT32_MIN, INT32_MAX))};
    std::unique_ptr<OpAssignStd> op = context()->assign();
    apply_with_source(d, src, src_rect, *op);
}

} // namespace oxlin::g
