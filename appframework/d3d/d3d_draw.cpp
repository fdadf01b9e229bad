// Fills, lines, polygons and every form of image blit, drawn straight from user memory with the D3D9 pixel-centre
// shift of half a pixel where a rectangle's corners must meet pixel edges.
#include <cmath>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "appframework/d3d/d3d_draw_state.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/d3d/texture_data.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "oxlin/utils/matrix.h"

namespace Kite {

using oxlin::g::d3d::Device;
using oxlin::g::d3d::TLVertexList;

namespace {

// Builds a vertex already in screen space: depth 0 and rhw 1 leave x and y as plain pixel
// positions. Both texture coordinate sets get the same pair, so stage 1 samples the same spot as
// stage 0.
_D3DTLVERTEX tl_vertex(float x, float y, std::uint32_t color, float u = 0.0f, float v = 0.0f)
{
    _D3DTLVERTEX out;
    out.x = x;
    out.y = y;
    out.z = 0.0f;
    out.rhw = 1.0f;
    out.diffuse = color;
    out.specular = 0;
    out.tu = out.tu2 = u;
    out.tv = out.tv2 = v;
    return out;
}

// `count` is in primitives, not vertices: a strip of 4 vertices is 2 triangles, a fan of n
// vertices n - 2.
void draw_up(Device& device, D3DPRIMITIVETYPE type, UINT count, const _D3DTLVERTEX* vertices)
{
    oxlin::g::d3d::set_fvf_if_needed(device, _D3DTLVERTEX::fvf);
    device.draw_primitive_up(type, count, vertices, sizeof(_D3DTLVERTEX));
}

// A tile piece of a source rectangle: where it lies in the rectangle, its size and its texture coordinates.
struct Piece {
    // Borrowed from the texture data's mTiles, so a piece is good only while that vector stays
    // unchanged.
    const TextureTile* tile;
    int offset_x;
    int offset_y;
    int width;
    int height;
    // Fractions of this tile's own texture, not of the whole image.
    float u0, v0, u1, v1;
};

// Walks the (already cut) rectangle in tile pieces, row by row.
template <class F>
void for_each_piece(const TextureData& data, const Rect& s, F&& f)
{
    // The walk below divides by both sizes.
    if (data.mTileWidth <= 0 || data.mTileHeight <= 0)
        return;
    // A rectangle inside an image of one texture (nearly every picture) is one piece of it: no division finds
    // its tile.
    if (data.mColumns == 1 && data.mRows == 1 && !data.mTiles.empty() && s.x >= 0 && s.y >= 0 && s.width > 0 &&
        s.height > 0 && s.x + s.width <= data.mTileWidth && s.y + s.height <= data.mTileHeight &&
        s.x + s.width <= data.mTiles[0].mWidth && s.y + s.height <= data.mTiles[0].mHeight) {
        const TextureTile& tile = data.mTiles[0];
        const float tw = static_cast<float>(tile.mWidth);
        const float th = static_cast<float>(tile.mHeight);
        const int right = s.x + s.width;
        const int bottom = s.y + s.height;
        // In a 64 x 64 tile, a source of x 16 and width 32 gives u from 16/64 = 0.25 to 48/64 =
        // 0.75.
        f(Piece{&tile, 0, 0, s.width, s.height, static_cast<float>(s.x) / tw, static_cast<float>(s.y) / th,
                static_cast<float>(right) / tw, static_cast<float>(bottom) / th});
        return;
    }
    // sx and sy run in image pixels, row_x and row_y measure the same progress from the
    // rectangle's corner. The caller needs the latter to place each piece next to the one before.
    int row_y = 0;
    for (int sy = s.y; sy < s.y + s.height;) {
        int row_x = 0;
        int row_height = 0;
        for (int sx = s.x; sx < s.x + s.width;) {
            const int column = sx / data.mTileWidth;
            const int row = sy / data.mTileHeight;
            // Past the grid, the index below would land on a tile of the next row or beyond the
            // vector, so the whole walk ends here, not just this row.
            if (column >= data.mColumns || row >= data.mRows)
                return;
            const TextureTile& tile = data.mTiles[static_cast<std::size_t>(row * data.mColumns + column)];
            const int lx = sx % data.mTileWidth;
            const int ly = sy % data.mTileHeight;
            // A piece ends at the tile's edge or the rectangle's, whichever comes first. With
            // tiles 256 wide, x 200 and width 100, the first piece spans 200 to 256 (56 pixels,
            // offset 0) and the second 0 to 44 of the next tile (offset 56).
            const int right = std::min(tile.mWidth, lx + (s.x + s.width - sx));
            const int bottom = std::min(tile.mHeight, ly + (s.y + s.height - sy));
            if (right <= lx || bottom <= ly)
                return; // a degenerate layout: never loop on it
            const float tw = static_cast<float>(tile.mWidth);
            const float th = static_cast<float>(tile.mHeight);
            f(Piece{&tile, row_x, row_y, right - lx, bottom - ly, static_cast<float>(lx) / tw,
                    static_cast<float>(ly) / th, static_cast<float>(right) / tw, static_cast<float>(bottom) / th});
            row_x += right - lx;
            sx += right - lx;
            // The last piece of the row decides how far sy moves, so the tiles of one row must
            // share a height.
            row_height = bottom - ly;
        }
        row_y += row_height;
        sy += row_height;
    }
}

// Image operations need a memory image with textures.
MemoryImage* textured(D3DInterface& d3d, Image* image)
{
    // Most pictures are memory images themselves, told by their type alone (and then no render target); the
    // cast walks the hierarchy.
    if (typeid(*image) == typeid(MemoryImage)) {
        auto* memory = static_cast<MemoryImage*>(image);
        return d3d.current_texture_data(memory) ? memory : nullptr;
    }
    auto* memory = dynamic_cast<MemoryImage*>(image);
    if (memory == nullptr || !d3d.GetTextureData(memory))
        return nullptr;
    return memory;
}

// TextureData::Blt's piece for a rectangle inside an image of one texture (nearly every blit), drawn at once with
// its texture coordinates divided as four together; false, having done nothing, for any other.
bool one_texture_blt(TextureData& data, Device& device, float x, float y, const Rect& src, std::uint32_t color)
{
    if (data.mColumns != 1 || data.mRows != 1 || data.mTiles.empty() || src.x < 0 || src.y < 0 || src.width <= 0 ||
        src.height <= 0 || src.width > data.mWidth - src.x || src.height > data.mHeight - src.y ||
        data.mTileWidth <= 0 || data.mTileHeight <= 0)
        return false;
    const TextureTile& tile = data.mTiles[0];
    const int right = src.x + src.width;
    const int bottom = src.y + src.height;
    if (right > data.mTileWidth || bottom > data.mTileHeight || right > tile.mWidth || bottom > tile.mHeight)
        return false;
    oxlin::g::d3d::set_fvf_if_needed(device, _D3DTLVERTEX::fvf);
    D3DTLRECT r;
    r.left = x - 0.5f;
    r.top = y - 0.5f;
    r.right = r.left + static_cast<float>(src.width);
    r.bottom = r.top + static_cast<float>(src.height);
    const float tw = static_cast<float>(tile.mWidth);
    const float th = static_cast<float>(tile.mHeight);
#if defined(__SSE2__)
    _mm_storeu_ps(
        &r.u0, _mm_div_ps(_mm_cvtepi32_ps(_mm_setr_epi32(src.x, src.y, right, bottom)), _mm_setr_ps(tw, th, tw, th)));
#else
    r.u0 = static_cast<float>(src.x) / tw;
    r.v0 = static_cast<float>(src.y) / th;
    r.u1 = static_cast<float>(right) / tw;
    r.v1 = static_cast<float>(bottom) / th;
#endif
    r.diffuse = color;
    SetTextureIfNeeded(device, 0, tile.mTexture);
    device.draw_rectangle_up(r);
    return true;
}

} // namespace

bool D3DInterface::current_texture_data(MemoryImage* image)
{
    TextureData* data = image->mTextureData;
    if (data == nullptr || data->mFormatKind == TextureKindNone || data->mWidth != image->mWidth ||
        data->mHeight != image->mHeight || data->mChangeCount != image->mChangeCount ||
        data->mImageFlags != image->mTextureFlags)
        return GetTextureData(image);
    data->mLastUsedFrame = frames_presented_;
    return true;
}

// ---- fills and lines ---------------------------------------------------------------------------------------------

void D3DInterface::FillRect(const Rect& rect, const Color& color, int drawMode, Graphics* g)
{
    if (!BeginDrawing(g))
        return;
    SetupDrawMode(drawMode, color, nullptr, g);
    // Direct3D 9 puts pixel centres on whole coordinates, so edges move back by half a pixel. A
    // rectangle at x 10 of width 4 spans 9.5 to 13.5 and covers exactly the centres 10, 11, 12 and
    // 13.
    const float x0 = static_cast<float>(rect.x) - 0.5f;
    const float y0 = static_cast<float>(rect.y) - 0.5f;
    const float w = static_cast<float>(rect.width);
    const float h = static_cast<float>(rect.height);
    const std::uint32_t c = color.ToUInt();
    // Strip order: top left, top right, bottom left, bottom right. Going round the corners instead
    // would leave part of the rectangle unfilled.
    const _D3DTLVERTEX v[4] = {tl_vertex(x0, y0, c), tl_vertex(x0 + w, y0, c), tl_vertex(x0, y0 + h, c),
                               tl_vertex(x0 + w, y0 + h, c)};
    // Unbinds whatever texture an earlier blit left on stage 0, which could otherwise colour the
    // fill.
    SetTextureIfNeeded(*mDevice, 0, nullptr);
    draw_up(*mDevice, D3DPT_TRIANGLESTRIP, 2, v);
}

void D3DInterface::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode, Graphics* g)
{
    if (!BeginDrawing(g))
        return;
    SetupDrawMode(drawMode, color, nullptr, g);
    const std::uint32_t c = color.ToUInt();
    // No half-pixel shift here: whole coordinates already name pixel centres, which is where a
    // line should run.
    const _D3DTLVERTEX v[2] = {tl_vertex(static_cast<float>(x1), static_cast<float>(y1), c),
                               tl_vertex(static_cast<float>(x2), static_cast<float>(y2), c)};
    SetTextureIfNeeded(*mDevice, 0, nullptr);
    draw_up(*mDevice, D3DPT_LINESTRIP, 1, v);
}

