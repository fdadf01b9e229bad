/*
 * Gives images their base behaviour: many drawing operations have empty bodies, while outlines and
 * scan lines are built from FillRect. An image can be a view, which shares ownership of a parent
 * and keeps a rectangle within it. Pixel reads and locks walk up the parents, adding each origin,
 * and the image at the top does the work through do_get_pixel, do_lock and do_unlock. Animation
 * timing is worked out here too, and a process-wide callback lets a destroyed view release its
 * linked parent.
 */
#include "appframework/image/image.h"

#include <algorithm>
#include <atomic>

#include "oxlin/core/profiler.h"

namespace Kite {

namespace {
// Null means that no releaser is set, and destructors then skip the call. Atomic, so it can be
// replaced while images are destroyed on other threads.
std::atomic<LinkedTextureReleaser> g_linked_texture_releaser{nullptr};
} // namespace

void SetLinkedTextureReleaser(LinkedTextureReleaser releaser) { g_linked_texture_releaser.store(releaser); }

LinkedTextureReleaser GetLinkedTextureReleaser() { return g_linked_texture_releaser.load(); }

// The frame map is settled first because it changes cel_count, and the delays are stored per step
// of that map, not per picture.
void ImageAnimation::Build(int cels, int begin_delay, int end_delay)
{
    // At least one cel and a delay of at least 1 keep the total time above zero and the index of
    // the last frame valid.
    cel_count = std::max(cels, 1);
    frame_delay = std::max(frame_delay, 1);
    // Forward, then back without repeating either end: 4 cels give 0, 1, 2, 3, 2, 1, so the loop
    // does not pause on the first or last picture.
    if (type == PingPong && cel_count > 1) {
        frame_map.clear();
        for (int i = 0; i < cel_count; ++i)
            frame_map.push_back(i);
        for (int i = cel_count - 2; i >= 1; --i)
            frame_map.push_back(i);
    }
    if (!frame_map.empty())
        cel_count = static_cast<int>(frame_map.size());
    // Only the first slot is needed here; the rest are added as zeros further down and filled with
    // the common delay.
    if (begin_delay > 0) {
        if (frame_delays.empty())
            frame_delays.resize(1);
        frame_delays[0] = begin_delay;
    }
    // With a single frame, first and last are the same slot, so the end delay replaces the begin
    // delay.
    if (end_delay > 0) {
        if (static_cast<int>(frame_delays.size()) < cel_count)
            frame_delays.resize(static_cast<std::size_t>(cel_count));
        frame_delays[static_cast<std::size_t>(cel_count) - 1] = end_delay;
    }
    if (frame_delays.empty()) {
        total_time = frame_delay * cel_count;
        return;
    }
    // Extra delays are cut off and missing ones become 0, which the loop replaces. With
    // frame_delay 5, begin_delay 20 and 3 cels, the delays are 20, 5, 5 and the total is 30.
    frame_delays.resize(static_cast<std::size_t>(cel_count));
    total_time = 0;
    for (int& delay : frame_delays) {
        if (delay < 1)
            delay = frame_delay;
        total_time += delay;
    }
}

Image::Image() = default;

// The animation is cloned, so changing it in one image leaves the other alone, while the parent is
// shared.
Image::Image(const Image& other)
    : mParent(other.mParent), mPath(other.mPath), mWidth(other.mWidth), mHeight(other.mHeight), mRows(other.mRows),
      mColumns(other.mColumns),
      mAnimation(other.mAnimation ? std::make_unique<ImageAnimation>(*other.mAnimation) : nullptr),
      mCurrentGraphics(other.mCurrentGraphics), mTextureDrawFlag(other.mTextureDrawFlag)
{
}

Image::~Image()
{
    // This has to run before mParent is reset, since the releaser receives the parent. The pointer
    // is loaded once, so the one tested is the one called.
    if (mParent && mLinkedParent) {
        if (LinkedTextureReleaser release = g_linked_texture_releaser.load())
            release(mParent);
    }
    mAnimation.reset();
    mPath.clear();
    mParent.reset();
}

int Image::GetMemorySize()
{
    const int own = static_cast<int>(sizeof(Image));
    // A view's pixels belong to its parent and are not counted again.
    if (mParent)
        return own;
    // Summed in 64 bits: a large picture must not wrap into a small or negative size.
    const long long size = own + static_cast<long long>(mPath.size()) + 1 +
                           4 * static_cast<long long>(mWidth) * static_cast<long long>(mHeight);
    // A picture of 30000 by 30000 needs 3.6 billion bytes and is reported as 0x7FFFFFFF.
    return static_cast<int>(std::min<long long>(size, 0x7FFFFFFF));
}

bool Image::FillPolygon3D(const Point3D*, int, const Rect&, const Color&, int, int, int, int) { return false; }

// A lock left without bits counts as failed: do_get_pixel tests for that, and the destructor of
// Lock then skips do_unlock.
void Image::do_lock(Lock&, const Rect&, int) {}
void Image::do_unlock(Lock&) {}

Color Image::do_get_pixel(int x, int y)
{
    oxlin::ProfileScope zone("Image:do_get_pixel", false, false);
    // Held until the return, so the colour is built before the destructor unlocks.
    Lock lock(this, Rect(x, y, 1, 1), Lock::Read);
    if (!lock.bits)
        return Color(0, 0, 0, 0);
    return Color(static_cast<int>(*lock.bits));
}

void Image::FillRect(const Rect&, const Color&, int) {}

void Image::DrawRect(const Rect& r, const Color& color, int drawMode)
{
    // The horizontal strips own the corners and the vertical ones skip them, so no pixel blends
    // twice: a 3 by 3 rectangle fills 4 + 4 + 2 + 2 = 12 pixels.
    FillRect(Rect(r.x, r.y, r.width + 1, 1), color, drawMode);
    FillRect(Rect(r.x, r.y + r.height, r.width + 1, 1), color, drawMode);
    FillRect(Rect(r.x, r.y + 1, 1, r.height - 1), color, drawMode);
    FillRect(Rect(r.x + r.width, r.y + 1, 1, r.height - 1), color, drawMode);
}

void Image::ClearRect(const Rect&) {}
void Image::DrawLine(double, double, double, double, const Color&, int) {}
void Image::DrawLineAA(double, double, double, double, const Color&, int) {}

void Image::FillScanLines(const ScanSpan* spans, int count, const Color& color, int drawMode)
{
    for (int i = 0; i < count; ++i)
        FillRect(Rect(spans[i].x, spans[i].y, spans[i].width, 1), color, drawMode);
}

void Image::FillScanLinesWithCoverage(const ScanSpan*, int, const Color&, int, const std::uint8_t*, int, int, int, int)
{
}

void Image::Blt(Image*, int, int, const Rect&, const Color&, int) {}
void Image::BltF(Image*, float, float, const Rect&, const Rect&, const Color&, int) {}
void Image::BltRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int, double, float, float) {}
void Image::StretchBlt(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}
void Image::BltMatrix(Image*, float, float, const Matrix3x3&, const Rect&, const Color&, int, const Rect&, bool) {}
void Image::BltTrianglesTex(Image*, const TriangleVertex*, int, const Rect&, const Color&, int, float, float, bool) {}
void Image::BltTrianglesTex3D(Image*, const TriangleVertex*, int, const Rect&, const Color&, int, std::intptr_t,
                              std::intptr_t, std::intptr_t)
{
}
void Image::BltMirror(Image*, int, int, const Rect&, const Color&, int) {}
void Image::StretchBltMirror(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}
void Image::Create(int, int) {}

