#pragma once
// Helpers shared by the imaging tests.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/image.h"

namespace oxlin::g {
inline void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
} // namespace oxlin::g

namespace imaging_test {

using oxlin::g::Image;
using oxlin::g::ImageRow;
using oxlin::g::PelFmt;
using oxlin::g::Rect;

// Memory rows that count their locks and remember the last locked rectangle.
class CountingImage : public ImageRow {
public:
    CountingImage(int w, int h, int code) { create(w, h, PelFmt(code)); }

    void lock(Lock& l, const Rect* r, int mode) override
    {
        ++locks;
        last_lock = r != nullptr ? *r : bounds();
        ImageRow::lock(l, r, mode);
    }
    void unlock(Lock& l) override
    {
        ++unlocks;
        ImageRow::unlock(l);
    }

    int locks = 0;
    int unlocks = 0;
    Rect last_lock;
};

// An image on borrowed rows whose pitch has `pad` spare bytes per row, all bytes preset to `fill`, so that a
// test sees every byte an operation writes outside the pixels it should.
struct PaddedImage {
    PaddedImage(int w, int h, int code, int pad = 5, std::uint8_t fill = 0xEE)
        : pitch(w * oxlin::g::bytes_per_pixel(code) + pad), bytes(std::size_t(pitch) * h, fill)
    {
        image.attach(w, h, PelFmt(code), bytes.data(), pitch);
    }
    std::uint8_t at(int x, int y, int b) const
    {
        return bytes[std::size_t(y) * pitch + std::size_t(x) * oxlin::g::bytes_per_pixel(image.format.type) + b];
    }

    int pitch;
    std::vector<std::uint8_t> bytes;
    ImageRow image;
};

// The image as rows of '#' (pixel value not 0) and '.' (0).
inline std::vector<std::string> picture(Image& image)
{
    std::vector<std::string> rows;
    for (int y = 0; y < image.height; ++y) {
        std::string row;
        for (int x = 0; x < image.width; ++x)
            row += image.get_pixel(x, y) != 0 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

} // namespace imaging_test
