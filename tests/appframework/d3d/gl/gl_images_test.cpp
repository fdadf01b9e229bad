// A frame drawn through the device matches the same frame drawn in software; render-target images accumulate
// alpha as the maximum and composite with source blend ONE; sprites from one atlas batch into one GL draw.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>

#include "appframework/fonts/font_data.h"
#include "appframework/fonts/image_font.h"
#include "tests/appframework/d3d/gl/gl_images_fixture.h"

namespace gl_images_test {
namespace {

using Kite::Color;
using Kite::Rect;

// Takes alpha first, unlike Color, which takes it last. Values must lie in 0 to 255, since nothing
// is masked: a larger one would spill into the next channel. The casts come before the shifts
// because 255 << 24 does not fit a signed int. Example: argb(255, 155, 0, 100) is 0xFF9B0064.
std::uint32_t argb(int a, int r, int g, int b)
{
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

// Where the two paths may differ more, or not be compared at all.
struct Regions {
    std::vector<Rect> loose;    // at most 2 apart, not counted in the 0.5%
    std::vector<Rect> excluded; // not compared
    Rect rotated;               // compared against the software one row lower
};

// The right and lower edges are outside, so Rect(420, 20, 1, 1) holds exactly one pixel. An empty
// list holds none.
bool inside(const std::vector<Rect>& rects, int x, int y)
{
    for (const Rect& r : rects)
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
            return true;
    return false;
}

// One fixed picture that can be drawn on any Graphics, so the device and the software path get the
// same calls. The constructor makes the images; draw() paints them and notes in the Regions where
// the comparison must be looser. It appends to those lists, so each Regions should see one draw(),
// and it must outlive the scene, which keeps a reference.
class Scene {
public:
    explicit Scene(GlImages& fixture, Regions& regions) : regions_(regions)
    {
        // The masks wrap values past 255: at y 86 the green is 258 & 0xFF = 2.
        background = fixture.image(
            200, 150, [](int x, int y) { return argb(255, x, (y * 3) & 0xFF, (x + y) & 0xFF); }, true);
        // Alpha climbs from 3 in the first column to 63 * 4 + 3 = 255 in the last, so blending is
        // compared over nearly the whole range.
        ramp = fixture.image(64, 64, [](int x, int y) { return argb(x * 4 + 3, 255, 128 + y, 0); });
        partial = fixture.image(40, 40, [](int x, int y) { return argb((x * 6) & 0xFF, 90, 60 + y, 200); });
        // Squares of 8 pixels alternate between opaque and alpha 200.
        checker = fixture.image(64, 64, [](int x, int y) {
            return ((x / 8 + y / 8) & 1) ? argb(255, 250, 250, 250) : argb(200, 20, 40, 220);
        });
        tinted = fixture.image(64, 64, [](int x, int y) { return argb(255, 255 - x, 128 + y, x * 3); });
        small = fixture.image(16, 16, [](int x, int y) { return argb(255, x * 16, y * 16, 128); });
        rotating = fixture.image(32, 24, [](int x, int y) { return argb(255, x * 8, 255 - y * 10, 64); });
        view = std::make_shared<Kite::Image>();
        // The fixture already owns the checker, so this shared pointer has a deleter that does
        // nothing; a normal one would delete the image twice.
        checker_owner = std::shared_ptr<Kite::MemoryImage>(checker, [](Kite::MemoryImage*) {});
        view->SetParentRect(checker_owner, Rect(16, 8, 32, 40));

        // Three glyphs, 8 x 12 each: a box, a bar, a diagonal, with soft edges.
        glyphs = new Kite::MemoryImage(fixture.app.get());
        glyphs->Create(24, 12);
        std::uint32_t* bits = glyphs->GetBits();
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 24; ++x) {
                const int gx = x % 8;
                const int glyph = x / 8;
                int a = 0;
                // The box fills columns 1 and 6 and rows 1 and 10. The bar is solid in columns 3
                // and 4 with half alpha on either side. The diagonal follows y * 8 / 12 and is up
                // to three pixels wide: row 6 gives 4, so columns 3 to 5 are set.
                if (glyph == 0)
                    a = (gx == 1 || gx == 6 || y == 1 || y == 10) ? 255 : 0;
                else if (glyph == 1)
                    a = (gx >= 3 && gx <= 4) ? 255 : (gx == 2 || gx == 5) ? 128 : 0;
                else
                    a = std::abs(gx - y * 8 / 12) <= 1 ? 255 : 0;
                // The glyphs are white and differ only in alpha, so the colour of the text comes
                // from the Graphics.
                bits[y * 24 + x] = argb(a, 255, 255, 255);
            }
        glyphs->BitsChanged();
        // The font takes over the glyph image, which is why it is not kept in the fixture's list.
        font = std::make_shared<Kite::ImageFont>(glyphs);
        Kite::FontLayer& layer = font->mFontData->mFontLayerList.front();
        const wchar_t chars[3] = {L'A', L'B', L'C'};
        for (int i = 0; i < 3; ++i) {
            Kite::CharData* c = layer.GetOrCreateCharData(chars[i]);
            // Cell i starts at x = 8 * i, so C takes columns 16 to 23. The width of 9 is one more
            // than the cell.
            c->mImageRect = Rect(i * 8, 0, 8, 12);
            c->mWidth = 9;
        }
    }

    // Each group puts back the mode it changed, so colouring, draw mode and fast stretch do not
    // leak into the next. The pieces stand apart, which lets a region be loosened without covering
    // a neighbour.
    void draw(Kite::Graphics& g)
    {
        // An opaque fill of the whole area comes first, so nothing that was on the surface before
        // can show through.
        g.SetColor(Color(40, 60, 80, 255));
        g.FillRect(0, 0, 800, 600);
        g.DrawImage(background, 10, 10);

        g.SetColor(Color(200, 40, 40, 255));
        g.FillRect(230, 10, 60, 40);
        // Half transparent and overlapping the red box in x 260 to 289, y 30 to 49, so it blends
        // over two different colours.
        g.SetColor(Color(40, 200, 90, 128));
        g.FillRect(260, 30, 60, 40);
        g.SetColor(Color(250, 250, 0, 255));
        g.DrawRect(340, 10, 50, 30);

        g.SetColor(Color(255, 255, 255, 255));
        g.DrawLine(420, 20, 520, 20);
        g.DrawLine(540, 10, 540, 90);
        // Just the two end pixels of each line are left out; everything between them is compared.
        regions_.excluded.push_back(Rect(420, 20, 1, 1));
        regions_.excluded.push_back(Rect(520, 20, 1, 1));
        regions_.excluded.push_back(Rect(540, 10, 1, 1));
        regions_.excluded.push_back(Rect(540, 90, 1, 1));

        g.DrawImage(ramp, 10, 200);
        g.SetColorizeImages(true);
        // Tints whose two software floors stay within 2 of the exact product.
        g.SetColor(Color(100, 160, 255, 255));
        g.DrawImage(tinted, 90, 200);
        regions_.loose.push_back(Rect(90, 200, 64, 64));
        g.SetColorizeImages(false);
        g.DrawImageMirror(ramp, 170, 200, Rect(0, 0, 64, 64), true);
        g.DrawImage(view.get(), 250, 200);

        g.SetDrawMode(1);
        g.DrawImage(partial, 300, 200);
        g.SetDrawMode(0);

        // The factors are whole, 2 and 3, so with point sampling a source pixel becomes a block of
        // 2 x 2 or 3 x 3.
        g.SetFastStretch(true);
        g.DrawImage(small, 360, 200, 32, 32);
        g.DrawImage(small, 400, 200, 48, 48);
        g.SetFastStretch(false);

        g.DrawImageRotated(rotating, 500, 200, std::numbers::pi / 2, 16, 12);
        // A quarter turn about (516, 212): the 32 x 24 picture covers 24 x 32 pixels.
        regions_.rotated = Rect(504, 196, 24, 32);

        g.SetFont(font);
        g.SetColor(Color(255, 255, 255, 255));
        g.DrawString(L"ABCCBA", 10, 360);
        g.SetColor(Color(255, 180, 60, 255));
        g.DrawString(L"CABBAC", 10, 400);
        // Covers the tinted string at y 400 but not the white one at 360, which is held to the
        // strict limit.
        regions_.loose.push_back(Rect(0, 380, 100, 40));
        g.SetFont(nullptr);
    }

    Kite::MemoryImage* background = nullptr;
    Kite::MemoryImage* ramp = nullptr;
    Kite::MemoryImage* partial = nullptr;
    Kite::MemoryImage* checker = nullptr;
    Kite::MemoryImage* tinted = nullptr;
    Kite::MemoryImage* small = nullptr;
    Kite::MemoryImage* rotating = nullptr;
    Kite::MemoryImage* glyphs = nullptr; // owned by the font
    std::shared_ptr<Kite::MemoryImage> checker_owner;
    std::shared_ptr<Kite::Image> view;
    std::shared_ptr<Kite::ImageFont> font;

private:
    Regions& regions_;
};

// Draws the scene once on the device and once into a memory image, then compares red, green and
// blue pixel by pixel. No channel may be more than 2 apart, and outside the loose regions at most
// 0.5% of the pixels may be more than 1 apart.
TEST_F(GlImages, AFrameThroughTheDeviceMatchesTheSameFrameInSoftware)
{
    Regions regions;
    Scene scene(*this, regions);
    {
        Kite::Graphics g(d3d->GetScreenImage());
        scene.draw(g);
    }
    // Read before Present, after which the back buffer need not hold this frame any more.
    const Pixels ours = read_back_buffer();
    d3d->Present();
    ASSERT_EQ(ours.width, 800);
    ASSERT_EQ(ours.height, 600);

    // The second scene notes its regions in a separate object, so the lists used below hold each
    // region once.
    Regions unused;
    Scene again(*this, unused);
    Kite::MemoryImage soft(app.get());
    soft.Create(800, 600);
    {
        Kite::Graphics g(&soft);
        again.draw(g);
    }
    const std::uint32_t* sw = soft.GetBits();

    const Rect& rot = regions.rotated;
    // The software rotation leaves out its last column and row: the border of the rotated box is not compared.
    const Rect rot_inner(rot.x + 1, rot.y + 1, rot.width - 2, rot.height - 2);
    std::vector<Rect> loose = regions.loose;
    // The rotated box joins the loose regions: up to 2 apart is accepted there without counting
    // towards the 0.5%.
    loose.push_back(rot);
    std::vector<Rect> excluded = regions.excluded;
    long compared = 0;
    long beyond_one = 0;
    int worst = 0;
    std::ostringstream first;
    int reported = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            if (inside(excluded, x, y))
                continue;
            const bool in_rot = inside({rot}, x, y);
            if (in_rot && !inside({rot_inner}, x, y))
                continue;
            // Inside the box, row y of the device frame is matched with row y + 1 of the software
            // frame.
            const int sy = in_rot ? y + 1 : y;
            const std::uint32_t a = ours.at(x, y);
            const std::uint32_t b = sw[sy * 800 + x];
            int d = 0;
            // Alpha, at shift 24, is not compared.
            for (int shift : {0, 8, 16})
                d = std::max(d, std::abs(channel(a, shift) - channel(b, shift)));
            ++compared;
            worst = std::max(worst, d);
            if (d > 1 && !inside(loose, x, y))
                ++beyond_one;
            // Reports at most ten pixels, so a badly wrong frame does not flood the output.
            if (d > 2 && reported < 10) {
                first << "(" << x << ", " << y << ") ours " << std::hex << (a & 0xFFFFFF) << " software "
                      << (b & 0xFFFFFF) << std::dec << "\n";
                ++reported;
            }
        }
    EXPECT_LE(worst, 2) << first.str();
    // Whole-number form of the 0.5% limit. Of 480000 pixels, 4 line ends and 768 - 660 = 108
    // border pixels are skipped, so 479888 are compared and 2399 may be beyond 1.
    EXPECT_LE(beyond_one * 200, compared) << beyond_one << " of " << compared << " pixels differ by more than 1";
    scene.font.reset();
    again.font.reset();
}

// Follows alpha through a render target: overlapping fills inside it, its blit onto the screen, a
// second pass that starts empty, and single pixels read from a tiny target.
TEST_F(GlImages, ARenderTargetKeepsTheLargerAlphaAndCompositesWithSourceBlendOne)
{
    auto rt = std::make_unique<Kite::RTImage>(app.get(), d3d);
    rt->Create(64, 64);
    {
        Kite::Graphics g(rt.get());
        g.SetColor(Color(255, 0, 0, 255));
        g.FillRect(0, 0, 32, 64);
        g.SetColor(Color(0, 0, 255, 100));
        g.FillRect(16, 0, 48, 64);
    }
    const std::uint32_t* bits = rt->GetBits();
    // Blue at alpha 100 over opaque red leaves 255 - 100 = 155 of the red and adds 100 blue, while
    // alpha stays at the larger 255. Over the empty part it gives blue 100 with alpha 100, so the
    // colour is already multiplied by its alpha.
    const struct {
        int x0, x1;
        std::uint32_t want;
    } bands[] = {{0, 16, argb(255, 255, 0, 0)}, {16, 32, argb(255, 155, 0, 100)}, {32, 64, argb(100, 0, 0, 100)}};
    for (const auto& band : bands)
        for (int y : {0, 31, 63})
            for (int x = band.x0; x < band.x1; ++x)
                for (int shift : {0, 8, 16, 24})
                    ASSERT_LE(std::abs(channel(bits[y * 64 + x], shift) - channel(band.want, shift)), 1)
                        << x << ", " << y << ": " << std::hex << bits[y * 64 + x];

    // Onto a white screen, source blend ONE: the blue-only part keeps what its alpha leaves of the white.
    {
        Kite::Graphics g(d3d->GetScreenImage());
        g.SetColor(Color::White);
        g.FillRect(0, 0, 800, 600);
        g.DrawImage(rt.get(), 100, 100);
    }
    const Pixels screen = read_back_buffer();
    d3d->Present();
    ASSERT_EQ(screen.width, 800);
    // Target pixel (40, 10), in the blue-only band. White keeps 155 in each channel and the target
    // adds its 100 blue unscaled: 155, 155, 255. Multiplying by alpha again would give a blue of
    // only about 194.
    const std::uint32_t blue_only = screen.at(100 + 40, 100 + 10);
    EXPECT_NEAR(channel(blue_only, 16), 155, 1);
    EXPECT_NEAR(channel(blue_only, 8), 155, 1);
    EXPECT_NEAR(channel(blue_only, 0), 255, 1);
    EXPECT_NEAR(channel(screen.at(105, 110), 16), 255, 1); // opaque red stays red
    EXPECT_NEAR(channel(screen.at(105, 110), 8), 0, 1);

    // A second pass starts from transparent black: only what it draws shows.
    {
        Kite::Graphics g(rt.get());
        g.SetColor(Color(0, 255, 0, 255));
        g.FillRect(0, 0, 8, 8);
    }
    // Fetched again after the new drawing. Pixel (20, 3) was purple after the first pass and must
    // now be 0.
    bits = rt->GetBits();
    EXPECT_EQ(bits[3 * 64 + 3], argb(255, 0, 255, 0));
    EXPECT_EQ(bits[3 * 64 + 20], 0u);
    EXPECT_EQ(bits[40 * 64 + 40], 0u);

    // The animations' hit test: a 2 x 2 target read back one pixel at a time.
    Kite::RTImage hit(app.get(), d3d);
    hit.Create(2, 2);
    {
        Kite::Graphics g(&hit);
        g.SetColor(Color(10, 20, 30, 255));
        // Fills just the right column, so (1, 1) has the colour and (0, 0) stays transparent.
        g.FillRect(1, 0, 1, 2);
    }
    EXPECT_EQ(hit.GetPixel(1, 1), Color(10, 20, 30, 255));
    EXPECT_EQ(hit.GetPixel(0, 0), Color(0, 0, 0, 0));
    // rt and hit end with this body, before TearDown runs, so an open frame is presented while
    // they still exist.
    if (d3d->mFrameBegun)
        d3d->Present();
}

// A hundred sprites that share one texture have to reach GL as a single draw, with one more for
// the image before them and one for the image after.
TEST_F(GlImages, SpritesFromOneAtlasBetweenTwoImagesTakeThreeDraws)
{
    Kite::MemoryImage* first = image(32, 32, [](int, int) { return argb(255, 10, 10, 10); });
    Kite::MemoryImage* atlas = image(256, 256, [](int x, int y) { return argb(200, x, y, 40); });
    Kite::MemoryImage* last = image(32, 32, [](int, int) { return argb(255, 90, 90, 90); });
    {
        Kite::Graphics g(d3d->GetScreenImage());
        // Textures are made before counting.
        g.DrawImage(first, 0, 0);
        // One cell is enough to get the atlas's texture made.
        g.DrawImage(atlas, 0, 0, Rect(0, 0, 32, 32));
        g.DrawImage(last, 0, 0);
        d3d->Present();
        // Reset after Present, so the draws of the warm-up frame are not counted.
        gt::reset_counters();
        g.DrawImage(first, 0, 0);
        // i % 8 and i / 8 % 8 walk the 64 cells of the atlas, starting over at i = 64. Source and
        // position change from sprite to sprite, but the texture does not.
        for (int i = 0; i < 100; ++i)
            g.DrawImage(atlas, (i * 37) % 760, (i * 53) % 560, Rect((i % 8) * 32, (i / 8 % 8) * 32, 32, 32));
        g.DrawImage(last, 700, 500);
    }
    // Ends the frame before the counter is read, so that draws still held back in a batch are
    // included.
    d3d->Present();
    EXPECT_EQ(gt::draw_calls(), 3);
}

// The size is set in the constructor because SetUp reads it when it makes the window.
class GlLetterbox : public GlImages {
public:
    GlLetterbox()
    {
        client_width = 1600;
        client_height = 600;
    }
};

// An 800 x 600 screen fits a 1600 x 600 window at scale 1, leaving (1600 - 800) / 2 = 400 columns
// on each side, so it covers x 400 to 1199.
TEST_F(GlLetterbox, AScreenOfAnotherSizeIsStretchedIntoItsRectangleOfTheBackBuffer)
{
    Kite::D3dScreenImage* screen = d3d->GetScreenImage();
    ASSERT_EQ(screen->GetDestRect().left, 400);
    ASSERT_EQ(screen->GetDestRect().right, 1200);
    {
        Kite::Graphics g(screen);
        g.SetColor(Color(0, 0, 255, 255));
        g.FillRect(0, 0, 800, 600);
        g.SetColor(Color(255, 0, 0, 255));
        g.FillRect(0, 0, 400, 600);
    }
    // Here the screen is drawn into a target of its own, which is then copied into the back
    // buffer.
    ASSERT_NE(screen->GetRenderTarget(), nullptr);
    // What Present does first, read back before the buffers swap.
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
    // The back buffer was just cleared to green, a colour the scene does not use, so any pixel the
    // copy misses can be recognised.
    screen->copy_to_back_buffer();
    const Pixels back = read_back_buffer();
    d3d->Present();
    ASSERT_EQ(back.width, 1600);
    // Column 399 is the last one before the rectangle. The two samples inside, 401 and 1198, stand
    // one column in from its edges and show the red left half and the blue right half.
    EXPECT_EQ(back.at(399, 300) & 0xFFFFFF, 0x00FF00u); // outside: untouched by the copy
    EXPECT_EQ(back.at(401, 300) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(back.at(1198, 300) & 0xFFFFFF, 0x0000FFu);
    // The right edge is exclusive, so 1200 is already outside.
    EXPECT_EQ(back.at(1200, 300) & 0xFFFFFF, 0x00FF00u);
}

} // namespace
} // namespace gl_images_test
