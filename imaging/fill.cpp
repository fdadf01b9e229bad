#include "imaging/fill.h"

namespace oxlin::g {

namespace {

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
    for (int y = 0; y < h; ++y, row += lock.pitch) {
        std::uint8_t* p = row;
        for (int x = 0; x < w; ++x, p += Bytes)
            store_pixel<Bytes>(p, colour);
    }
}

} // namespace

template <class Fmt>
class UOpFillStdImplementation : public RgbSlots<UOpFillStdImplementation<Fmt>, UOpFillStd> {
public:
    explicit UOpFillStdImplementation(const UOpFillStd& op)
        : RgbSlots<UOpFillStdImplementation<Fmt>, UOpFillStd>(op)
    {
    }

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
