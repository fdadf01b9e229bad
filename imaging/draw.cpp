#include "imaging/draw.h"

#include "imaging/blend_row.h"
#include "imaging/copy_loop.h"
#include "imaging/image_context.h"

namespace oxlin::g {

namespace {

// The source alpha on 8 bits: a 1-bit alpha is 0 or 255, a nibble n is 17 n.
template <class S>
constexpr unsigned alpha8(std::uint32_t s)
{
    if constexpr (S::a_bits == 8)
        return (s >> S::a_shift) & 0xFFu;
    else if constexpr (S::a_bits == 1)
        return ((s >> S::a_shift) & 1u) != 0 ? 255u : 0u;
    else
        return ((s >> S::a_shift) & 0xFu) * 17u;
}

// Source pixel s over the destination pixel at d: untouched at alpha 0, the plain store at 255, else each colour
// field mixed by the alpha while the destination's alpha and X bits stay.
// Written without branches: the mix at alpha 0 gives the old pixel back, so every pixel can be stored and the
// loop can run several pixels at a time.
template <class D, class S>
void blend_pixel(std::uint8_t* d, std::uint32_t s)
{
    const unsigned a = alpha8<S>(s);
    const std::uint32_t old = load_pixel<D::bytes>(d);
    const std::uint32_t mixed = detail::mix<D>(old, detail::convert_channels<D, S>(s), a);
    store_pixel<D::bytes>(d, a == 255 ? detail::converted_over<D, S>(s, old) : mixed);
}

// The per-pixel blend with the whole-row form of the pairs that have one: Rgba8888 over the two 8888 layouts and
// over Rgb565.
template <class D, class S>
struct Blend {
    void operator()(std::uint8_t* d, std::uint32_t s) const { blend_pixel<D, S>(d, s); }
    void row(std::uint8_t* d, const std::uint8_t* s, int w) const
        requires(std::is_same_v<S, Rgba8888> && (std::is_same_v<D, Rgba8888> || std::is_same_v<D, Rgbx8888>))
    {
        detail::over_8888_row(d, s, w);
    }
    void row(std::uint8_t* d, const std::uint8_t* s, int w) const
        requires(std::is_same_v<S, Rgba8888>&& std::is_same_v<D, Rgb565>)
    {
        detail::over_565_row(d, s, w);
    }
};

} // namespace

// One per destination layout; the source's format picks the loop.
template <class Fmt>
class OpDrawStdImplementation : public RgbSlots<OpDrawStdImplementation<Fmt>, RejectNonRgb<OpDrawStd>> {
public:
    explicit OpDrawStdImplementation(const OpDrawStd& op)
        : RgbSlots<OpDrawStdImplementation<Fmt>, RejectNonRgb<OpDrawStd>>(RejectNonRgb<OpDrawStd>(op))
    {
    }

    void on_palette() override { detail::assign_from_palette<Fmt>(*this); }

    template <class Src>
    void on_rgb()
    {
        if constexpr (Src::a_bits == 0) {
            detail::assign_rgb<Fmt, Src>(*this);
        } else {
            // The key compares every stored bit, alpha included.
            detail::copy_rect<Fmt::bytes, Src::bytes>(*this, detail::LayoutKey<Src>{this->src->color_key},
                                                      Blend<Fmt, Src>{});
        }
    }
};

void OpDrawStd::on_palette() { detail::assign_indices(*this); }

void OpDrawStd::on_p8() { detail::assign_indices(*this); }

template <class Fmt>
void OpDrawStd::on_rgb()
{
    OpDrawStdImplementation<Fmt> implementation(*this);
    detail::source_of(*this).dispatch(implementation);
}

OX_INSTANTIATE_RGB_SLOTS(OpDrawStd)

std::unique_ptr<OpDrawStd> ImageContext::draw() const { return std::make_unique<OpDrawStd>(); }

} // namespace oxlin::g