bool Image::IsReady() { return true; }

void Image::begin_draw() {}
void Image::end_draw() {}

IDirect3DTexture9* Image::GetRenderTarget() { return nullptr; }

void Image::SetParentRect(const std::shared_ptr<Image>& parent, const Rect& rect)
{
    mParent = parent;
    mParentRect = rect;
    // A view takes its size from the rectangle, so callers see the view's bounds and not the
    // parent's.
    mWidth = rect.width;
    mHeight = rect.height;
}

Color Image::GetPixel(int x, int y)
{
    // Walk the chain of views without recursion; each view adds its origin and leaves clamping to the image
    // that holds the pixels.
    Image* image = this;
    while (image->mParent) {
        x += image->mParentRect.x;
        y += image->mParentRect.y;
        image = image->mParent.get();
    }
    // Clamped to the image that holds the pixels: in a view 4 wide at column 10, reading x 6
    // yields column 16 if the holder is that wide. The upper limit comes first, so that an empty
    // image ends at 0 and not at -1.
    if (x > image->mWidth - 1)
        x = image->mWidth - 1;
    if (x < 0)
        x = 0;
    if (y > image->mHeight - 1)
        y = image->mHeight - 1;
    if (y < 0)
        y = 0;
    return image->do_get_pixel(x, y);
}

Image::Lock::Lock(Image* image_, const Rect& r, int mode_) : image(image_), rect(), mode(mode_)
{
    // The member keeps the image that was asked for, while the moved rectangle goes to the holder,
    // which fills in this lock.
    Image* target = image;
    Rect moved = r;
    while (target->mParent) {
        moved.x += target->mParentRect.x;
        moved.y += target->mParentRect.y;
        target = target->mParent.get();
    }
    target->do_lock(*this, moved, mode);
}

Image::Lock::~Lock()
{
    if (!bits)
        return;
    // The holder is found again by the same walk, so the parent chain must not change while the
    // lock is held.
    Image* target = image;
    while (target->mParent)
        target = target->mParent.get();
    target->do_unlock(*this);
}

} // namespace Kite
