#include "appframework/raster/raster_core.h"

#include <algorithm>
#include <cmath>

namespace Kite {

namespace {

// Positions stay below 32768 in magnitude so that every 16.16 value and every row and column the scan converters
// derive from them fits 32 bits.
constexpr std::int64_t position_limit = 32767;

enum class Side { left, right, top, bottom };

template <Side S>
bool outside(const PolygonVertex& p, float bound)
{
    if constexpr (S == Side::left)
        return p.x < bound;
    if constexpr (S == Side::right)
        return p.x > bound;
    if constexpr (S == Side::top)
        return p.y < bound;
    return p.y > bound;
}

template <Side S>
float coordinate(const PolygonVertex& p)
{
    if constexpr (S == Side::left || S == Side::right)
        return p.x;
    return p.y;
}

std::uint32_t lerp_channel(std::uint32_t from, std::uint32_t to, int shift, float t)
{
    const float a = static_cast<float>((from >> shift) & 0xFF);
    const float b = static_cast<float>((to >> shift) & 0xFF);
    const float c = a + t * (b - a);
    // t lies in [0, 1]; the clamp only guards against rounding at the ends.
    const float clamped = std::min(255.0f, std::max(0.0f, c));
    return static_cast<std::uint32_t>(clamped) << shift;
}

// The point where the edge from the outside vertex o to the inside vertex i crosses the bound. Working from the
// outside vertex gives the same point whichever way the polygon runs along the edge; the clipped coordinate is
// set to the bound itself so that rounding can never leave it outside.
template <Side S>
PolygonVertex intersect(const PolygonVertex& o, const PolygonVertex& i, float bound)
{
    const float t = (bound - coordinate<S>(o)) / (coordinate<S>(i) - coordinate<S>(o));
    PolygonVertex p;
    p.x = o.x + t * (i.x - o.x);
    p.y = o.y + t * (i.y - o.y);
    p.u = o.u + t * (i.u - o.u);
    p.v = o.v + t * (i.v - o.v);
    if constexpr (S == Side::left || S == Side::right)
        p.x = bound;
    else
        p.y = bound;
    p.color = lerp_channel(o.color, i.color, 24, t) | lerp_channel(o.color, i.color, 16, t) |
              lerp_channel(o.color, i.color, 8, t) | lerp_channel(o.color, i.color, 0, t);
    return p;
}

template <Side S>
int clip_side(const PolygonVertex* const* in, const PolygonVertex** out, float bound, ClipScratch& scratch)
{
    int n = 0;
    // Room for the end marker is kept; a convex input never comes near the limit.
    auto emit = [&](const PolygonVertex* p) {
        if (n < CLIP_LIST_SIZE - 1)
            out[n++] = p;
    };
    auto make = [&](const PolygonVertex& o, const PolygonVertex& i) -> const PolygonVertex* {
        if (scratch.count >= ClipScratch::capacity)
            return nullptr;
        PolygonVertex& rec = scratch.records[scratch.count++];
        rec = intersect<S>(o, i, bound);
        return &rec;
    };
    for (int k = 0; in[k] != nullptr; ++k) {
        const PolygonVertex* c = in[k];
        const PolygonVertex* nx = in[k + 1] != nullptr ? in[k + 1] : in[0];
        const bool c_out = outside<S>(*c, bound);
        const bool n_out = outside<S>(*nx, bound);
        if (!c_out)
            emit(c);
        if (c_out != n_out) {
            const PolygonVertex* p = c_out ? make(*c, *nx) : make(*nx, *c);
            if (p != nullptr)
                emit(p);
        }
    }
    out[n] = nullptr;
    return n;
}

bool finite_position(const PolygonVertex& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Float to 16.16, truncating toward zero; values beyond the 32-bit range saturate and a NaN becomes 0.
std::int32_t to_fixed(float value)
{
    const float scaled = value * 65536.0f;
    if (!(scaled == scaled))
        return 0;
    if (scaled >= 2147483648.0f)
        return INT32_MAX;
    if (scaled <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<std::int32_t>(scaled);
}

float bound_of(std::int64_t v) { return static_cast<float>(std::clamp(v, -position_limit, position_limit)); }

int format_bits(std::int32_t code)
{
    switch (code) {
    case RASTER_CODE_RGB555:
        return TRI_FORMAT_RGB555;
    case RASTER_CODE_RGB565:
        return TRI_FORMAT_RGB565;
    case RASTER_CODE_RGB888:
        return TRI_FORMAT_RGB888;
    default:
        return TRI_FORMAT_ARGB8888;
    }
}

bool modulates(const RasterColor& c) { return c.a != 255 || c.r != 255 || c.g != 255 || c.b != 255; }

} // namespace

int clip_polygon(const PolygonVertex* const* input, const PolygonVertex** result, float left, float right, float top,
                 float bottom, ClipScratch& scratch)
{
    scratch.count = 0;
    result[0] = nullptr;
    const PolygonVertex* first[CLIP_LIST_SIZE];
    int n = 0;
    for (; input[n] != nullptr && n < CLIP_LIST_SIZE - 1; ++n) {
        // A NaN compares as inside on every side and would reach the fixed-point conversion.
        if (!finite_position(*input[n]))
            return 0;
        first[n] = input[n];
    }
    first[n] = nullptr;
    if (n < 3)
        return 0;

    const PolygonVertex* work[CLIP_LIST_SIZE];
    if (clip_side<Side::left>(first, work, left, scratch) < 3)
        return 0;
    if (clip_side<Side::right>(work, result, right, scratch) < 3) {
        result[0] = nullptr;
        return 0;
    }
    if (clip_side<Side::top>(result, work, top, scratch) < 3) {
        result[0] = nullptr;
        return 0;
    }
    const int count = clip_side<Side::bottom>(work, result, bottom, scratch);
    if (count < 3) {
        result[0] = nullptr;
        return 0;
    }
    return count;
}

int raster_variant_index(std::int32_t format_code, const RasterTextureSource* texture, const RasterColor& color,
                         bool bilinear, bool vertex_colors)
{
    int index = format_bits(format_code);
    if (texture != nullptr) {
        index |= TRI_TEXTURED;
        if (texture->has_alpha || texture->has_transparency || bilinear)
            index |= TRI_ALPHA;
    }
    if (vertex_colors)
        index |= TRI_VERTEX_COLORS;
    if (modulates(color))
        index |= TRI_MODULATE;
    if (bilinear)
        index |= TRI_BILINEAR;
    return index;
}

void rasterise_strip(const void* vertices, PolygonVertexReader read, std::int32_t count,
                     const RasterTextureSource* texture, const RasterColor& color, const RasterRect& clip,
                     const RasterTarget& target, bool bilinear, bool vertex_colors, bool additive)
{
    if (count < 3 || vertices == nullptr || read == nullptr || target.pixels == nullptr)
        return;

    // Clip bounds: right and bottom exclusive, as every other drawing call treats them. A vertex on the right
    // bound only ever closes a span there, so the column x + width is never filled.
    const float left = bound_of(clip.x);
    const float top = bound_of(clip.y);
    const float right = bound_of(static_cast<std::int64_t>(clip.x) + clip.width);
    const float bottom = bound_of(static_cast<std::int64_t>(clip.y) + clip.height);
    if (right <= left || bottom <= top)
        return;
    RasterClip pixels;
    pixels.left = static_cast<std::int32_t>(left);
    pixels.top = static_cast<std::int32_t>(top);
    pixels.right = static_cast<std::int32_t>(right);
    pixels.bottom = static_cast<std::int32_t>(bottom);

    // Channels outside 0 to 255 would spill into their neighbours in the packed per-pixel arithmetic.
    RasterColor draw;
    draw.a = std::clamp(color.a, 0, 255);
    draw.r = std::clamp(color.r, 0, 255);
    draw.g = std::clamp(color.g, 0, 255);
    draw.b = std::clamp(color.b, 0, 255);

    RasterTexture tex;
    float tex_width = 0;
    float tex_height = 0;
    if (texture != nullptr) {
        if (texture->width < 0 || texture->height < 0 || texture->get_texels == nullptr)
            return;
        const std::uint64_t texels =
            static_cast<std::uint64_t>(texture->width) * static_cast<std::uint64_t>(texture->height);
        // The variants bound every read by the texel count; a count that wrapped would let them read past the end.
        if (texels > UINT32_MAX)
            return;
        tex.width = texture->width;
        tex.texel_count = static_cast<std::uint32_t>(texels);
        tex_width = static_cast<float>(texture->width);
        tex_height = static_cast<float>(texture->height);
    }

    const int index = raster_variant_index(target.format_code, texture, color, bilinear, vertex_colors);
    const TriangleVariant variant = additive ? additive_triangle_rasterisers[index] : triangle_rasterisers[index];
    if (variant == nullptr)
        return;

    ClipScratch scratch;
    RasterVertex records[CLIP_LIST_SIZE];
    for (std::int32_t k = 0; k + 2 < count; ++k) {
        // Odd triangles swap their last two vertices so that every triangle keeps the first one's winding.
        const PolygonVertex corners[3] = {read(vertices, k), read(vertices, k % 2 == 0 ? k + 1 : k + 2),
                                          read(vertices, k % 2 == 0 ? k + 2 : k + 1)};
        const PolygonVertex* tri[4] = {&corners[0], &corners[1], &corners[2], nullptr};
        const PolygonVertex* poly[CLIP_LIST_SIZE];
        const int n = clip_polygon(tri, poly, left, right, top, bottom, scratch);
        if (n == 0)
            continue;

        for (int j = 0; j < n; ++j) {
            const PolygonVertex& p = *poly[j];
            RasterVertex& rv = records[j];
            // Clipping keeps positions inside the bounds; the clamp stops rounding of the coordinate that a pass
            // did not cut from straying a hair outside.
            rv.x = to_fixed(std::clamp(p.x, left, right));
            rv.y = to_fixed(std::clamp(p.y, top, bottom));
            if (texture != nullptr) {
                rv.u = to_fixed(p.u * tex_width);
                rv.v = to_fixed(p.v * tex_height);
            }
            if (vertex_colors) {
                rv.a = static_cast<std::int32_t>((p.color >> 24) & 0xFF) << 16;
                rv.r = static_cast<std::int32_t>((p.color >> 16) & 0xFF) << 16;
                rv.g = static_cast<std::int32_t>((p.color >> 8) & 0xFF) << 16;
                rv.b = static_cast<std::int32_t>(p.color & 0xFF) << 16;
            }
        }
        if (texture != nullptr) {
            tex.texels = texture->get_texels(texture->context);
            if (tex.texels == nullptr && tex.texel_count != 0)
                return;
        }

        // A fan around the first vertex that clipping emits.
        RasterVertex fan[3] = {records[0], records[1], records[2]};
        variant(fan, target.pixels, target.pitch, &tex, &draw, &pixels);
        for (int j = 3; j < n; ++j) {
            fan[1] = records[j - 1];
            fan[2] = records[j];
            variant(fan, target.pixels, target.pitch, &tex, &draw, &pixels);
        }
    }
}

} // namespace Kite
