#include "imaging/fill.h"

#include <cstddef>
#include <cstring>

namespace oxlin::g {

namespace {

// One row of w pixels. Two- and four-byte pixels go out 32 bytes at a time from a pattern of the pixel repeated
// (rows start anywhere, so the stores are unaligned); pixel by pixel, a 16-bit store each, a row takes twice as
// long as its 32-bit counterpart.
template <int Bytes>
void fill_row(std::uint8_t* p, int w, std::uint32_t colour)
{
    int x = 0;
    if constexpr (Bytes == 2 || Bytes == 4) {
        std::uint8_t pattern[32];
        for (int i = 0; i < 32; i += Bytes)
            store_pixel<Bytes>(pattern + i, colour);
        constexpr int step = 32 / Bytes;
        for (; x + step <= w; x += step)
            std::memcpy(p + std::ptrdiff_t(x) * Bytes, pattern, 32);
    }
    for (; x < w; ++x)
        store_pixel<Bytes>(p + std::ptrdiff_t(x) * Bytes, colour);
}

// One fill per pixel size: the value is stored unconverted, so the layouts of one size share it.
template <int Bytes>
void fill_rect(Image& image, const Rect& r, std::uint32_t colour)
{
    Image::Lock lock(image, &r, Image::lock_write);
    if (lock.buffer == nullptr)
        return;
    const int w = r.width();
    const int h = r.height();
    std::uint8_t* row = lock.buffer;
    for (int y = 0; y < h; ++y, row += lock.pitch)
        fill_row<Bytes>(row, w, colour);
}

} // namespace

template <class Fmt>
class UOpFillStdImplementation : public RgbSlots<UOpFillStdImplementation<Fmt>, UOpFillStd> {
public:
    explicit UOpFillStdImplementation(const UOpFillStd& op) : RgbSlots<UOpFillStdImplementation<Fmt>, UOpFillStd>(op) {}

    template <class Slot>
    void on_rgb()
    {
        fill_rect<Slot::bytes>(*this->dst, *this->dst_rect, this->colour);
    }
};

template <class Fmt>
void UOpFillStd::on_rgb()
{
    UOpFillStdImplementation<Fmt> implementation(*this);
    dst->apply(implementation);
}

OX_INSTANTIATE_RGB_SLOTS(UOpFillStd)

} // namespace oxlin::g
