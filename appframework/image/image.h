#pragma once
// The abstract image: a picture of its own or a view of a rectangle of a shared parent image, its 27 virtual
// operations, and the scoped pixel lock that drawing code reaches pixels through.
//
// Drawing code never touches the pixels of a view: locks and pixel reads move the rectangle by the view's origin
// and pass up the chain of parents to the image that holds the pixels.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "appframework/base/color.h"
#include "appframework/base/rect.h"
#include "oxlin/utils/matrix.h"

struct IDirect3DTexture9;

namespace Kite {

class Graphics;
class Image;

// How the cels of an image animate; owned by its image and deep-copied with it.
struct ImageAnimation {
    enum Type : int { None = 0, Once = 1, PingPong = 2, Loop = 3 }; // the manifest's "anim" values

    int type = None;
    int frame_delay = 1;
    int cel_count = 1;
    std::vector<int> frame_delays; // per frame
    std::vector<int> frame_map;    // the cel shown at each step
    int total_time = 0;

    // Completes the record from the cels and the delays of the first and the last cel: a ping-pong of several
    // cels gets its back-and-forth frame map, a frame map sets the number of steps, and the total time is the
    // sum of the per-frame delays (each at least the frame delay) or frame delay x cels without them.
    void Build(int cels, int begin_delay, int end_delay);
};

// A one-pixel-high run from (x, y) to (x + width - 1, y).
struct ScanSpan {
    int y;
    int x;
    int width;
};

// The point type of FillPolygon3D and the vertex type of BltTrianglesTex3D belong to the Direct3D images.
struct Point3D;
struct TriangleVertex;

// Called when an image that counts its parent in the linked-texture registry is destroyed.
using LinkedTextureReleaser = void (*)(const std::shared_ptr<Image>& parent);
// Installs the registry's release function (none: nothing is released).
void SetLinkedTextureReleaser(LinkedTextureReleaser releaser);
LinkedTextureReleaser GetLinkedTextureReleaser();

class Image {
public:
    // The pixels of a rectangle for one scope. The rectangle is in the coordinates of the image that actually holds
    // the pixels; bits stays null when that image gives none.
    class Lock {
    public:
        enum Mode : int { ReadWrite = 0, Read = 1, Write = 2, WriteDiscard = 3 };

        Lock(Image* image, const Rect& rect, int mode);
        virtual ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

        Image* image;
        Rect rect;
        int mode;
        std::uint32_t* bits = nullptr;
        int pitch = 0; // bytes from one row to the next
    };

    Image();
    // Shares the parent and copies the picture's description; the copy's source rectangle is empty and it does not
    // count the parent in the linked-texture registry.
    Image(const Image& other);
    Image& operator=(const Image&) = delete;

    // Slot order matters to nobody here, but is kept as the system documents it.
    virtual ~Image();
    virtual int GetMemorySize();
    virtual bool FillPolygon3D(const Point3D* points, int count, const Rect& clip, const Color& color, int drawMode,
                               int tx, int ty, int reserved);
    virtual void do_lock(Lock& lock, const Rect& rect, int mode);
    virtual void do_unlock(Lock& lock);
    virtual Color do_get_pixel(int x, int y);
    virtual void FillRect(const Rect& rect, const Color& color, int drawMode);
    virtual void DrawRect(const Rect& rect, const Color& color, int drawMode);
    virtual void ClearRect(const Rect& rect);
    virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    virtual void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    virtual void FillScanLines(const ScanSpan* spans, int count, const Color& color, int drawMode);
    virtual void FillScanLinesWithCoverage(const ScanSpan* spans, int count, const Color& color, int drawMode,
                                           const std::uint8_t* coverage, int coverX, int coverY, int coverWidth,
                                           int coverHeight);
    virtual void Blt(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode);
    virtual void BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                      int drawMode);
    virtual void BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                            int drawMode, double angle, float centerX, float centerY);
    virtual void StretchBlt(Image* src, const Rect& dest, const Rect& srcRect, const Rect& clip, const Color& color,
                            int drawMode, bool fastStretch);
    virtual void BltMatrix(Image* src, float x, float y, const Matrix3x3& matrix, const Rect& clip, const Color& color,
                           int drawMode, const Rect& srcRect, bool blend);
    virtual void BltTrianglesTex(Image* texture, const TriangleVertex* triangles, int count, const Rect& clip,
                                 const Color& color, int drawMode, float tx, float ty, bool blend);
    // The last three words are read only by the Direct3D images.
    virtual void BltTrianglesTex3D(Image* texture, const TriangleVertex* triangles, int count, const Rect& clip,
                                   const Color& color, int drawMode, std::intptr_t extra1, std::intptr_t extra2,
                                   std::intptr_t extra3);
    virtual void BltMirror(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode);
    virtual void StretchBltMirror(Image* src, const Rect& dest, const Rect& srcRect, const Rect& clip,
                                  const Color& color, int drawMode, bool fastStretch);
    virtual void Create(int width, int height);
    virtual bool IsReady();
    virtual void begin_draw();
    virtual void end_draw();
    virtual IDirect3DTexture9* GetRenderTarget();

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }

    // Makes this image a view of a rectangle of the parent; the size becomes the rectangle's.
    void SetParentRect(const std::shared_ptr<Image>& parent, const Rect& rect);
    const std::shared_ptr<Image>& GetParent() const { return mParent; }
    const Rect& GetParentRect() const { return mParentRect; }

    // A view reads through its parent (its parent clamps); an image of its own clamps into itself.
    Color GetPixel(int x, int y);

    void SetCurrentGraphics(Graphics* g) { mCurrentGraphics = g; }
    Graphics* GetCurrentGraphics() const { return mCurrentGraphics; }
    void SetTextureDrawFlag(bool on) { mTextureDrawFlag = on; }
    bool GetTextureDrawFlag() const { return mTextureDrawFlag; }
    // Set to 1 whenever the image is the source of a blit.
    void SetDrawn(bool drawn) { mDrawn = drawn ? 1 : 0; }
    bool GetDrawn() const { return mDrawn != 0; }
    // True for the Direct3D screen image, whose constructor sets mScreenImage.
    bool IsScreenImage() const { return mScreenImage; }

    std::shared_ptr<Image> mParent;
    Rect mParentRect;
    bool mLinkedParent = false;
    std::string mPath;
    int mWidth = 0;
    int mHeight = 0;
    int mRows = 1;
    int mColumns = 1;
    std::unique_ptr<ImageAnimation> mAnimation;
    Graphics* mCurrentGraphics = nullptr;
    bool mTextureDrawFlag = false;
    std::uint8_t mDrawn = 0;
    bool mScreenImage = false;
};

} // namespace Kite
