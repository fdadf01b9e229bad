#pragma once
// The picture the program actually holds: 32-bit ARGB pixels in memory (its bits), which it can purge into a
// compressed copy and restore on demand, replace by a 256-colour palette, and from which it derives the buffers
// of the software blitters (premultiplied native pixels, per-row run lengths).
//
// Bits move between these states:
//   empty      - no bits, no compressed bits, no palette
//   loaded     - bits                      (SetBits, Create, GetBits from empty)
//   purged     - compressed bits           (PurgeBits from loaded or restored)
//   restored   - bits and compressed bits  (GetBits from purged; BitsChanged drops the compressed copy)
//   palettized - palette and indices       (Palletize from loaded)
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>

#include "appframework/image/image.h"
#include "appframework/raster/raster_entry.h"
#include "oxlin/core/critical_section.h"

namespace Kite {

class MemoryImage;
struct TextureData; // the renderer's textures of one image

// A vertex of the triangle lists drawn with BltTrianglesTex: position, depth and reciprocal w, the texture
// coordinates of stages 0 and 1 (0 to 1 across the texture), and a packed ARGB colour (0: no vertex colour).
struct TriangleVertex {
    float x = 0;
    float y = 0;
    float z = 0;
    float rhw = 1;
    float u = 0;
    float v = 0;
    float u2 = 0;
    float v2 = 0;
    std::uint32_t color = 0;
};
static_assert(sizeof(TriangleVertex) == 36);

// A display pixel format, for the premultiplied native buffers of the software blitters.
struct NativePixelFormat {
    std::uint32_t reserved[2] = {0, 0}; // not read here
    std::uint32_t red_mask = 0x00FF0000;
    std::uint32_t green_mask = 0x0000FF00;
    std::uint32_t blue_mask = 0x000000FF;
    int red_bits = 8;
    int green_bits = 8;
    int blue_bits = 8;
    int red_shift = 16;
    int green_shift = 8;
    int blue_shift = 0;
};

// What memory images need of the application: the set of live images, the additive table, and the renderer's
// textures. The application object implements it; until one is installed a built-in host keeps the set.
class MemoryImageHost {
public:
    virtual ~MemoryImageHost() = default;
    virtual void AddMemoryImage(MemoryImage* image) = 0;
    // Also releases the image's textures.
    virtual void RemoveMemoryImage(MemoryImage* image) = 0;
    virtual void ReleaseImageTextures(MemoryImage* image) = 0;
    // 512 entries: entry i is i for 0..255 and 255 above, indexed by the sum of two channel values.
    virtual const std::uint8_t* GetAdditiveTable() const = 0;
    // Reads a pixel back from the image's textures; false when there is no renderer to read from.
    virtual bool ReadTexturePixel(MemoryImage* image, int x, int y, Color* out);
    // The total byte size of the textures.
    virtual int GetTextureMemorySize(const TextureData* data);
};

// The additive table every host gives.
const std::uint8_t* DefaultAdditiveTable();

// A host that only keeps the set of live images; the default until the application installs itself.
class BasicMemoryImageHost : public MemoryImageHost {
public:
    void AddMemoryImage(MemoryImage* image) override;
    void RemoveMemoryImage(MemoryImage* image) override;
    void ReleaseImageTextures(MemoryImage* image) override;
    const std::uint8_t* GetAdditiveTable() const override;

