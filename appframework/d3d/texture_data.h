#pragma once
// The textures of one memory image: the image cut into a grid of tiles, each tile one Direct3D texture in the
// format the image's pixels need, with the pixels converted and uploaded. The drawing interface makes it at the
// image's first draw, uploads again when the image's change counter moves, lays the tiles out again when its
// size, format or texture flags change, and drops it when the image deletes its Direct3D buffers or the device
// loses its video memory. A render-target image's texture data is one tile, its render-target texture.
//
// The texture limits below are process-wide: the device's capabilities set them at set-up, and every image is
// laid out against them.
#include <cstdint>
#include <vector>

#include "appframework/base/rect.h"
#include "platform/d3d9/d3d9.h"

namespace oxlin::g::d3d {
class Device;
}

namespace Kite {

class D3DInterface;
class Graphics;
class MemoryImage;
struct Matrix3x3;
struct TriangleVertex;

// The texture limits and the renderer's filter flag; zero until the first interface is made.
extern int gMaxTextureWidth;
extern int gMaxTextureHeight;
extern int gMinTextureWidth;
extern int gMinTextureHeight;
extern int gMaxTextureAspectRatio;
extern bool gTexturePowerOfTwo;
// Bit 1 A8R8G8B8, bit 2 A4R4G4B4, bit 4 R5G6B5.
extern int gSupportedPixelFormats;
// Whether sampler 0 filters linearly now (the interface keeps it in step with the device).
extern bool gLinearFilter;

// Image texture flags.
enum : int {
    TextureFlagLargestPow2 = 0x1, // power-of-two tiles as large as possible
    TextureFlagTiles64 = 0x2,     // fixed 64 x 64 tiles
    TextureFlagPrefer4444 = 0x4,  // prefer A4R4G4B4
    TextureFlagNo565 = 0x8,       // never R5G6B5
};

// Texture format kinds.
enum : int { TextureKindNone = 0, TextureKind8888 = 1, TextureKind4444 = 2, TextureKind565 = 4 };

struct TextureTile {
    IDirect3DTexture9* mTexture = nullptr; // one reference owned
    int mWidth = 0;                        // of the texture, in texels
    int mHeight = 0;
};

struct TextureData {
    TextureData() = default;
    ~TextureData() { ReleaseTextures(); }
    TextureData(const TextureData&) = delete;
    TextureData& operator=(const TextureData&) = delete;

    // Chooses the format, lays the tiles out when needed, creates the textures and uploads every tile.
    void create_direct3d_textures(MemoryImage* image, oxlin::g::d3d::Device* device, IDirect3D9* direct3d);
    void LayoutTiles(MemoryImage* image);
    // The tile that holds pixel (x, y), with the rectangle w x h cut to that tile and its texture coordinates.
    // Null outside the grid.
    IDirect3DTexture9* GetTileAt(int x, int y, int& width, int& height, float& leftU, float& topV, float& rightU,
                                 float& bottomV);
    void ReleaseTextures();

    // The draws of one image (the interface has set the states): the source rectangle, cut to the image, in
    // tile pieces at (x, y), or through a matrix; textured triangles in screen space or 3D.
    void Blt(oxlin::g::d3d::Device& device, float x, float y, const Rect& src, std::uint32_t color);
    void BltTransformed(oxlin::g::d3d::Device& device, const Matrix3x3& matrix, const Rect& src, std::uint32_t color,
                        const Rect* clip, float x, float y, bool centred);
    void BltTriangles(D3DInterface* d3d, const TriangleVertex* triangles, int count, std::uint32_t color, Graphics* g,
                      float dx, float dy, const float* map0, const float* map1);
    void BltTriangles3D(D3DInterface* d3d, const TriangleVertex* triangles, int count, std::uint32_t color, Graphics* g,
                        const float* map0, const float* map1);

    std::vector<TextureTile> mTiles; // row-major
    int mWidth = 0;
    int mHeight = 0;
    int mColumns = 0;
    int mRows = 0;
    int mTileWidth = 0;
    int mTileHeight = 0;
    int mChangeCount = 0;
    int mTextureMemory = 0;
    float mMaxU = 0;
    float mMaxV = 0;
    int mFormatKind = TextureKindNone;
    int mImageFlags = 0;
    bool mTextureDrawFlag = false;
    // The image's purge-after-texture flag when this data was made: its bits are purged once uploaded.
    bool mPurgeAfterTexture = false;
    // The interface's count of presented frames when a draw last asked for these textures.
    int mLastUsedFrame = 0;

private:
    // The source rectangle within the image; empty when nothing of it is inside.
    Rect cut_to_image(const Rect& src) const;
    // Blt's pieces, the blend already chosen.
    void draw_pieces(oxlin::g::d3d::Device& device, float x, float y, const Rect& src, std::uint32_t color);
};

// The texture size rule of the tiles (see LayoutTiles): flag 0x2 gives 64 x 64; with power-of-two textures each
// side becomes the maximum at or above it, else the next power of two (an edge or flag 0x1) or the preferred
// size of the table; then the limits and the aspect ratio.
void ChooseTextureSize(int& width, int& height, bool edge, bool powerOfTwo, int imageFlags);
// The preferred power-of-two size for n in 0 .. 2047: the next power of two when it wastes at most 64 texels,
// else the largest power of two below it whose remainder is under 64 or itself a power of two.
int PreferredTextureSize(int n);
// Copies the tile at (x, y) of the image into the texture in the kind's format, repeating the last column and
// row into the padding.
void UploadTile(IDirect3DTexture9* texture, MemoryImage* image, int x, int y, int textureWidth, int textureHeight,
                int formatKind);
// The conversions of an ARGB pixel.
inline std::uint16_t ToA4R4G4B4(std::uint32_t c)
{
    return static_cast<std::uint16_t>(((c >> 16) & 0xF000) | ((c >> 12) & 0x0F00) | ((c >> 8) & 0x00F0) |
                                      ((c >> 4) & 0x000F));
}
inline std::uint16_t ToR5G6B5(std::uint32_t c)
{
    return static_cast<std::uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
}

} // namespace Kite
