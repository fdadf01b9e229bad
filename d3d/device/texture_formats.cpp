// The texture-format substitute tables of the back-buffer format, and the fitting of texture sizes to the caps.
#include <array>
#include <cstdint>

#include "d3d/device/device.h"

namespace oxlin::g::d3d {

namespace {

// Decides which usages a row applies to: colour rows are skipped for depth-stencil usage, depth
// rows for all other usage, and buffer rows are tried for both.
enum class Group { colour, depth, buffer };

struct Substitutes {
    // The key in the finished map; a second row with the same format would overwrite the first.
    D3DFORMAT wanted;
    Group group;
    // In order of preference; D3DFMT_UNKNOWN ends a shorter list.
    std::array<D3DFORMAT, 6> candidates;
};

// Each row begins with the wanted format itself, so a supported format maps to itself. The
// remaining order is by likeness: rows for A8R8G8B8 and the other plain alpha colour formats offer
// only formats with alpha, and rows for depth formats with stencil offer only formats with
// stencil. Keep to this when adding a row, or a texture may silently lose its alpha or stencil
// bits.
constexpr Substitutes substitute_table[] = {
    {D3DFMT_R8G8B8, Group::colour, {D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}},
    {D3DFMT_A8R8G8B8,
     Group::colour,
     {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A8R3G3B2, D3DFMT_A2B10G10R10, D3DFMT_A1R5G5B5}},
    {D3DFMT_X8R8G8B8, Group::colour, {D3DFMT_X8R8G8B8, D3DFMT_R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}},
    {D3DFMT_R5G6B5, Group::colour, {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8}},
    {D3DFMT_X1R5G5B5, Group::colour, {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_X4R4G4B4, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8}},
    {D3DFMT_A1R5G5B5,
     Group::colour,
     {D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_A8R3G3B2, D3DFMT_A2B10G10R10}},
    {D3DFMT_A4R4G4B4,
     Group::colour,
     {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_A8R3G3B2, D3DFMT_A2B10G10R10, D3DFMT_A1R5G5B5}},
    {D3DFMT_A8, Group::colour, {D3DFMT_A8}},
    {D3DFMT_R3G3B2,
     Group::colour,
     {D3DFMT_R3G3B2, D3DFMT_X4R4G4B4, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8}},
    {D3DFMT_A8R3G3B2,
     Group::colour,
     {D3DFMT_A8R3G3B2, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A2B10G10R10, D3DFMT_A1R5G5B5}},
    {D3DFMT_X4R4G4B4,
     Group::colour,
     {D3DFMT_X4R4G4B4, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R3G3B2}},
    {D3DFMT_A2B10G10R10, Group::colour, {D3DFMT_A2B10G10R10, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5}},
    {D3DFMT_G16R16, Group::colour, {D3DFMT_G16R16, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8}},
    {D3DFMT_A8P8, Group::colour, {D3DFMT_A8P8, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5}},
    {D3DFMT_P8, Group::colour, {D3DFMT_P8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}},
    {D3DFMT_L8, Group::colour, {D3DFMT_L8}},
    {D3DFMT_A8L8, Group::colour, {D3DFMT_A8L8, D3DFMT_A4L4}},
    {D3DFMT_A4L4, Group::colour, {D3DFMT_A4L4, D3DFMT_A8L8}},
    {D3DFMT_V8U8, Group::colour, {D3DFMT_V8U8, D3DFMT_V16U16, D3DFMT_Q8W8V8U8}},
    {D3DFMT_Q8W8V8U8, Group::colour, {D3DFMT_Q8W8V8U8}},
    {D3DFMT_V16U16, Group::colour, {D3DFMT_V16U16, D3DFMT_V8U8, D3DFMT_Q8W8V8U8}},
    {D3DFMT_L6V5U5, Group::colour, {D3DFMT_L6V5U5, D3DFMT_X8L8V8U8}},
    {D3DFMT_X8L8V8U8, Group::colour, {D3DFMT_X8L8V8U8, D3DFMT_L6V5U5}},
    {D3DFMT_A2W10V10U10, Group::colour, {D3DFMT_A2W10V10U10}},
    {D3DFMT_UYVY, Group::colour, {D3DFMT_UYVY}},
    {D3DFMT_YUY2, Group::colour, {D3DFMT_YUY2}},
    {D3DFMT_DXT1,
     Group::colour,
     {D3DFMT_DXT1, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8}},
    {D3DFMT_DXT2, Group::colour, {D3DFMT_DXT2, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8}},
    {D3DFMT_DXT3, Group::colour, {D3DFMT_DXT3, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8}},
    {D3DFMT_DXT4, Group::colour, {D3DFMT_DXT4, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8}},
    {D3DFMT_DXT5, Group::colour, {D3DFMT_DXT5, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8}},
    {D3DFMT_VERTEXDATA, Group::buffer, {D3DFMT_VERTEXDATA}},
    {D3DFMT_INDEX16, Group::buffer, {D3DFMT_INDEX16}},
    {D3DFMT_INDEX32, Group::buffer, {D3DFMT_INDEX32}},
    {D3DFMT_D16_LOCKABLE, Group::depth, {D3DFMT_D16_LOCKABLE}},
    {D3DFMT_D32, Group::depth, {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D16, D3DFMT_D15S1}},
    {D3DFMT_D15S1, Group::depth, {D3DFMT_D15S1, D3DFMT_D24X4S4, D3DFMT_D24S8}},
    {D3DFMT_D24S8, Group::depth, {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1}},
    {D3DFMT_D16, Group::depth, {D3DFMT_D16, D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1}},
    {D3DFMT_D24X8, Group::depth, {D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D16, D3DFMT_D15S1}},
    {D3DFMT_D24X4S4, Group::depth, {D3DFMT_D24X4S4, D3DFMT_D24S8, D3DFMT_D15S1}},
};

// Rebuilds one map by asking, row by row, which candidate works with this adapter, device kind and
// back-buffer format for the given usage and resource type. The first one accepted wins: if
// X1R5G5B5 is refused and R5G6B5 accepted, X1R5G5B5 maps to R5G6B5 and the rest of the row is not
// asked.
void fill_map(std::map<D3DFORMAT, D3DFORMAT>& map, const BackBufferCaps& caps, DWORD usage, D3DRESOURCETYPE type)
{
    const bool depth = (usage & D3DUSAGE_DEPTHSTENCIL) != 0;
    map.clear();
    for (const Substitutes& row : substitute_table) {
        if ((row.group == Group::colour && depth) || (row.group == Group::depth && !depth))
            continue;
        D3DFORMAT chosen = D3DFMT_UNKNOWN;
        for (D3DFORMAT candidate : row.candidates) {
            // Array places without an initialiser are zero, which is D3DFMT_UNKNOWN, so a short
            // row stops here; a row with six candidates ends with the array.
            if (candidate == D3DFMT_UNKNOWN)
                break;
            if (check_device_format(caps.adapter, caps.kind, caps.format, usage, type, candidate)) {
                chosen = candidate;
                break;
            }
        }
        // Stored even when no candidate was accepted, so that such a format is found in the map as
        // D3DFMT_UNKNOWN.
        map[row.wanted] = chosen;
    }
}

// The smallest power of two not below `side`, but never beyond the largest one `maximum` allows (0: no limit).
unsigned power_of_two(unsigned side, unsigned maximum)
{
    std::uint64_t p = 1;
    // Doubling is allowed while p is at most half the maximum, so the result cannot pass it. A
    // side of 300 with a maximum of 2048 gives 512; a side of 1500 with a maximum of 1500 stops at
    // 1024. Without a maximum p ends at 0x80000000 at most, which still fits the return type.
    const std::uint64_t limit = maximum ? maximum / 2 : 0x80000000u / 2;
    while (side > 1 && p <= limit) {
        p *= 2;
        if (p >= side)
            break;
    }
    return static_cast<unsigned>(p);
}

} // namespace

// The maps live in the back-buffer caps, not in the device, and depend on that back buffer's
// format, so they must be filled again when back_buffer_caps_ points to another entry. Each fill
// clears its map first, so repeating the call does no harm.
void Device::update_pel_equs()
{
    if (!back_buffer_caps_)
        return;
    BackBufferCaps& c = *back_buffer_caps_;
    fill_map(c.texture_formats, c, 0, D3DRTYPE_TEXTURE);
    fill_map(c.render_target_texture_formats, c, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE);
    fill_map(c.depth_stencil_texture_formats, c, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE);
    fill_map(c.cube_texture_formats, c, 0, D3DRTYPE_CUBETEXTURE);
    fill_map(c.render_target_cube_texture_formats, c, D3DUSAGE_RENDERTARGET, D3DRTYPE_CUBETEXTURE);
    fill_map(c.depth_stencil_cube_texture_formats, c, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_CUBETEXTURE);
    fill_map(c.volume_texture_formats, c, 0, D3DRTYPE_VOLUMETEXTURE);
}

// Answers from the maps that update_pel_equs filled, for plain textures only, not cube or volume
// ones. Render-target usage takes precedence over depth-stencil usage when both are set.
// D3DFMT_UNKNOWN means that there is no usable format.
D3DFORMAT Device::find_texture_format(D3DFORMAT format, DWORD usage)
{
    // No map is built for dynamic usage, so there is no tested substitute to offer.
    if ((usage & D3DUSAGE_DYNAMIC) || !back_buffer_caps_)
        return D3DFMT_UNKNOWN;
    BackBufferCaps& c = *back_buffer_caps_;
    std::map<D3DFORMAT, D3DFORMAT>& map = (usage & D3DUSAGE_RENDERTARGET)   ? c.render_target_texture_formats
                                          : (usage & D3DUSAGE_DEPTHSTENCIL) ? c.depth_stencil_texture_formats
                                                                            : c.texture_formats;
    // Looking up a format that has no row inserts it with the value 0, which is D3DFMT_UNKNOWN, so
    // the map can grow here.
    return map[format];
}

// Fits a size to the caps in a fixed order: zero sides, maximum, power of two, square, aspect
// ratio. With a maximum of 2048, power-of-two sizes and a ratio of 8, 300x0 becomes 300x4, then
// 512x4, then 32x4. Without caps only the zero sides are replaced.
void Device::adjust_texture_size(unsigned& width, unsigned& height) const
{
    // Zero must go before the ratio loops below, which divide by both sides.
    if (width == 0)
        width = 4;
    if (height == 0)
        height = 4;
    const D3DCAPS9* c = caps();
    if (!c)
        return;
    // A maximum of 0 means that the caps say nothing: the side is not limited.
    const unsigned max_width = c->MaxTextureWidth;
    const unsigned max_height = c->MaxTextureHeight;
    if (max_width && width > max_width)
        width = max_width;
    if (max_height && height > max_height)
        height = max_height;
    if (c->TextureCaps & D3DPTEXTURECAPS_POW2) {
        width = power_of_two(width, max_width);
        height = power_of_two(height, max_height);
    }
    if (c->TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) {
        // The shorter side normally grows to the longer, so that no detail is lost. A width the
        // height may not reach shrinks instead: 1024x512 with a maximum height of 512 becomes
        // 512x512.
        if (width > height && (max_height == 0 || width <= max_height))
            height = width;
        else
            width = height;
    }
    const unsigned ratio = c->MaxTextureAspectRatio;
    // A ratio of 0 or 1 is taken as no limit.
    if (ratio > 1) {
        // The longer side is halved, which keeps a power of two a power of two. The division drops
        // the remainder, so 35x4 passes a ratio of 8.
        while (width / height > ratio)
            width /= 2;
        while (height / width > ratio)
            height /= 2;
    }
}

} // namespace oxlin::g::d3d
