// The recording device's Clear, draws and texture bindings: what they leave in the CPU copies and in the log.
#include <algorithm>
#include <cstring>

#include "platform/d3d/null/null_device.h"

namespace platform::d3d::null {

void NullDevice::texture_bound(IDirect3DBaseTexture9* texture)
{
    // The log keeps what the texture holds, so that two runs compare whatever order their objects were made in.
    auto* null_texture = static_cast<NullTexture*>(texture);
    if (null_texture && null_texture->level_count() > 0)
        last_call().texture_hash = null_texture->level(0).content_hash();
}

HRESULT NullDevice::clear(const std::vector<RECT>& areas, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    const bool depth = (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0;
    Level* colour_level = (flags & D3DCLEAR_TARGET) ? &target().level() : nullptr;
    Level* depth_level = depth ? &static_cast<NullSurface*>(depth_stencil_)->level() : nullptr;
    for (const RECT& r : areas) {
        for (Level* level : {colour_level, depth_level}) {
            if (!level)
                continue;
            const LONG left = std::max<LONG>(r.left, 0);
            const LONG top = std::max<LONG>(r.top, 0);
            const LONG right = std::min<LONG>(r.right, static_cast<LONG>(level->width));
            const LONG bottom = std::min<LONG>(r.bottom, static_cast<LONG>(level->height));
            const std::size_t pixel = format_pixel_bytes(level->format);
            if (left >= right || top >= bottom || pixel == 0)
                continue;
            // One pixel is encoded, one row filled with it, and every row copied from that one: a frame's
            // clears stay cheap at any size.
            if (level == colour_level)
                store_colour(*level, static_cast<UINT>(left), static_cast<UINT>(top), color);
            else
                store_depth(*level, static_cast<UINT>(left), static_cast<UINT>(top), z, stencil);
            const std::size_t span = static_cast<std::size_t>(right - left) * pixel;
            std::uint8_t* first = level->at(static_cast<UINT>(left), static_cast<UINT>(top));
            for (std::size_t at = pixel; at < span; at += pixel)
                std::memcpy(first + at, first, pixel);
            for (LONG y = top + 1; y < bottom; ++y)
                std::memcpy(level->at(static_cast<UINT>(left), static_cast<UINT>(y)), first, span);
        }
    }
    return D3D_OK;
}

HRESULT NullDevice::draw(D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* vertices, UINT stride)
{
    // The log keeps the draw's vertices as they were at the call.
    const UINT n = vertex_count(type, count);
    testing::Call& call = last_call();
    call.stride = stride;
    if (vertices && n)
        call.vertices.assign(vertices, vertices + static_cast<std::size_t>(n) * stride);
    return D3D_OK;
}

} // namespace platform::d3d::null
