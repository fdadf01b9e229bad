// Texture data: the tile layout, the size rule, the format choice and the upload of one image's pixels.
#include <algorithm>
#include <array>
#include <cstring>

#include "appframework/d3d/d3d_interface.h"
#include "appframework/d3d/texture_data.h"
#include "appframework/image/memory_image.h"
#include "d3d/device/device.h"
#include "d3d/resources/texture.h"
#include "oxlin/core/profiler.h"

namespace Kite {

namespace {

// Gives the smallest power of two that is at least n: 65 gives 128, 64 stays 64, and zero or a
// negative n gives 1.
int next_power_of_two(int n)
{
    int p = 1;
    // The second test stops p at 1 << 30, because one more shift would overflow a signed int.
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

// n & (n - 1) clears the lowest set bit, so nothing is left for a power of two; the first test
// keeps out zero and negative numbers.
bool is_power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

constexpr int preferred_table_size = 2048;

// A kind that is neither 4444 nor 565 falls to the 32-bit format.
D3DFORMAT format_of(int kind)
{
    switch (kind) {
    case TextureKind4444:
        return D3DFMT_A4R4G4B4;
    case TextureKind565:
        return D3DFMT_R5G6B5;
    default:
        return D3DFMT_A8R8G8B8;
    }
}

int bytes_of(int kind) { return kind == TextureKind8888 ? 4 : 2; }

// True when the 32-bit array is gone but the compressed copy can bring it back.
bool purged(const MemoryImage* image) { return image->HasCompressedBits() && !image->HasBits(); }

} // namespace

// Picks a power-of-two tile length for an image side. If rounding up wastes at most 64 pixels, one
// larger texture is used: 450 gives 512. Otherwise the side is split: 300 gives 256, leaving 44
// for a small edge tile, and 400 gives 128, because 400 % 256 = 144 is too much to leave over
// while 400 % 128 = 16 is not.
int PreferredTextureSize(int n)
{
    // Filled once, by the first call; later calls just read it.
    static const std::array<int, preferred_table_size> table = [] {
        std::array<int, preferred_table_size> t{};
        for (int i = 0; i < preferred_table_size; ++i) {
            const int c = next_power_of_two(i);
            if (c - i <= 64) {
                t[static_cast<std::size_t>(i)] = c;
                continue;
            }
            int d = c / 2;
            // Halves the tile until the remainder is under 64 or is itself a power of two, which
            // an edge texture fits exactly: 384 stops at 256 with 128 left. At d = 64 the
            // remainder is always below 64, so d cannot fall to zero.
            while (i % d >= 64 && !is_power_of_two(i % d))
                d /= 2;
            t[static_cast<std::size_t>(i)] = d;
        }
        return t;
    }();
    if (n < 0)
        return 1;
    if (n >= preferred_table_size)
        return next_power_of_two(n);
    return table[static_cast<std::size_t>(n)];
}

// Turns a wanted size into one the device accepts, in place. The order matters: first the
// rounding, then the minimum and maximum, then the aspect ratio, which works on the limited
// values. The 64-pixel tile flag skips all three.
void ChooseTextureSize(int& width, int& height, bool edge, bool powerOfTwo, int imageFlags)
{
    if (imageFlags & TextureFlagTiles64) {
        width = height = 64;
        return;
    }
    // Without the power-of-two rule the value passes unchanged and the clamp below cuts it to the
    // maximum.
    auto fit = [&](int value, int maximum) {
        if (!powerOfTwo)
            return value;
        if (value >= maximum)
            return maximum;
        // An edge strip has to fit in one texture, so it is rounded up; PreferredTextureSize could
        // return less than the strip, as it does for 300.
        if (edge || (imageFlags & TextureFlagLargestPow2))
            return value <= 1 ? 1 : next_power_of_two(value);
        return PreferredTextureSize(value);
    };
    width = fit(width, gMaxTextureWidth);
    height = fit(height, gMaxTextureHeight);
    width = std::min(std::max(width, gMinTextureWidth), gMaxTextureWidth);
    height = std::min(std::max(height, gMinTextureHeight), gMaxTextureHeight);
    // A 64-bit value keeps the products below from overflowing. A ratio of zero or less means no
    // limit, and a zero side must leave here, since doubling zero would loop for ever.
    const long long aspect = gMaxTextureAspectRatio;
    if (aspect <= 0 || width <= 0 || height <= 0)
        return;
    // The shorter side is doubled until the ratio holds: with a limit of 8, 1024 x 16 becomes 1024
    // x 128.
    if (height < width) {
        while (aspect * height < width)
            height *= 2;
    } else if (width < height) {
        while (aspect * width < height)
            width *= 2;
    }
}

// ---- the interface's side ----------------------------------------------------------------------------------------

bool D3DInterface::GetTextureData(MemoryImage* image)
{
    if (image == nullptr)
        return false;
    // A render target already lives in a texture, so it is wrapped as a single tile and nothing is
    // uploaded.
    if (IDirect3DTexture9* target = image->GetRenderTarget()) {
        // Existing data is returned without comparing its texture with the target, so whoever
        // replaces the target must release this data first, as RTImage::Create does.
        if (image->mTextureData != nullptr)
            return true;
        auto* data = new TextureData;
        // ReleaseTextures releases each tile's texture, so the tile needs a reference of its own
        // beside the image's.
        target->AddRef();
        data->mTiles.push_back(TextureTile{target, image->mWidth, image->mHeight});
        data->mTileWidth = data->mWidth = image->mWidth;
        data->mTileHeight = data->mHeight = image->mHeight;
        data->mColumns = data->mRows = 1;
        // The texture has exactly the image's size, so the picture reaches to 1.0 on both axes.
        data->mMaxU = data->mMaxV = 1.0f;
        data->mFormatKind = TextureKind8888;
        image->mTextureData = data;
        image->TextureDataChanged();
        return true;
    }
    bool first_use = false;
    if (image->mTextureData == nullptr) {
        first_use = true;
        // The lock covers the new data and the image's move from one set to the other.
        CritSectLock lock(mCritSect);
        image->mTextureData = new TextureData;
        image->mTextureData->mPurgeAfterTexture = image->GetPurgeAfterTexture();
        mTexturedImages.insert(image);
        untextured_.erase(image);
    }
    TextureData* data = image->mTextureData;
    // Stamped on each request, also when nothing has to be uploaded.
    data->mLastUsedFrame = frames_presented_;
    // A failed upload leaves TextureKindNone behind, so the next call comes in here again and
    // retries.
    if (data->mFormatKind == TextureKindNone || data->mWidth != image->mWidth || data->mHeight != image->mHeight ||
        data->mChangeCount != image->mChangeCount || data->mImageFlags != image->mTextureFlags) {
        // Once the pixels are in the textures, which are never read back for drawing, the 32-bit array is a
        // second copy of the picture: an image that asks for it (or was purged before and had to be restored
        // for this upload) goes back to its compressed copy. A picture whose bits were changed since its first
        // upload is being drawn into and keeps them.
        const bool repurge = purged(image) || (first_use && data->mPurgeAfterTexture);
        // repurge is worked out before this call because the upload may restore the 32-bit array,
        // after which purged() would answer false.
        data->create_direct3d_textures(image, mDevice.get(), mDirect3D);
        image->TextureDataChanged();
        // After a failed upload the bits stay for the next try.
        if (repurge && data->mFormatKind != TextureKindNone)
            image->PurgeBits();
    }
    return data->mFormatKind != TextureKindNone;
}

// Reads one pixel back from the tile that holds it. A false result leaves *out untouched.
bool D3DInterface::ReadTexturePixel(MemoryImage* image, int x, int y, Color* out)
{
    if (image == nullptr || out == nullptr)
        return false;
    // Loader threads release texture data under the lock: the tile must not go while it is read.
    CritSectLock lock(mCritSect);
    TextureData* data = image->mTextureData;
    if (data == nullptr || data->mTileWidth <= 0 || data->mTileHeight <= 0)
        return false;
    // The area asked for is a single pixel; GetTileAt needs the texture coordinates as outputs,
    // but they are not used here.
    int width = 1;
    int height = 1;
    float u0 = 0;
    float v0 = 0;
    float u1 = 0;
    float v1 = 0;
    IDirect3DTexture9* tile = data->GetTileAt(x, y, width, height, u0, v0, u1, v1);
    if (tile == nullptr || width <= 0 || height <= 0)
        return false;
    IDirect3DSurface9* level = nullptr;
    if (FAILED(tile->GetSurfaceLevel(0, &level)) || level == nullptr)
        return false;
    try {
        oxlin::g::d3d::Surface surface(level, nullptr);
        // The pixel is gathered in 32 bits, so a format wider than four bytes is refused.
        const int bytes = oxlin::g::bytes_per_pixel(surface.format.type);
        if (surface.format.type == oxlin::g::format_none || bytes > 4)
            return false;
        // Position inside the tile: with 256-pixel tiles, x = 300 lies in column 1 at 44.
        const int lx = x % data->mTileWidth;
        const int ly = y % data->mTileHeight;
        const oxlin::g::Rect r{lx, ly, lx + 1, ly + 1};
        oxlin::g::Image::Lock locked(surface, &r, oxlin::g::Image::lock_read);
        if (locked.buffer == nullptr)
            return false;
        // The lowest byte comes first in memory: the bytes 34 12 of a 16-bit pixel give 0x1234,
        // which is then converted to 32-bit colour.
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<std::uint32_t>(locked.buffer[i]) << (8 * i);
        *out = Color(static_cast<int>(surface.format.convert(value, oxlin::g::format_rgba8888)));
    } catch (const std::exception&) {
        // A tile that cannot be read gives no pixel; the caller reads the memory pixels instead.
        return false;
    }
    return true;
}

// ---- the texture data --------------------------------------------------------------------------------------------

void TextureData::create_direct3d_textures(MemoryImage* image, oxlin::g::d3d::Device* device, IDirect3D9*)
{
    oxlin::ProfileScope scope("TextureData::create_direct3d_textures");
    // The pixels must exist; the software blitters' caches are not needed beside textures.
    if (!image->HasBits() && image->GetColorIndices() == nullptr && !image->HasCompressedBits())
        image->GetBits();
    image->mNativeAlphaData.reset();
    image->mRLAlphaData.reset();
    image->mRLAdditiveData.reset();

    // An image with neither alpha nor transparency takes 565 if the device supports it and the
    // image does not forbid it. What remains is 8888, or 4444 if the image prefers that or the
    // device lacks 8888.
    const int flags = image->mTextureFlags;
    int kind = TextureKind8888;
    if (!image->HasAlpha() && !image->HasTransparency() && (gSupportedPixelFormats & TextureKind565) &&
        !(flags & TextureFlagNo565))
        kind = TextureKind565;
    if (kind == TextureKind8888) {
        if (flags & TextureFlagPrefer4444) {
            // 4444 is also the last resort: it is taken without support of its own when 8888 is
            // missing too.
            if ((gSupportedPixelFormats & TextureKind4444) || !(gSupportedPixelFormats & TextureKind8888))
                kind = TextureKind4444;
        } else if (!(gSupportedPixelFormats & TextureKind8888)) {
            kind = TextureKind4444;
        }
    }

    bool create = false;
    // New textures are made only when size, format or flags differ. If just the change count
    // moved, the pixels are uploaded again into the textures already there.
    if (mWidth != image->mWidth || mHeight != image->mHeight || mFormatKind != kind || mImageFlags != flags) {
        // Must come before LayoutTiles, which overwrites the tile list without releasing the
        // textures in it.
        ReleaseTextures();
        mFormatKind = kind;
        mImageFlags = flags;
        LayoutTiles(image);
        create = true;
    }

    // Counts tiles row by row, the order in which LayoutTiles stores them and GetTileAt looks them
    // up.
    std::size_t index = 0;
    // The tests on the tile size prevent an endless loop with a step of zero.
    for (int y = 0; y < image->mHeight && mTileHeight > 0; y += mTileHeight) {
        for (int x = 0; x < image->mWidth && mTileWidth > 0; x += mTileWidth) {
            if (index >= mTiles.size())
                break;
            TextureTile& tile = mTiles[index++];
            if (create) {
                if (device->texture(0) != nullptr)
                    device->set_texture(0, nullptr);
                // One mip level in the managed pool: Direct3D keeps a system memory copy, so the
                // texture can be locked for the upload and survives a device reset.
                tile.mTexture =
                    device->create_direct3d_texture(static_cast<UINT>(tile.mWidth), static_cast<UINT>(tile.mHeight),
                                                    format_of(kind), 1, 0, D3DPOOL_MANAGED);
                if (tile.mTexture == nullptr) {
                    // Not drawn now; the next draw releases what was made and tries again.
                    mFormatKind = TextureKindNone;
                    return;
                }
                // Counted at creation only, so a repeated upload does not add to it: a 256 x 128
                // tile in 565 adds 65536 bytes.
                mTextureMemory += tile.mWidth * tile.mHeight * bytes_of(kind);
            }
            UploadTile(tile.mTexture, image, x, y, tile.mWidth, tile.mHeight, kind);
        }
    }
    // Recorded once the tile loop is through. GetTextureData compares these values with the image
    // to decide whether an upload is due.
    mWidth = image->mWidth;
    mHeight = image->mHeight;
    mChangeCount = image->mChangeCount;
    mFormatKind = kind;
}

// Cuts the image into regular tiles, with smaller textures for the right column, the bottom row
// and their shared corner. Where the power-of-two rule applies and the device limits do not
// interfere, 300 x 200 gives a regular tile of 256 x 256, two columns and one row; the second
// column holds 44 pixels in a texture 64 wide.
void TextureData::LayoutTiles(MemoryImage* image)
{
    const int w = image->mWidth;
    const int h = image->mHeight;
    const int flags = image->mTextureFlags;
    int tw = w;
    int th = h;
    ChooseTextureSize(tw, th, false, gTexturePowerOfTwo, flags);
    // At least 1, as both values are divisors below.
    mTileWidth = std::max(tw, 1);
    mTileHeight = std::max(th, 1);
    tw = mTileWidth;
    th = mTileHeight;

    // The right column keeps the full tile width unless a remainder is left. The height goes
    // through the size choice too, since the aspect limit may raise it for a narrow strip.
    int column_w = tw;
    int column_h = th;
    if (const int r = w % tw; r != 0) {
        column_w = r;
        ChooseTextureSize(column_w, column_h, true, gTexturePowerOfTwo, flags);
    }
    int row_w = tw;
    int row_h = th;
    if (const int r = h % th; r != 0) {
        row_h = r;
        ChooseTextureSize(row_w, row_h, true, gTexturePowerOfTwo, flags);
    }
    // The corner joins the column's width with the row's height, a pair that has not yet been
    // checked against the aspect limit.
    int corner_w = column_w;
    int corner_h = row_h;
    ChooseTextureSize(corner_w, corner_h, true, gTexturePowerOfTwo, flags);

    // Rounded up, so a partly filled last tile counts: (300 + 255) / 256 = 2.
    mColumns = (w + tw - 1) / tw;
    mRows = (h + th - 1) / th;
    mTiles.assign(static_cast<std::size_t>(mColumns) * static_cast<std::size_t>(mRows), TextureTile{nullptr, tw, th});
    if (!mTiles.empty()) {
        // The order of these writes decides the overlaps: the bottom row overwrites the end of the
        // right column, and the corner is written last. With a single tile only the corner's size
        // remains.
        for (int r = 0; r < mRows; ++r)
            mTiles[static_cast<std::size_t>(r * mColumns + mColumns - 1)] = TextureTile{nullptr, column_w, column_h};
        for (int c = 0; c < mColumns; ++c)
            mTiles[static_cast<std::size_t>((mRows - 1) * mColumns + c)] = TextureTile{nullptr, row_w, row_h};
        mTiles.back() = TextureTile{nullptr, corner_w, corner_h};
    }
    // The picture's extent measured in regular tiles: 300 / 256 = 1.171875. A value above 1 tells
    // draw_triangles that the image needs splitting.
    mMaxU = static_cast<float>(w) / static_cast<float>(tw);
    mMaxV = static_cast<float>(h) / static_cast<float>(th);
}

// Finds the tile holding image pixel (x, y). Width and height go in as the wanted size and come
// out as the part this tile can give: with 256-pixel tiles, x = 250 and width 20 return 6, and the
// caller asks again at 256 for the other 14. No reference is added to the returned texture.
IDirect3DTexture9* TextureData::GetTileAt(int x, int y, int& width, int& height, float& leftU, float& topV,
                                          float& rightU, float& bottomV)
{
    // Negative positions are refused here because integer division rounds toward zero and would
    // put -5 in column 0.
    if (mTileWidth <= 0 || mTileHeight <= 0 || x < 0 || y < 0)
        return nullptr;
    const int column = x / mTileWidth;
    const int row = y / mTileHeight;
    if (column >= mColumns || row >= mRows)
        return nullptr;
    const TextureTile& tile = mTiles[static_cast<std::size_t>(row * mColumns + column)];
    const int lx = x % mTileWidth;
    const int ly = y % mTileHeight;
    const int right = std::min(lx + width, tile.mWidth);
    const int bottom = std::min(ly + height, tile.mHeight);
    width = right - lx;
    height = bottom - ly;
    // Divided by this tile's own texture size, since edge tiles can be smaller than the regular
    // one.
    leftU = static_cast<float>(lx) / static_cast<float>(tile.mWidth);
    topV = static_cast<float>(ly) / static_cast<float>(tile.mHeight);
    rightU = static_cast<float>(right) / static_cast<float>(tile.mWidth);
    bottomV = static_cast<float>(bottom) / static_cast<float>(tile.mHeight);
    return tile.mTexture;
}

// Gives back the one reference each tile holds, which for a wrapped render target is the one taken
// in GetTextureData.
void TextureData::ReleaseTextures()
{
    for (TextureTile& tile : mTiles)
        if (tile.mTexture != nullptr)
            tile.mTexture->Release();
    mTiles.clear();
    mTextureMemory = 0;
}

// Limits a source rectangle to the picture as last uploaded: on a 100 x 100 image, x = -10 with
// width 50 becomes x = 0 with width 40. No overlap gives a default Rect.
Rect TextureData::cut_to_image(const Rect& src) const
{
    const Rect cut = Rect(0, 0, mWidth, mHeight).Intersection(src);
    return cut.width > 0 && cut.height > 0 ? cut : Rect();
}

// ---- the upload --------------------------------------------------------------------------------------------------

void UploadTile(IDirect3DTexture9* texture, MemoryImage* image, int x, int y, int textureWidth, int textureHeight,
                int formatKind)
{
    if (texture == nullptr)
        return;
    D3DLOCKED_RECT locked{};
    if (CheckDXError(texture->LockRect(0, &locked, nullptr, 0), "Lock Texture"))
        return;
    // The texture may reach past the picture, so the copy stops at the image's edge.
    const int w = std::min(image->mWidth - x, textureWidth);
    const int h = std::min(image->mHeight - y, textureHeight);
    // Where the picture ends inside the texture, its last column and row are repeated once, so
    // that linear filtering at the edge blends with the same colour and not with unwritten texels.
    // A 44-pixel strip in a 64-wide texture fills columns 0 to 43 and repeats the last in 44.
    const bool pad_right = w < textureWidth;
    const bool pad_bottom = h < textureHeight;
    auto* base = static_cast<std::uint8_t*>(locked.pBits);
    if (w >= 1 && h >= 1 && base != nullptr) {
        const std::uint32_t* palette = image->GetPalette();
        const std::uint8_t* indices = image->GetColorIndices();
        // The palette is used only when there is no 32-bit array; this spares building one just
        // for the upload.
        const bool from_palette = palette != nullptr && indices != nullptr && !image->HasBits();
        const std::uint32_t* bits = from_palette ? nullptr : image->GetBits();
        const std::size_t stride = static_cast<std::size_t>(image->mWidth);
        for (int row = 0; row < h; ++row) {
            // Rows are stepped by the locked pitch in bytes, which can be larger than the width
            // times the pixel size.
            std::uint8_t* out = base + static_cast<std::ptrdiff_t>(row) * locked.Pitch;
            // Index of the tile row's first pixel in the whole image, hence the image's width as
            // stride.
            const std::size_t first = static_cast<std::size_t>(y + row) * stride + static_cast<std::size_t>(x);
            auto pixel = [&](int i) {
                return from_palette ? palette[indices[first + static_cast<std::size_t>(i)]]
                                    : bits[first + static_cast<std::size_t>(i)];
            };
            const int count = pad_right ? w + 1 : w;
            for (int i = 0; i < count; ++i) {
                // The extra step at i = w reads pixel w - 1 again, which makes the padding column.
                const std::uint32_t c = pixel(std::min(i, w - 1));
                if (formatKind == TextureKind8888) {
                    std::memcpy(out + static_cast<std::size_t>(i) * 4, &c, 4);
                } else {
                    const std::uint16_t v = formatKind == TextureKind4444 ? ToA4R4G4B4(c) : ToR5G6B5(c);
                    std::memcpy(out + static_cast<std::size_t>(i) * 2, &v, 2);
                }
            }
        }
        // Done after the rows, so the copied last row already has its padding pixel and the corner
        // texel is filled as well.
        if (pad_bottom)
            std::memcpy(base + static_cast<std::ptrdiff_t>(h) * locked.Pitch,
                        base + static_cast<std::ptrdiff_t>(h - 1) * locked.Pitch,
                        static_cast<std::size_t>(locked.Pitch));
    }
    // Reached even if nothing was copied, because the lock above succeeded and has to be closed.
    CheckDXError(texture->UnlockRect(0), "Texture Unlock");
}

} // namespace Kite