// The points are drawn as a fan around the first one, so the polygon should be convex; a concave
// outline can be filled outside its edges. Only x and y of each point are used.
void D3DInterface::FillPolygon(const Point3D* points, int count, const Rect* clip, const Color& color, int drawMode,
                               int dx, int dy, Graphics* g)
{
    // Fewer than three points make no triangle, and count - 2 would turn into a huge unsigned
    // number for a count below 2.
    if (points == nullptr || count < 3)
        return;
    if (!BeginDrawing(g))
        return;
    SetupDrawMode(drawMode, color, nullptr, g);
    SetTextureIfNeeded(*mDevice, 0, nullptr);
    const std::uint32_t c = color.ToUInt();
    TLVertexList list;
    // The offset goes in before clipping, so `clip` is in final screen coordinates and does not
    // move with dx and dy.
    for (int i = 0; i < count; ++i)
        list.push_back(tl_vertex(static_cast<float>(points[i].x + dx), static_cast<float>(points[i].y + dy), c));
    if (clip != nullptr)
        oxlin::g::d3d::ClipToRectAndDraw(clip->x, clip->y, clip->width, clip->height, list, *mDevice);
    else
        draw_up(*mDevice, D3DPT_TRIANGLEFAN, static_cast<UINT>(count - 2), list.data());
}

