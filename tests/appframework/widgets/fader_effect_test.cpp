#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/black_widgets_fader_effect.h"
#include "appframework/widgets/widget_manager.h"

namespace {

using Kite::Color;

// Fills its whole rectangle with one colour, reaching past it (the clip decides what stays).
class FaderPaint : public Kite::Widget {
public:
    FaderPaint(int x, int y, int w, int h, Color c) : color_(c)
    {
        mX = x;
        mY = y;
        mWidth = w;
        mHeight = h;
    }
    void Draw(Kite::Graphics* g) override
    {
        g->SetColor(color_);
        g->FillRect(-2, 0, mWidth + 4, mHeight);
    }

private:
    Color color_;
};

std::uint32_t fader_pixel(Kite::MemoryImage& image, int x, int y) { return image.GetBits()[y * image.GetWidth() + x]; }
int red(std::uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }

struct FaderFixture {
    Kite::KiteAppBase app;
    Kite::WidgetManager& wm = *app.mWidgetManager;
    Kite::MemoryImage screen;
    std::shared_ptr<Kite::BlackWidgetsFaderEffect> effect = std::make_shared<Kite::BlackWidgetsFaderEffect>();
    FaderPaint box{0, 0, 20, 10, Color(255, 255, 255)};
    Kite::Widget holder;
    FaderPaint nested{4, 2, 6, 4, Color(0, 0, 255)};
    FaderPaint top{30, 10, 5, 5, Color(0, 255, 0)};

    FaderFixture()
    {
        Kite::SetDefaultFaderHostSize(40, 20);
        screen.Create(40, 20);
        wm.mImage = &screen;
        wm.SetScreenMapping(Kite::Rect(0, 0, 40, 20), Kite::Rect(0, 0, 40, 20));
        holder.mX = 20;
        holder.mY = 10;
        holder.mWidth = 10;
        holder.mHeight = 10;
        holder.mClip = false;
        nested.mClip = false;
        wm.AddWidget(&box);
        wm.AddWidget(&holder);
        holder.AddWidget(&nested);
        wm.AddWidget(&top);
        wm.SetFaderEffect(&top, effect);
    }
    ~FaderFixture()
    {
        wm.RemoveAllWidgets(false, true);
        Kite::SetDefaultFaderHostSize(800, 600);
    }
};

TEST(BlackWidgetsFaderEffect, WidgetsUnderTheTargetShowDarkenedInThePicture)
{
    FaderFixture f;
    f.wm.DrawScreen();
    // The white box went through the picture (clipped to itself) and was darkened to about half.
    const int under = red(fader_pixel(f.screen, 5, 5));
    EXPECT_GT(under, 110);
    EXPECT_LT(under, 145);
    EXPECT_EQ(fader_pixel(f.screen, 5, 5) >> 24, 0xFFu);
    // The nested widget landed at its absolute position (24, 12); it does not clip, so its overreach shows.
    EXPECT_GT(fader_pixel(f.screen, 25, 13) & 0xFF, 100u);
    EXPECT_EQ(red(fader_pixel(f.screen, 25, 13)), 0);
    EXPECT_GT(fader_pixel(f.screen, 22, 13) & 0xFF, 100u);
    // The box clips: nothing of its overreach at x = 20..21.
    EXPECT_EQ(red(fader_pixel(f.screen, 21, 5)), 0);
    // The target draws normally on top, undarkened.
    EXPECT_EQ(fader_pixel(f.screen, 32, 12), 0xFF00FF00u);
    EXPECT_FALSE(f.effect->IsActive());
    EXPECT_EQ(f.effect->mPicture, nullptr);
}

// A renderer's picture that software drawing cannot fill (nor read back).
class DevicePicture : public Kite::MemoryImage {
public:
    void FillRect(const Kite::Rect&, const Kite::Color&, int) override {}
};
class DevicePictures : public Kite::WidgetsFaderHost {
public:
    int GetAppWidth() override { return 40; }
    int GetAppHeight() override { return 20; }
    std::shared_ptr<Kite::Image> CreateRenderTargetImage(int width, int height) override
    {
        auto image = std::make_shared<DevicePicture>();
        image->Create(width, height);
        return image;
    }
};

// A frame drawn into a plain memory image (a screenshot) veils the widgets under the target with a picture made in
// memory, even while the renderer's host makes the pictures of the frames it draws.
TEST(BlackWidgetsFaderEffect, AFrameDrawnInMemoryShowsTheWidgetsUnderTheVeil)
{
    FaderFixture f;
    DevicePictures host;
    Kite::SetWidgetsFaderHost(&host);
    Kite::MemoryImage shot;
    shot.Create(40, 20);
    Kite::Graphics g(&shot);
    f.wm.DrawWidgetsTo(&g);
    Kite::SetWidgetsFaderHost(nullptr);
    const int under = red(fader_pixel(shot, 5, 5));
    EXPECT_GT(under, 110);
    EXPECT_LT(under, 145);
    EXPECT_EQ(fader_pixel(shot, 32, 12), 0xFF00FF00u);
}

TEST(BlackWidgetsFaderEffect, ComposeResetsTheTranslationAndClip)
{
    FaderFixture f;
    f.effect->BeginFrame();
    f.effect->DrawWidget(&f.box);
    Kite::Graphics g(&f.screen);
    g.Translate(15, 5);
    g.ClipRect(0, 0, 3, 3);
    f.effect->Compose(&g);
    EXPECT_GT(red(fader_pixel(f.screen, 1, 1)), 110); // the picture at the window's origin, outside the old clip
    EXPECT_EQ(g.GetTransX(), 0);
    EXPECT_EQ(fader_pixel(f.screen, 39, 19) >> 24, 128u); // the veil covers the application's size
}

TEST(BlackWidgetsFaderEffect, AnInvisibleTargetComposesNothing)
{
    FaderFixture f;
    f.top.SetVisible(false);
    f.wm.DrawScreen();
    EXPECT_EQ(fader_pixel(f.screen, 5, 5), 0xFFFFFFFFu); // drawn normally
    EXPECT_TRUE(f.effect->IsActive());                   // until the next frame begins
    EXPECT_EQ(f.effect->mPicture, nullptr);
}

} // namespace