    bool Contains(MemoryImage* image);
    std::size_t Count();

private:
    CriticalSection lock_;
    std::set<MemoryImage*> images_;
};

// The host images register with when none is given: the installed application, else the built-in one.
MemoryImageHost* GetGlobalImageHost();
// Installs the application as the global host (null: back to the built-in one).
void SetGlobalImageHost(MemoryImageHost* host);

// The software polygon rasteriser: vertices (a triangle strip), count, texture or null, colour, draw mode, clip,
// destination pixels, pitch in bytes, destination format code, blend flag, vertex-colour flag.
using PolygonRasteriser = int (*)(const PolygonVertex* vertices, int count, MemoryImage* texture, const Color& color,
                                  int drawMode, const Rect& clip, std::uint32_t* bits, int pitch, int format,
                                  bool blend, bool vertexColors);
// Installs the rasteriser (none: textured triangles draw nothing).
void SetPolygonRasteriser(PolygonRasteriser rasteriser);
PolygonRasteriser GetPolygonRasteriser();

class MemoryImage : public Image {
public:
    static constexpr std::uint32_t GuardWord = 0x4BEEFADE;
    // Pixel arrays are limited to 32 bits of bytes, guard word included.
    static constexpr std::size_t MaxPixels = 0xFFFFFFFFu / 4 - 1;

    MemoryImage();
    explicit MemoryImage(MemoryImageHost* app);
    MemoryImage(const MemoryImage& other);
    ~MemoryImage() override;

    // Safe to call from any thread (the resource manager's ruler sums it while the main thread draws): it reads
    // only the byte counts below, never the buffers or the renderer's texture data.
    int GetMemorySize() override;
    void do_lock(Lock& lock, const Rect& rect, int mode) override;
    void do_unlock(Lock& lock) override;
    Color do_get_pixel(int x, int y) override;
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void ClearRect(const Rect& rect) override;
    void FillScanLinesWithCoverage(const ScanSpan* spans, int count, const Color& color, int drawMode,
                                   const std::uint8_t* coverage, int coverX, int coverY, int coverWidth,
                                   int coverHeight) override;
    // Frees the bits and sets the size; the bits are made (cleared) on the next GetBits.
    void Create(int width, int height) override;

    // Software drawing. Lines and plain blits take positions already clipped by Graphics, but every operation
    // also keeps its reads inside the source image and its writes inside this one. Draw mode 0 blends over, 1
    // adds with saturation; the smooth stretch also knows 3 (replace).
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void Blt(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    void BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
              int drawMode) override;
    void BltMirror(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    void BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                    int drawMode, double angle, float centerX, float centerY) override;
    void StretchBlt(Image* src, const Rect& dest, const Rect& srcRect, const Rect& clip, const Color& color,
                    int drawMode, bool fastStretch) override;
    void BltMatrix(Image* src, float x, float y, const Matrix3x3& matrix, const Rect& clip, const Color& color,
                   int drawMode, const Rect& srcRect, bool blend) override;
    void BltTrianglesTex(Image* texture, const TriangleVertex* triangles, int count, const Rect& clip,
                         const Color& color, int drawMode, float tx, float ty, bool blend) override;

    virtual const std::uint32_t* GetNativeAlphaData(const NativePixelFormat& format);
    virtual const std::uint8_t* GetRLAlphaData();
    virtual const std::uint8_t* GetRLAdditiveData(const NativePixelFormat& format);
    virtual void PurgeBits();
    virtual void DeleteSWBuffers();
    virtual void Delete3DBuffers();
    virtual void DeleteExtraBuffers();
    virtual void ReInit();
    virtual void BitsChanged();
    virtual void CommitBits();
    virtual void DeleteNativeData();
    virtual void Clear();
    virtual void SetBits(const std::uint32_t* pixels, int width, int height, bool commit);
    virtual std::uint32_t* GetBits();
    virtual void SetImageMode(bool hasTransparency, bool hasAlpha);
    virtual void SetVolatile(bool isVolatile);
    virtual bool Palletize();
    // The renderer calls this, on the thread that changed mTextureData and under whatever lock guards it, so that
    // the size of the textures is counted without another thread following the pointer.
    void TextureDataChanged();

    // The anti-aliased body of DrawLineAA for a line that is neither horizontal nor vertical, in the normal mode.
    // Pixels outside the image are left alone.
    void DrawLineAABody(double x1, double y1, double x2, double y2, const Color& color);

