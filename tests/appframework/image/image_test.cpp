/*
 * Checks rectangle intersection, packed colours and the base image class. Two small image
 * subclasses feed the tests: one logs the fills and locks it receives and can lend out an array,
 * the other answers a pixel read with its coordinates as a colour. The image tests call the public
 * drawing, reading and locking methods, then look at what reached those overrides, which pins how
 * a call is split up and how coordinates travel through nested views. The ownership test also
 * swaps a global callback, so it saves the installed one and puts it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "appframework/base/color.h"
#include "appframework/image/image.h"
#include "appframework/base/rect.h"

using Kite::Color;
using Kite::DRect;
using Kite::Image;
using Kite::Rect;

// Rectangles that touch keep their position and other dimension, while separated ones collapse to
// all zeros. For {5,5,10,10} and {0,0,8,9} the left edge is max(5,0) = 5 and the right edge
// min(15,8) = 8, giving width 3; height is min(15,9) - 5 = 4.
TEST(Rect, Intersection)
{
    struct Case {
        Rect a, b, expected;
    };
    // In the last row x + width exceeds the int range; a wrapped sum must not turn into a false
    // overlap.
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}}, // touching: empty at the touching edge
        {{0, 0, 10, 10}, {11, 0, 5, 5}, {0, 0, 0, 0}},  // apart
        {{0, 0, 10, 10}, {0, 12, 5, 5}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {2, 3, 4, 20}, {2, 3, 4, 7}},
        {{5, 5, 10, 10}, {0, 0, 8, 9}, {5, 5, 3, 4}},
        {{0, 0, 10, 10}, {3, 3, 2, -1}, {0, 0, 0, 0}}, // a negative height is empty
        {{0, 0, 10, 10}, {std::numeric_limits<int>::max() - 1, 0, 100, 5}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Intersection(c.b), c.expected) << c.b.x << "," << c.b.y << "," << c.b.width;
        EXPECT_EQ(c.b.Intersection(c.a), c.expected);
    }
}

TEST(Rect, DoubleIntersectionKeepsNaN)
{
    const DRect touching = DRect(0, 0, 10, 10).Intersection(DRect(10, 0, 5, 5));
    EXPECT_EQ(touching.x, 10);
    EXPECT_EQ(touching.width, 0);
    EXPECT_EQ(touching.height, 5);
    const DRect apart = DRect(0, 0, 10, 10).Intersection(DRect(10.5, 0, 5, 5));
    EXPECT_EQ(apart.x, 0);
    EXPECT_EQ(apart.width, 0);
    // A NaN difference is not below zero, so it is kept rather than emptied.
    const DRect nan = DRect(0, 0, std::nan(""), 10).Intersection(DRect(1, 1, std::nan(""), 5));
    EXPECT_TRUE(std::isnan(nan.width));
    EXPECT_EQ(nan.x, 1);
    EXPECT_EQ(nan.height, 5);
}

// Alpha sits in the top byte, then red, green and blue, while the constructor takes red, green,
// blue, alpha. A default colour is opaque black.
TEST(Color, PackAndUnpack)
{
    const Color c(static_cast<int>(0x80FF0000u));
    EXPECT_EQ(c, Color(255, 0, 0, 128));
    EXPECT_EQ(static_cast<unsigned>(c.ToInt()), 0x80FF0000u);
    EXPECT_EQ(Color(static_cast<int>(0xFF010203u)), Color(1, 2, 3));
    EXPECT_EQ(Color().ToInt(), static_cast<int>(0xFF000000u));
    // Packing does not mask: an out-of-range component spills into its neighbour.
    EXPECT_EQ(Color(256, 0, 0, 0).ToInt(), 0x01000000);

    const Color half(10, 20, 30, 40);
    const Color copy = half;
    EXPECT_EQ(copy.alpha, 40); // plain copies keep alpha
    EXPECT_EQ(Color::Opaque(half), Color(10, 20, 30, 255));
    EXPECT_TRUE(Color(1, 2, 3, 4) != Color(1, 2, 3, 5));
    EXPECT_FALSE(Color(1, 2, 3, 4) != Color(1, 2, 3, 4));
}

namespace {

// Records what the base class asks of its slots, and serves pixels from a small array when it has one.
class CallRecordingImage : public Image {
public:
    // Each pixel holds its own array index under an opaque alpha, so a value read back tells which
    // element was reached.
    CallRecordingImage(int w, int h, bool serve_pixels) : serve(serve_pixels), pixels(w * h)
    {
        mWidth = w;
        mHeight = h;
        for (int i = 0; i < w * h; ++i)
            pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
    }

    void FillRect(const Rect& r, const Color&, int) override { fills.push_back(r); }
    // When not serving, the lock is left unfilled with null bits, which is how the base class
    // learns that there is nothing to unlock. Otherwise bits points at the top-left pixel of r,
    // and pitch is in bytes, 4 per pixel.
    void do_lock(Lock& lock, const Rect& r, int) override
    {
        locks.push_back(r);
        if (!serve)
            return;
        lock.rect = r;
        lock.bits = pixels.data() + r.y * mWidth + r.x;
        lock.pitch = 4 * mWidth;
    }
    void do_unlock(Lock&) override { ++unlocks; }

    bool serve;
    std::vector<std::uint32_t> pixels;
    std::vector<Rect> fills;
    std::vector<Rect> locks;
    int unlocks = 0;
};

// Returns the coordinates asked for as the colour.
class CoordinateImage : public Image {
public:
    CoordinateImage(int w, int h)
    {
        mWidth = w;
        mHeight = h;
    }
    Color do_get_pixel(int x, int y) override { return Color(x, y, 0, 0); }
};

// Holding shared pointers keeps released parents alive, so the list has to be cleared around its
// use.
std::vector<std::shared_ptr<Image>> g_released;
void record_release(const std::shared_ptr<Image>& parent) { g_released.push_back(parent); }

} // namespace

TEST(Image, DrawRectIsFourFills)
{
    CallRecordingImage image(10, 10, false);
    image.DrawRect(Rect(1, 2, 5, 4), Color(), 0);
    // The outline spans width + 1 by height + 1 pixels: rows at y = 2 and 2 + 4 = 6, each 6 wide.
    // The columns start one row lower and are 4 - 1 = 3 high, so no corner is filled twice.
    const std::vector<Rect> outline = {{1, 2, 6, 1}, {1, 6, 6, 1}, {1, 3, 1, 3}, {6, 3, 1, 3}};
    EXPECT_EQ(image.fills, outline);

    image.fills.clear();
    image.DrawRect(Rect(2, 3, 0, 0), Color(), 0);
    // With zero height the columns come out at height -1, and the base class passes them on; a
    // FillRect override must treat them as empty.
    const std::vector<Rect> degenerate = {{2, 3, 1, 1}, {2, 3, 1, 1}, {2, 4, 1, -1}, {2, 4, 1, -1}};
    EXPECT_EQ(image.fills, degenerate);

    image.fills.clear();
    // A span lists row, start column and width, so {4, 1, 3} becomes the rectangle (1, 4, 3, 1).
    const Kite::ScanSpan spans[] = {{4, 1, 3}, {5, 0, 1}};
    image.FillScanLines(spans, 2, Color(), 0);
    const std::vector<Rect> rows = {{1, 4, 3, 1}, {0, 5, 1, 1}};
    EXPECT_EQ(image.fills, rows);
}

TEST(Image, GetPixelClampsOnlyWhereThePixelsAre)
{
    auto parent = std::make_shared<CoordinateImage>(10, 10);
    EXPECT_EQ(parent->GetPixel(-5, 1000), Color(0, 9, 0, 0));
    EXPECT_EQ(parent->GetPixel(4, 5), Color(4, 5, 0, 0));

    // A view adds its origin; a point outside the view but inside the parent is read, not clamped to the view.
    auto view = std::make_shared<Image>();
    view->SetParentRect(parent, Rect(3, 4, 2, 2));
    EXPECT_EQ(view->GetWidth(), 2);
    EXPECT_EQ(view->GetPixel(5, 1), Color(8, 5, 0, 0));
    Image view_of_view;
    view_of_view.SetParentRect(view, Rect(1, 1, 1, 1));
    EXPECT_EQ(view_of_view.GetPixel(0, 0), Color(4, 5, 0, 0));
    // The origins add up to (104, -95) before the 10 by 10 root clamps to (9, 0).
    EXPECT_EQ(view_of_view.GetPixel(100, -100), Color(9, 0, 0, 0)); // the root clamps
}

TEST(Image, LocksResolveViewsToTheRoot)
{
    auto root = std::make_shared<CallRecordingImage>(8, 8, true);
    auto view = std::make_shared<Image>();
    view->SetParentRect(root, Rect(2, 3, 4, 4));
    Image inner;
    inner.SetParentRect(view, Rect(1, 1, 2, 2));
    {
        // The origins (1,1) and (2,3) move (0,1) to (3,5) in the root, element 5 * 8 + 3 = 43. The
        // enclosing braces end the lock before the unlock count is checked.
        Image::Lock lock(&inner, Rect(0, 1, 1, 1), Image::Lock::Read);
        EXPECT_EQ(lock.image, &inner);
        ASSERT_NE(lock.bits, nullptr);
        EXPECT_EQ(*lock.bits, 0xFF000000u | (5u * 8u + 3u));
    }
    EXPECT_EQ(root->locks, std::vector<Rect>{Rect(3, 5, 1, 1)});
    EXPECT_EQ(root->unlocks, 1);
    EXPECT_EQ(inner.GetPixel(0, 0), Color(static_cast<int>(0xFF000000u | (4u * 8u + 3u))));
}

TEST(Image, UnfilledLockReadsTransparentBlackAndNeverUnlocks)
{
    CallRecordingImage image(4, 4, false);
    {
        Image::Lock lock(&image, Rect(1, 1, 2, 2), Image::Lock::Write);
        EXPECT_EQ(lock.bits, nullptr);
        EXPECT_EQ(lock.rect, Rect());
    }
    EXPECT_EQ(image.do_get_pixel(1, 1), Color(0, 0, 0, 0));
    EXPECT_EQ(image.unlocks, 0);
}

TEST(Image, CopiesAndLinkedParents)
{
    const Kite::LinkedTextureReleaser installed = Kite::GetLinkedTextureReleaser();
    Kite::SetLinkedTextureReleaser(&record_release);
    g_released.clear();
    auto parent = std::make_shared<CoordinateImage>(64, 64);
    {
        // Held by pointer so that the test decides when the view is destroyed, and with it when
        // the linked parent is released.
        auto view = std::make_unique<Image>();
        view->SetParentRect(parent, Rect(8, 8, 16, 16));
        view->mLinkedParent = true;
        view->mPath = "images/sheet.png";
        view->mRows = 2;
        view->mAnimation = std::make_unique<Kite::ImageAnimation>();
        view->mAnimation->frame_map = {0, 1, 1};

        {
            Image copy(*view);
            EXPECT_EQ(copy.GetParent(), parent);
            EXPECT_EQ(copy.GetWidth(), 16);
            EXPECT_EQ(copy.GetParentRect(), Rect());
            // Only the original keeps the link; if the copy had it too, the parent would be
            // released twice.
            EXPECT_FALSE(copy.mLinkedParent);
            EXPECT_EQ(copy.mPath, "images/sheet.png");
            EXPECT_EQ(copy.mRows, 2);
            ASSERT_NE(copy.mAnimation, nullptr);
            EXPECT_NE(copy.mAnimation.get(), view->mAnimation.get());
            EXPECT_EQ(copy.mAnimation->frame_map, view->mAnimation->frame_map);
        }
        EXPECT_TRUE(g_released.empty()); // the copy does not release the parent
        view.reset();
        ASSERT_EQ(g_released.size(), 1u);
        EXPECT_EQ(g_released[0], parent);
    }
    g_released.clear();
    Kite::SetLinkedTextureReleaser(installed);
}

TEST(Image, MemorySizeAndDefaults)
{
    Image image;
    EXPECT_TRUE(image.IsReady());
    EXPECT_EQ(image.GetRenderTarget(), nullptr);
    EXPECT_FALSE(image.FillPolygon3D(nullptr, 0, Rect(), Color(), 0, 0, 0, 0));
    EXPECT_EQ(image.mRows, 1);
    EXPECT_EQ(image.mColumns, 1);
    image.mWidth = 3;
    image.mHeight = 2;
    image.mPath = "abc";
    // The path adds 4 bytes and the pixels 3 * 2 * 4 = 24.
    EXPECT_EQ(image.GetMemorySize(), static_cast<int>(sizeof(Image)) + 4 + 24);
    image.mWidth = 40000; // 6.4 GB of pixels: held at the largest size rather than wrapped
    image.mHeight = 40000;
    EXPECT_EQ(image.GetMemorySize(), 0x7FFFFFFF);
    image.SetParentRect(std::make_shared<Image>(), Rect(0, 0, 3, 2));
    // An image with a parent counts only its own object, not the pixels it shows.
    EXPECT_EQ(image.GetMemorySize(), static_cast<int>(sizeof(Image)));
}