// ---- blits -------------------------------------------------------------------------------------------------------

void D3DInterface::Blt(Image* image, float x, float y, const Rect& src, const Color& color, int drawMode, Graphics* g,
                       bool linear)
{
    if (image == nullptr)
        return;
    // While the kept state holds, the state steps would set nothing: they are skipped. Making the textures may
    // move the device's states, and then the draw mode's step runs as it would have.
    const bool held = blt_state_holds(g, drawMode, *image);
    const bool in_frame = mFrameBegun;
    if (!held && !BeginDrawing(g))
        return;
    MemoryImage* memory = textured(*this, image);
    if (memory == nullptr)
        return;
    if (!held || mDevice->state_epoch() != blt_state_epoch_)
        SetupDrawMode(drawMode, color, image, g);
    TextureData& data = *memory->mTextureData;
    data.mTextureDrawFlag = image->GetTextureDrawFlag();
    SetLinearFilter(*mDevice, linear);
    // An opaque picture drawn white changes the blend for its draw: TextureData::Blt's steps.
    const std::uint32_t c = color.ToUInt();
    if ((data.mTextureDrawFlag && c == 0xFFFFFFFFu) || !one_texture_blt(data, *mDevice, x, y, src, c))
        data.Blt(*mDevice, x, y, src, c);
    // What the texture data's blit changed it set back (its blend), and the filter is outside the key: the
    // device holds this blit's state, the kept one when it held. The frame's first draw also set the fixed
    // states, which the next ApplyGraphicsState changes.
    if (held)
        blt_state_epoch_ = mDevice->state_epoch();
    else if (in_frame)
        keep_blt_state(g, drawMode, *image);
    else
        blt_state_kept_ = false;
}

