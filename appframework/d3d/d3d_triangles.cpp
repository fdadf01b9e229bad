// Textured triangle lists, in screen space and in 3D. An image in one texture streams its triangles straight
// into the dynamic vertex buffer; an image in several tiles has every triangle split along the tile borders in
// texture space, the pieces gathered per tile and each tile drawn once with its own texture.
#include <algorithm>
#include <cmath>
#include <vector>

#include "appframework/app/kite_app_base.h"
#include "appframework/d3d/d3d_draw_state.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/d3d/texture_data.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"

namespace Kite {

using oxlin::g::d3d::BatchRenderer;
using oxlin::g::d3d::Device;
using oxlin::g::d3d::VertexListOf;

namespace {

// A map holds the u and v offsets, then the u and v scales; this one changes nothing and is used
// when the caller passes null.
constexpr float identity_map[4] = {0.0f, 0.0f, 1.0f, 1.0f};

// The per-tile vertex lists, one vector per output type, kept (empty) between draws.
template <class V>
std::vector<std::vector<V>>& tile_lists()
{
    // Shared by all draws with the same vertex type, so two such draws must not overlap, neither
    // nested nor on two threads.
    static std::vector<std::vector<V>> lists;
    return lists;
}

// The floor of f held to [low, high]; also for values far outside, where a conversion would overflow.
int floor_in(float f, int low, int high)
{
    // Written as a negated test so that a NaN also ends up at low instead of reaching the
    // conversion.
    if (!(f > static_cast<float>(low)))
        return low;
    if (f >= static_cast<float>(high))
        return high;
    return static_cast<int>(std::floor(f));
}

// The counterpart for the end of a range: 1.17 held to [0, 2] gives 2 here and 1 from floor_in, so
// a loop from floor to ceiling visits tile 1.
int ceil_in(float f, int low, int high)
{
    if (!(f > static_cast<float>(low)))
        return low;
    if (f >= static_cast<float>(high))
        return high;
    return static_cast<int>(std::ceil(f));
}

// What output_vertex needs for a whole draw. The map pointers are borrowed from the caller and
// used only while the draw runs.
struct Mapping {
    const float* map0;
    const float* map1;
    float max_u;
    float max_v;
    // The stage-1 image's own max u and v: its second coordinates address its first tile.
    float mask_u;
    float mask_v;
    // The draw's colour, for vertices that bring none of their own.
    std::uint32_t color;
};

// Builds a device vertex from an input vertex. The position functor fills in the coordinates, the
// one part that differs between the screen-space and the 3D type.
template <class V, class Position>
V output_vertex(const TriangleVertex& in, const Mapping& m, Position&& position)
{
    V out;
    position(out, in);
    // Zero means that no colour was given, so a vertex cannot ask for fully transparent black by
    // itself.
    out.diffuse = in.color != 0 ? in.color : m.color;
    out.specular = 0;
    // Image coordinates from 0 to 1 become tile units: u = 0.5 on an image with max_u 1.171875
    // gives 0.5859375, a point in the first tile.
    out.tu = (m.map0[0] + m.map0[2] * in.u) * m.max_u;
    out.tv = (m.map0[1] + m.map0[3] * in.v) * m.max_v;
    out.tu2 = (m.map1[0] + m.map1[2] * in.u2) * m.mask_u;
    out.tv2 = (m.map1[1] + m.map1[3] * in.v2) * m.mask_v;
    return out;
}

// The common body of both triangle draws. It settles blending and the texture maps, then either
// streams the triangles as they are or splits them over the tiles.
template <class V, class Position>
void draw_triangles(TextureData& data, KiteAppBase* app, Device& device, const TriangleVertex* triangles, int count,
                    std::uint32_t color, Graphics* g, const float* map0, const float* map1, Position&& position)
{
    oxlin::g::d3d::ScopedRenderState blend(device, D3DRS_SRCBLEND);
    // With D3DBLEND_ONE the source colour is added without being multiplied by its alpha. RTImage
    // turns this flag on for itself; a draw with any colour but opaque white does not take this
    // path.
    if (data.mTextureDrawFlag && color == 0xFFFFFFFFu)
        blend.set(D3DBLEND_ONE);
    if (app != nullptr && app->mWireframe)
        SetRenderStateIfNeeded(device, D3DRS_FILLMODE, D3DFILL_WIREFRAME);

    Mapping m{map0 != nullptr ? map0 : identity_map,
              map1 != nullptr ? map1 : identity_map,
              data.mMaxU,
              data.mMaxV,
              1.0f,
              1.0f,
              color};
    if (g != nullptr) {
        auto* mask = dynamic_cast<MemoryImage*>(g->GetStage1Texture());
        // The second image is not uploaded here. Unless it already has texture data, its scales
        // stay at 1.
        if (mask != nullptr && mask->mTextureData != nullptr && mask->mTextureData->mFormatKind != TextureKindNone) {
            m.mask_u = mask->mTextureData->mMaxU;
            m.mask_v = mask->mTextureData->mMaxV;
        }
    }

    // Both paths below read the first tile, which an empty list does not have.
    if (data.mTiles.empty())
        return;
    // Neither extent exceeds one tile, so the picture lies in one texture and its coordinates need
    // no splitting.
    if (data.mMaxU <= 1.0f && data.mMaxV <= 1.0f) {
        BatchRenderer<V> batch(D3DPT_TRIANGLELIST);
        batch.begin(&device, static_cast<std::uint32_t>(std::min(count, 100)));
        SetTextureIfNeeded(device, 0, data.mTiles.front().mTexture);
        for (int t = 0; t < count; ++t) {
            V out[3];
            for (int k = 0; k < 3; ++k)
                out[k] = output_vertex<V>(triangles[t * 3 + k], m, position);
            batch.append(out, 3);
        }
        batch.end();
        return;
    }

    auto& lists = tile_lists<V>();
    // Clearing destroys the inner lists and the resize makes empty ones, so triangles from the
    // last tiled draw cannot appear again. The lists stand in the same order as mTiles.
    lists.clear();
    lists.shrink_to_fit();
    lists.resize(data.mTiles.size());
    const int columns = data.mColumns;
    const int rows = data.mRows;
    const TextureTile& first = data.mTiles.front();
    for (int t = 0; t < count; ++t) {
        V out[3];
        // The bounds start at the opposite ends of the picture, so the minimum never lies beyond
        // its far edge and the maximum never below zero.
        float min_u = data.mMaxU;
        float min_v = data.mMaxV;
        float max_u = 0.0f;
        float max_v = 0.0f;
        for (int k = 0; k < 3; ++k) {
            out[k] = output_vertex<V>(triangles[t * 3 + k], m, position);
            min_u = std::min(min_u, out[k].tu);
            min_v = std::min(min_v, out[k].tv);
            max_u = std::max(max_u, out[k].tu);
            max_v = std::max(max_v, out[k].tv);
        }
        // Columns c0 up to but not including c1 can be touched: u from 0.5 to 1.1 gives 0 and 2,
        // so tiles 0 and 1 are tried. Rows work the same way.
        const int c0 = floor_in(min_u, 0, columns);
        const int r0 = floor_in(min_v, 0, rows);
        const int c1 = ceil_in(max_u, 0, columns);
        const int r1 = ceil_in(max_v, 0, rows);
        for (int r = r0; r < r1; ++r) {
            for (int c = c0; c < c1; ++c) {
                const std::size_t index = static_cast<std::size_t>(r * columns + c);
                const TextureTile& tile = data.mTiles[index];
                VertexListOf<V> piece;
                // The whole triangle is moved into this tile's space, including corners that lie
                // outside it; the clipping below removes what does not belong here.
                for (const V& v : out) {
                    V p = v;
                    p.tu -= static_cast<float>(c);
                    p.tv -= static_cast<float>(r);
                    // An edge texture can be smaller than a regular tile, so its coordinates are
                    // stretched to match. In a 300-pixel image with a 64-wide last column, the
                    // right edge is 1.171875 - 1 = 0.171875, and times 256 / 64 that is 0.6875, or
                    // 44 / 64. This has to precede the clipping, which works in the tile's own
                    // texture space.
                    if (r == rows - 1)
                        p.tv *= static_cast<float>(first.mHeight) / static_cast<float>(tile.mHeight);
                    if (c == columns - 1)
                        p.tu *= static_cast<float>(first.mWidth) / static_cast<float>(tile.mWidth);
                    piece.push_back(p);
                }
                oxlin::g::d3d::ClipToTextureSpace(piece);
                // Fewer than three points enclose no area, so this tile gets nothing from the
                // triangle.
                if (piece.size() <= 2)
                    continue;
                std::vector<V>& list = lists[index];
                // The clipped polygon is cut into a fan around its first point: five points give
                // the triangles 0-1-2, 0-2-3 and 0-3-4, nine vertices in the list.
                for (std::size_t k = 2; k < piece.size(); ++k) {
                    list.push_back(piece[0]);
                    list.push_back(piece[k - 1]);
                    list.push_back(piece[k]);
                }
            }
        }
    }

    BatchRenderer<V> batch(D3DPT_TRIANGLELIST);
    batch.begin(&device, 100);
    SetAddressing(device, 0, false, false);
    SetAddressing(device, 1, false, false);
    for (std::size_t i = 0; i < lists.size(); ++i) {
        if (lists[i].empty())
            continue;
        SetTextureIfNeeded(device, 0, data.mTiles[i].mTexture);
        batch.append(lists[i].data(), static_cast<std::uint32_t>(lists[i].size()));
        // Flushed before the next texture is bound, so that these vertices are drawn with their
        // own tile.
        batch.flush();
    }
    batch.end();
}

} // namespace

// Screen-space form: the vertices carry rhw, so Direct3D treats them as already transformed and
// skips its matrices. The offset must therefore be added here.
void TextureData::BltTriangles(D3DInterface* d3d, const TriangleVertex* triangles, int count, std::uint32_t color,
                               Graphics* g, float dx, float dy, const float* map0, const float* map1)
{
    draw_triangles<_D3DTLVERTEX>(*this, d3d->GetApp(), *d3d->GetDevice(), triangles, count, color, g, map0, map1,
                                 [dx, dy](_D3DTLVERTEX& out, const TriangleVertex& in) {
                                     out.x = in.x + dx;
                                     out.y = in.y + dy;
                                     out.z = in.z;
                                     out.rhw = in.rhw;
                                 });
}

// The 3D form passes positions through unchanged; the device's world, view and projection matrices
// place them, so these must be set before the call.
void TextureData::BltTriangles3D(D3DInterface* d3d, const TriangleVertex* triangles, int count, std::uint32_t color,
                                 Graphics* g, const float* map0, const float* map1)
{
    draw_triangles<_D3DVERTEX>(*this, d3d->GetApp(), *d3d->GetDevice(), triangles, count, color, g, map0, map1,
                               [](_D3DVERTEX& out, const TriangleVertex& in) {
                                   out.x = in.x;
                                   out.y = in.y;
                                   out.z = in.z;
                               });
}

void D3DInterface::BltTrianglesTex(const TriangleVertex* triangles, int count, const Color& color, int drawMode,
                                   Image* image, Graphics* g, float dx, float dy, bool linear, const float* map0,
                                   const float* map1)
{
    // BeginDrawing is tested last, so a call with nothing to draw does not start drawing.
    if (image == nullptr || triangles == nullptr || count <= 0 || !BeginDrawing(g))
        return;
    auto* memory = dynamic_cast<MemoryImage*>(image);
    // Comes before the state setup because making new textures can unbind stage 0. Once it
    // succeeds, mTextureData is not null.
    if (memory == nullptr || !GetTextureData(memory))
        return;
    SetupDrawMode(drawMode, color, image, g);
    SetLinearFilter(*mDevice, linear);
    // Copied for each draw, since draw_triangles reads the flag from the texture data and not from
    // the image.
    memory->mTextureData->mTextureDrawFlag = image->GetTextureDrawFlag();
    memory->mTextureData->BltTriangles(this, triangles, count, color.ToUInt(), g, dx, dy, map0, map1);
}

// The two unnamed offsets are ignored; to move the triangles, the caller changes the world matrix.
void D3DInterface::BltTrianglesTex3D(const TriangleVertex* triangles, int count, const Color& color, int drawMode,
                                     Image* image, Graphics* g, float, float, bool linear, const float* map0,
                                     const float* map1)
{
    if (image == nullptr || triangles == nullptr || count <= 0 || !BeginDrawing(g))
        return;
    auto* memory = dynamic_cast<MemoryImage*>(image);
    if (memory == nullptr || !GetTextureData(memory))
        return;
    SetupDrawMode(drawMode, color, image, g);
    SetLinearFilter(*mDevice, linear);
    memory->mTextureData->mTextureDrawFlag = image->GetTextureDrawFlag();
    Device& d = *mDevice;
    // Without a Graphics the device keeps the matrices it has.
    if (g != nullptr) {
        d.set_transform(D3DTS_WORLD, *g->GetWorldMatrix());
        d.set_transform(D3DTS_PROJECTION, *g->GetProjectionMatrix());
        d.set_transform(D3DTS_VIEW, *g->GetViewMatrix());
        // Makes Direct3D run the texture coordinates through the texture matrix. That matrix sees
        // them after draw_triangles has scaled them and, for a tiled image, moved them into a
        // tile.
        SetStageStateIfNeeded(d, 0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
        d.set_transform(D3DTS_TEXTURE0, *g->GetTextureMatrix0());
        if (g->GetStage1Texture() != nullptr) {
            d.set_transform(D3DTS_TEXTURE1, *g->GetTextureMatrix1());
            SetStageStateIfNeeded(d, 1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
        }
    }
    memory->mTextureData->BltTriangles3D(this, triangles, count, color.ToUInt(), g, map0, map1);
    // Switched off on both stages whether or not they were switched on, since later draws would
    // otherwise still send their coordinates through these matrices. The other matrices stay set.
    SetStageStateIfNeeded(d, 0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    SetStageStateIfNeeded(d, 1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
}

} // namespace Kite
