#include "imaging/operation.h"

#include <algorithm>
#include <climits>

#include "imaging/image_context.h"

namespace oxlin::g {

namespace {

// Puts an operation's rectangle pointers back when the rectangles they were pointed at go out of scope.
class RectsRestorer {
public:
    explicit RectsRestorer(Op& op) : op_(op), dst_rect_(op.dst_rect) {}
    RectsRestorer(const RectsRestorer&) = delete;
    RectsRestorer& operator=(const RectsRestorer&) = delete;
    ~RectsRestorer() { op_.dst_rect = dst_rect_; }

private:
    Op& op_;
    const Rect* dst_rect_;
};

struct Rect64 {
    long long left, top, right, bottom;
};

Rect64 intersect(const Rect64& a, const Rect64& b)
{
    return Rect64{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
}

Rect64 widen(const Rect& r) { return Rect64{r.left, r.top, r.right, r.bottom}; }

Rect narrow(const Rect64& r)
{
    // Only called on rectangles inside an image, which fit 32 bits.
    return Rect{static_cast<std::int32_t>(r.left), static_cast<std::int32_t>(r.top), static_cast<std::int32_t>(r.right),
                static_cast<std::int32_t>(r.bottom)};
}

} // namespace

void Image::apply(Op& op)
{
    RectsRestorer restore(op);
    const Rect whole = bounds();
    const Rect requested = op.dst_rect != nullptr ? *op.dst_rect : whole;
    // Operations never reach outside the image, with or without a clip rectangle.
    const Rect area = has_clip ? clip_rect(clip, whole) : whole;
    if (has_clip && (requested.width() < 1 || requested.height() < 1))
        return;
    const Rect clipped = clip_rect(requested, area);
    op.dst_rect = &clipped;
    dispatch(op);
}

void Image::apply_with_source(const Rect& dst_rect, Image& src, const Rect* src_rect, BOp& op)
{
    const Rect q = src_rect != nullptr ? *src_rect : src.bounds();
    const Rect area = has_clip ? clip_rect(clip, bounds()) : bounds();

    // Source pixel (u, v) lands on (u - ox, v - oy). The copy is the source rectangle (within the source) placed at
    // the destination corner and cut to this image's bounds. Only a clip makes the destination rectangle's size
    // count: the copy is then cut to that rectangle within the clip; without one, the source rectangle alone sets
    // the size of the copy.
    const long long ox = static_cast<long long>(q.left) - dst_rect.left;
    const long long oy = static_cast<long long>(q.top) - dst_rect.top;
    const Rect64 src_part = intersect(widen(q), widen(src.bounds()));
    Rect64 copy{src_part.left - ox, src_part.top - oy, src_part.right - ox, src_part.bottom - oy};
    if (has_clip)
        copy = intersect(copy, widen(dst_rect));
    copy = intersect(copy, widen(area));

    Rect d;
    Rect s;
    if (copy.right > copy.left && copy.bottom > copy.top) {
        d = narrow(copy);
        s = narrow(Rect64{copy.left + ox, copy.top + oy, copy.right + ox, copy.bottom + oy});
    } else {
        if (has_clip)
            return;
        // Nothing to copy; the operation still runs on empty rectangles that lie inside both images.
        d = clip_rect(Rect{dst_rect.left, dst_rect.top, dst_rect.left, dst_rect.top}, area);
        s = clip_rect(Rect{q.left, q.top, q.left, q.top}, src.bounds());
    }

    const Rect* saved_src_rect = op.src_rect;
    const Rect* saved_dst_rect = op.dst_rect;
    op.dst_rect = &d;
    op.dst = this;
    op.src = &src;
    op.src_rect = &s;
    struct Restore {
        BOp& op;
        const Rect* dst_rect;
        const Rect* src_rect;
        ~Restore()
        {
            op.dst_rect = dst_rect;
            op.src_rect = src_rect;
        }
    } restore{op, saved_dst_rect, saved_src_rect};
    apply(op);
}

void Image::dispatch(Op& op)
{
    if (format.palette != nullptr) {
        op.on_palette();
        return;
    }
    switch (format.type) {
    case format_rgb888:
        op.on_rgb888();
        break;
    case format_rgbx8888:
        op.on_rgbx8888();
        break;
    case format_rgba8888:
        op.on_rgba8888();
        break;
    case format_rgb565:
        op.on_rgb565();
        break;
    case format_rgbx5551:
        op.on_rgbx5551();
        break;
    case format_rgba5551:
        op.on_rgba5551();
        break;
    case format_rgbx4444:
        op.on_rgbx4444();
        break;
    case format_rgba4444:
        op.on_rgba4444();
        break;
    case format_p8:
        op.on_p8();
        break;
    case format_code10:
        op.on_code10();
        break;
    case format_code11:
        op.on_code11();
        break;
    case format_code12:
        op.on_code12();
        break;
    default:
        break; // no format: nothing to do
    }
}

// ---------------------------------------------------------------------------------------------------------------
// ImageContext

ImageContext& ImageContext::instance()
{
    static ImageContext context;
    return context;
}

void ImageContext::release(std::unique_ptr<Op> op) const { op.reset(); }

std::unique_ptr<UOpFillStd> ImageContext::fill(std::uint32_t colour) const
{
    return std::make_unique<UOpFillStd>(colour);
}

std::unique_ptr<UOpHLineStd> ImageContext::hline(std::uint32_t colour, std::int32_t x, std::int32_t y,
                                                 std::int32_t length, std::uint32_t stipple) const
{
    return std::make_unique<UOpHLineStd>(colour, x, y, length, stipple);
}

std::unique_ptr<UOpVLineStd> ImageContext::vline(std::uint32_t colour, std::int32_t x, std::int32_t y,
                                                 std::int32_t length, std::uint32_t stipple) const
{
    return std::make_unique<UOpVLineStd>(colour, x, y, length, stipple);
}

std::unique_ptr<UOpLineStd> ImageContext::line(std::uint32_t colour, float x0, float y0, float x1, float y1,
                                               std::uint32_t stipple) const
{
    return std::make_unique<UOpLineStd>(colour, x0, y0, x1, y1, stipple);
}

} // namespace oxlin::g