// BltF, BltMirror, StretchBlt and BltRotated all end here and differ only in the matrix, clip and
// filter they pass. The matrix works on coordinates measured from the corner of `src`, or from its
// middle when `centred` is set; x and y are added after it.
void D3DInterface::BltMatrix(Image* image, const Rect* clip, const Color& color, int drawMode, const Rect& src,
                             const Matrix3x3& matrix, bool linear, Graphics* g, float x, float y, bool centred)
{
    if (image == nullptr || !BeginDrawing(g))
        return;
    MemoryImage* memory = textured(*this, image);
    if (memory == nullptr)
        return;
    SetupDrawMode(drawMode, color, image, g);
    SetAddressing(*mDevice, 0, false, false); // a matrix blit never wraps
    memory->mTextureData->mTextureDrawFlag = image->GetTextureDrawFlag();
    SetLinearFilter(*mDevice, linear);
    memory->mTextureData->BltTransformed(*mDevice, matrix, src, color.ToUInt(), clip, x, y, centred);
}

// A matrix of pure translation, used so that the picture goes through the path that can clip;
// filtering is always linear, which suits fractional positions.
void D3DInterface::BltF(Image* image, float x, float y, const Rect& src, const Rect& clip, const Color& color,
                        int drawMode, Graphics* g)
{
    Matrix3x3 m;
    m.SetIdentity();
    m.Translate(x, y);
    BltMatrix(image, &clip, color, drawMode, src, m, true, g, 0.0f, 0.0f, false);
}

void D3DInterface::BltMirror(Image* image, float x, float y, const Rect& src, const Color& color, int drawMode,
                             Graphics* g, bool linear)
{
    Matrix3x3 m;
    m.SetIdentity();
    // Moving left by the width before the flip keeps the mirrored picture on the same spot. With
    // width 10 and x 100, the left edge goes 0, -10, 10, 110 and the right edge 10, 0, 0, 100.
    m.Translate(static_cast<float>(-src.width), 0.0f);
    m.Scale(-1.0f, 1.0f);
    m.Translate(x, y);
    BltMatrix(image, nullptr, color, drawMode, src, m, linear, g, 0.0f, 0.0f, false);
}