    // The textured-triangle body of BltTrianglesTex: three rasteriser vertices per triangle, moved by (tx, ty)
    // and with texture coordinates offset + scale x (u, v), handed to the software rasteriser.
    static void DrawTexturedTriangles(Image* texture, const TriangleVertex* triangles, int count, const Rect& clip,
                                      const Color& color, int drawMode, std::uint32_t* bits, int pitch, int format,
                                      float tx, float ty, bool blend, float uOffset, float vOffset, float uScale,
                                      float vScale);

    bool HasBits() const { return mBits != nullptr; }
    bool HasCompressedBits() const { return mCompressedBits != nullptr; }
    bool HasTransparency() const { return mHasTrans; }
    bool HasAlpha() const { return mHasAlpha; }
    bool IsModeForced() const { return mForcedMode; }
    bool IsPalettized() const { return mPalettized; }
    bool GetPurgeAfterTexture() const { return mPurgeAfterTexture; }
    void SetPurgeAfterTexture(bool on) { mPurgeAfterTexture = on; }
    int GetChangeCount() const { return mChangeCount; }
    const std::uint32_t* GetPalette() const { return mPalette.get(); }
    const std::uint8_t* GetColorIndices() const { return mColorIndices.get(); }
    MemoryImageHost* GetApp() const { return mApp; }

    CriticalSection mLock;
    std::unique_ptr<std::uint32_t[]> mBits; // width x height pixels and the guard word
    std::unique_ptr<char[]> mCompressedBits;
    int mChangeCount = 0;
    int mCompressedSize = 0;
    TextureData* mTextureData = nullptr; // owned by the renderer
    int mTextureFlags = 0;
    std::unique_ptr<std::uint32_t[]> mPalette; // 256 entries
    std::unique_ptr<std::uint8_t[]> mColorIndices;
    bool mForcedMode = false;
    bool mHasTrans = false;
    bool mHasAlpha = false;
    bool mIsVolatile = false;
    bool mPurgeAfterTexture = true;
    bool mPalettized = false;
    std::unique_ptr<std::uint32_t[]> mNativeAlphaData;
    std::unique_ptr<std::uint8_t[]> mRLAlphaData;
    std::unique_ptr<std::uint8_t[]> mRLAdditiveData;
    bool mNeedsCommit = false;
    MemoryImageHost* mApp;

private:
    std::size_t pixel_count() const;
    // Recounts the bytes of the bits and the compressed copy; called wherever either changes.
    void note_buffer_bytes();
    std::atomic<long long> buffer_bytes_{0};
    std::atomic<int> texture_bytes_{0};
    // The blitters read a palettized picture through its palette only while no bits exist; the native data is
    // then 256 entries, else one per pixel.
    bool palette_is_picture() const { return mPalette && mColorIndices && !mBits; }
    void drop_derived_buffers();
    std::unique_ptr<std::uint32_t[]> new_pixel_array(bool clear) const;
    // Restores or makes the bits; the caller holds mLock.
    void make_bits_locked();
    void blend_pixel(std::uint32_t* pixel, std::uint32_t rgb, int sa);
    // The bodies of the blits (memory_image_blits.cpp, memory_image_transform.cpp).
    void draw_line_walk(double x1, double y1, double x2, double y2, const Color& color, bool additive);
    void blit(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode, bool mirror);
    void normal_blit(MemoryImage* src, int x, int y, const Rect& s, const Color& color, bool mirror);
    void additive_blit(MemoryImage* src, int x, int y, const Rect& s, const Color& color, bool mirror);
    void fast_stretch(MemoryImage* src, const Rect& c, double sx, double sy, double sw, double sh, const Color& color);
    void smooth_stretch(MemoryImage* src, const Rect& c, double sx, double sy, double sw, double sh, int drawMode);
    // The rasteriser's destination format code for this image.
    int raster_format() const;
    void build_run_lengths(std::uint8_t* out, const std::uint32_t* source, const std::uint8_t* indices,
                           bool alpha_classes);
};

} // namespace Kite
