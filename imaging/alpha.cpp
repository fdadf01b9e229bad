#include "imaging/alpha.h"

#include <algorithm>
#include <type_traits>

#include "imaging/blend_row.h"
#include "imaging/copy_loop.h"
#include "imaging/image_context.h"

namespace oxlin::g {

namespace {

// How a pair mixes. Shortcut: untouched at k 0, a plain store at k 255, else the weighted sum. Plain: the weighted
// sum at every k. Difference: d + floor((s - d) k / 256) at every k.
enum class Form { shortcut, plain, difference };

// A palette source is given as void: its pixels are already entries converted to the destination's layout.
template <class D, class S>
constexpr Form form_of()
{
    if constexpr (std::is_same_v<D, Rgbx8888> && (std::is_same_v<S, Rgbx8888> || std::is_void_v<S>))
        return Form::plain;
    else if constexpr (std::is_same_v<D, Rgb565> && (std::is_same_v<S, Rgb565> || std::is_void_v<S>))
        return Form::difference;
    else
        return Form::shortcut;
}

// The destination pixel at d mixed with s, which is already in D's layout; `store` writes the k = 255 shortcut.
template <class D, Form F, class Store>
inline void mix_pixel(std::uint8_t* d, std::uint32_t s, unsigned k, Store store)
{
    if constexpr (F == Form::shortcut) {
        if (k == 0)
            return;
        if (k == 255) {
            store();
            return;
        }
    }
    const std::uint32_t old = load_pixel<D::bytes>(d);
    if constexpr (F == Form::difference)
        store_pixel<D::bytes>(d, detail::mix_difference<D>(old, s, k));
    else
        store_pixel<D::bytes>(d, detail::mix<D>(old, s, k));
}

// The pairs of 8888 layouts, whose colour bytes lie alike on both sides: their mixes have a whole-row form.
template <class L>
inline constexpr bool layout_8888 = std::is_same_v<L, Rgbx8888> || std::is_same_v<L, Rgba8888>;

// The per-pixel mix of an RGB source, with the whole-row form of the 8888 pairs.
template <class D, class S>
struct MixRgb {
    unsigned k;

    void operator()(std::uint8_t* d, std::uint32_t s) const
    {
        mix_pixel<D, form_of<D, S>()>(d, detail::convert_channels<D, S>(s), k,
                                      [&] { detail::store_converted<D, S>(d, s); });
    }
    void row(std::uint8_t* d, const std::uint8_t* s, int w) const requires(layout_8888<D>&& layout_8888<S>)
    {
        if constexpr (form_of<D, S>() == Form::shortcut) {
            // The shortcuts are no mix: nothing at 0, the converting store at 255.
            if (k == 0)
                return;
            if (k == 255) {
                for (int col = 0; col < w; ++col)
                    (*this)(d + std::ptrdiff_t(col) * 4, load_pixel<4>(s + std::ptrdiff_t(col) * 4));
                return;
            }
        }
        detail::mix_8888_row(d, s, w, k);
    }
};

} // namespace

// One per destination layout; the source's format (or palette) picks the loop.
template <class Fmt>
class BOpAlphaKImplementation : public RgbSlots<BOpAlphaKImplementation<Fmt>, BOpAlphaK> {
public:
    explicit BOpAlphaKImplementation(const BOpAlphaK& op) : RgbSlots<BOpAlphaKImplementation<Fmt>, BOpAlphaK>(op) {}

    void on_palette() override
    {
        const std::uint8_t* entries = this->src->format.palette->converted(Fmt::code);
        const unsigned w = weight();
        detail::copy_rect<Fmt::bytes, 1>(
            *this, detail::IndexKey{this->src->color_key}, [entries, w](std::uint8_t* d, std::uint32_t i) {
                const std::uint32_t s = load_pixel<Fmt::bytes>(entries + std::size_t(i) * Fmt::bytes);
                mix_pixel<Fmt, form_of<Fmt, void>()>(d, s, w, [&] { store_pixel<Fmt::bytes>(d, s); });
            });
    }

    template <class Src>
    void on_rgb()
    {
        detail::copy_rect<Fmt::bytes, Src::bytes>(*this, detail::LayoutKey<Src>{this->src->color_key},
                                                  MixRgb<Fmt, Src>{weight()});
    }

private:
    // Above 256 the destination's weight 256 - k would turn negative.
    unsigned weight() const { return static_cast<unsigned>(std::min<std::uint32_t>(this->k, 256)); }
};

template <class Fmt>
void BOpAlphaK::on_rgb()
{
    BOpAlphaKImplementation<Fmt> implementation(*this);
    detail::source_of(*this).dispatch(implementation);
}

OX_INSTANTIATE_RGB_SLOTS(BOpAlphaK)

std::unique_ptr<BOpAlphaK> ImageContext::alpha_k(std::uint32_t k) const { return std::make_unique<BOpAlphaK>(k); }

} // namespace oxlin::g