void D3DInterface::StretchBlt(Image* image, const Rect& dest, const Rect& src, const Rect& clip, const Color& color,
                              int drawMode, bool fastStretch, Graphics* g, bool mirror)
{
    // The scales below divide by the source size.
    if (src.width <= 0 || src.height <= 0)
        return;
    Matrix3x3 m;
    m.SetIdentity();
    float sx = static_cast<float>(dest.width) / static_cast<float>(src.width);
    const float sy = static_cast<float>(dest.height) / static_cast<float>(src.height);
    // For a source 50 wide stretched to 200, sx is 4. Mirrored, the left edge goes 0, -50, 200 and
    // the right edge 50, 0, 0, so the result still fills `dest`.
    if (mirror) {
        m.Translate(static_cast<float>(-src.width), 0.0f);
        sx = -sx;
    }
    m.Scale(sx, sy);
    m.Translate(static_cast<float>(dest.x), static_cast<float>(dest.y));
    BltMatrix(image, &clip, color, drawMode, src, m, !fastStretch, g, 0.0f, 0.0f, false);
}

void D3DInterface::BltRotated(Image* image, float x, float y, const Rect& src, const Color& color, int drawMode,
                              double angle, float centerX, float centerY, const Rect& clip, Graphics* g)
{
    Matrix3x3 m;
    m.SetIdentity();
    // The pivot, measured from the picture's top left corner, is moved to the origin, turned
    // about, and put back. It therefore lands on (x + centerX, y + centerY) whatever the angle.
    m.Translate(-centerX, -centerY);
    m.Rotate(static_cast<float>(angle));
    m.Translate(centerX + x, centerY + y);
    BltMatrix(image, &clip, color, drawMode, src, m, true, g, 0.0f, 0.0f, false);
}

// ---- the texture data's blits ------------------------------------------------------------------------------------

void TextureData::Blt(Device& device, float x, float y, const Rect& src, std::uint32_t color)
{
    // An opaque picture drawn white replaces what is under it; the blend goes back after the draw. Without
    // that, nothing here changes the blend and there is nothing to set back.
    if (mTextureDrawFlag && color == 0xFFFFFFFFu) {
        oxlin::g::d3d::ScopedRenderState blend(device, D3DRS_SRCBLEND);
        blend.set(D3DBLEND_ONE);
        draw_pieces(device, x, y, src, color);
        return;
    }
    draw_pieces(device, x, y, src, color);
}

void TextureData::draw_pieces(Device& device, float x, float y, const Rect& src, std::uint32_t color)
{
    oxlin::g::d3d::set_fvf_if_needed(device, _D3DTLVERTEX::fvf);
    // Cut to the image, keeping what remains where it would have been drawn; nearly every rectangle lies
    // inside already.
    const bool inside = src.x >= 0 && src.y >= 0 && src.width > 0 && src.height > 0 && src.width <= mWidth - src.x &&
                        src.height <= mHeight - src.y;
    const Rect s = inside ? src : cut_to_image(src);
    if (s.width <= 0 || s.height <= 0)
        return;
    const float left = x - 0.5f + static_cast<float>(s.x - src.x);
    const float top = y - 0.5f + static_cast<float>(s.y - src.y);
    for_each_piece(*this, s, [&](const Piece& p) {
        const float x0 = left + static_cast<float>(p.offset_x);
        const float y0 = top + static_cast<float>(p.offset_y);
        const float x1 = x0 + static_cast<float>(p.width);
        const float y1 = y0 + static_cast<float>(p.height);
        SetTextureIfNeeded(device, 0, p.tile->mTexture);
        // The strip of tl_vertex corners, which a device may draw without making them.
        device.draw_rectangle_up(D3DTLRECT{x0, y0, x1, y1, p.u0, p.v0, p.u1, p.v1, color});
    });
}

