#pragma once
// The drawn pictures of the data set: hand-written SVG sources rendered by librsvg's rsvg-convert at the size a
// recipe asks for, and handed back as straight-alpha ARGB pixels for mkart to cut, tint and write. The PNG that
// rsvg-convert makes is only a go-between in the system's temporary folder: mkart writes its own, so the bytes
// of the data set come from one writer and never carry a time.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace mkart {

// Why a source could not be rendered: the file is missing, the renderer failed or gave a picture of another size.
struct SvgError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The picture of SOURCE at w x h pixels, row by row, 0xAARRGGBB. Throws SvgError.
std::vector<std::uint32_t> render_svg(const std::filesystem::path& source, int w, int h);

} // namespace mkart