void TextureData::BltTransformed(Device& device, const Matrix3x3& matrix, const Rect& src, std::uint32_t color,
                                 const Rect* clip, float x, float y, bool centred)
{
    oxlin::g::d3d::ScopedRenderState blend(device, D3DRS_SRCBLEND);
    if (mTextureDrawFlag && color == 0xFFFFFFFFu)
        blend.set(D3DBLEND_ONE);
    const Rect s = cut_to_image(src);
    if (s.width <= 0 || s.height <= 0)
        return;
    // The amount cut off is added before the matrix, so it is scaled and rotated with the picture.
    float origin_x = static_cast<float>(s.x - src.x);
    float origin_y = static_cast<float>(s.y - src.y);
    float shift = 0.5f;
    // The origin becomes the middle of the uncut `src`, so cutting does not shift the centre: a
    // width of 10 starts at -5. This mode takes no half-pixel shift.
    if (centred) {
        origin_x += static_cast<float>(-src.width) * 0.5f;
        origin_y += static_cast<float>(-src.height) * 0.5f;
        shift = 0.0f;
    }
    for_each_piece(*this, s, [&](const Piece& p) {
        const float px = origin_x + static_cast<float>(p.offset_x);
        const float py = origin_y + static_cast<float>(p.offset_y);
        const float w = static_cast<float>(p.width);
        const float h = static_cast<float>(p.height);
        const float local[4][4] = {
            {px, py, p.u0, p.v0}, {px, py + h, p.u0, p.v1}, {px + w, py, p.u1, p.v0}, {px + w, py + h, p.u1, p.v1}};
        _D3DTLVERTEX v[4];
        bool outside = false;
        for (int i = 0; i < 4; ++i) {
            const Vector2 t = matrix.TransformPoint(Vector2(local[i][0], local[i][1]));
            v[i] = tl_vertex(t.x + x - shift, t.y + y - shift, color, local[i][2], local[i][3]);
            // One corner outside is enough to send the piece to the clipper. This includes a piece
            // flush with the clip's left edge: at 0 its corner lies at -0.5. Without a clip
            // `outside` stays false, so `clip` is not dereferenced below.
            if (clip != nullptr &&
                (v[i].x < static_cast<float>(clip->x) || v[i].x >= static_cast<float>(clip->x + clip->width) ||
                 v[i].y < static_cast<float>(clip->y) || v[i].y >= static_cast<float>(clip->y + clip->height)))
                outside = true;
        }
        SetTextureIfNeeded(device, 0, p.tile->mTexture);
        if (outside) {
            TLVertexList quad;
            // The corners are in strip order; swapping the last two makes them run round the
            // outline, as the clipper and the fan need. In strip order the outline would cross
            // itself.
            quad.push_back(v[0]);
            quad.push_back(v[1]);
            quad.push_back(v[3]);
            quad.push_back(v[2]);
            oxlin::g::d3d::ClipToRectAndDraw(clip->x, clip->y, clip->width, clip->height, quad, device);
        } else {
            draw_up(device, D3DPT_TRIANGLESTRIP, 2, v);
        }
    });
}

} // namespace Kite

namespace oxlin::g::d3d {

// Two lists take turns as input and output, because ClipPolygon empties its output before reading
// the input; the caller's list is untouched. Each plane adds at most one corner to a convex
// polygon, so a quad ends with 8 at most, well within the lists' inline room. The texture bound by
// the caller is used as it is.
void ClipToRectAndDraw(int x, int y, int width, int height, const TLVertexList& list, Device& device)
{
    TLVertexList a;
    TLVertexList b;
    ClipPolygon(list, ClipX, static_cast<float>(x), ClipKeepAbove, a);
    ClipPolygon(a, ClipY, static_cast<float>(y), ClipKeepAbove, b);
    ClipPolygon(b, ClipX, static_cast<float>(x + width), ClipKeepBelow, a);
    ClipPolygon(a, ClipY, static_cast<float>(y + height), ClipKeepBelow, b);
    // Nothing visible remains. The test also keeps the unsigned size() - 2 from wrapping round.
    if (b.size() <= 2)
        return;
    // FillPolygon arrives here without having set the vertex format.
    set_fvf_if_needed(device, _D3DTLVERTEX::fvf);
    device.draw_primitive_up(D3DPT_TRIANGLEFAN, static_cast<UINT>(b.size() - 2), b.data(), sizeof(_D3DTLVERTEX));
}

} // namespace oxlin::g::d3d
