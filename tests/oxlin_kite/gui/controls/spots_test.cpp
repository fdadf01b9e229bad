/*
 * Checks the geometry, timing and drawing of the spots, the small rectangular items that show an
 * animation, an image or a line of text. Timing tests pass seconds to update() and read back
 * milliseconds and frame indexes, so no clock is involved. Drawing tests paint onto a transparent
 * canvas and compare single pixels inside and just outside the expected area; an untouched pixel
 * stays 0. Animations get their frame layout from skin tables keyed by image path, so the layout
 * is registered before the image reaches a spot, and the tables are reset around each test.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "oxlin/core/exception.h"
#include "oxlin_kite/gui/controls/animation_spot.h"
#include "oxlin_kite/gui/controls/image_spot.h"
#include "oxlin_kite/gui/controls/string_spot.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/oxlin_kite/gui/controls/pixel_support.h"

namespace {

using controls_test::BoxFont;
using controls_test::Canvas;
using controls_test::make_image;
using controls_test::same_pixel;
using AnimationFrame = oxlin::kite::FrameRecord;
using oxlin::kite::AnimationSpot;
using oxlin::kite::BasicSpot;
using oxlin::kite::ImageSpot;
using oxlin::kite::StringSpot;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

const std::uint32_t red = 0xFFFF0000u;

// Distinct opaque pixels: red from x, green from y.
std::uint32_t pattern(int x, int y) { return 0xFF000000u | std::uint32_t(x * 40) << 16 | std::uint32_t(y * 40) << 8; }

// Supplies animated images and resets the shared skin tables on both sides of each test, so
// registered layouts do not leak into others.
class Spots : public ::testing::Test {
protected:
    void SetUp() override { oxlin::kite::testing::reset_skins(); }
    void TearDown() override { oxlin::kite::testing::reset_skins(); }

    // An image whose frame layout the skin knows: `count` frames of `frame` each on the canvas.
    std::shared_ptr<Kite::MemoryImage> animated(int count, Dimensions2<int> canvas, AnimationFrame frame,
                                                std::shared_ptr<Kite::MemoryImage> image = nullptr)
    {
        if (!image)
            image = make_image(4, 2, pattern);
        // All frames share one record. Timing tests need only their number, and drawing looks the
        // same whichever frame is selected.
        auto data = std::make_shared<oxlin::kite::AnimationOptimizedData>();
        for (int i = 0; i < count; ++i)
            data->add_frame(frame);
        data->set_frame_size(canvas.width, canvas.height);
        // The path is the key to the frame data, so every image gets its own number. With a
        // repeated path, two images of one test would share one entry.
        image->mPath = "anims/test" + std::to_string(++images_made_) + ".png";
        oxlin::kite::testing_tables(oxlin::kite::get_skin()).set_animation_data(image->mPath, data);
        return image;
    }

    int images_made_ = 0;
};

// Counts the notifications that the base class sends through its virtual hooks.
struct CountingSpot : BasicSpot {
    int moved = 0;
    int resized = 0;
    void on_moved() override { ++moved; }
    void on_resized() override { ++resized; }
};

TEST_F(Spots, BasicSpotRectangle)
{
    CountingSpot spot;
    // Setting a position notifies here even at (0, 0), while setting the size 0 x 0 on a new spot
    // does not, as nothing changes.
    spot.set_position(Point2<int>(0, 0));
    EXPECT_EQ(spot.moved, 1);
    spot.set_dimensions(Dimensions2<int>(0, 0));
    EXPECT_EQ(spot.resized, 0);
    spot.set_dimensions(Dimensions2<int>(5, 6));
    spot.set_position(Point2<int>(10, 20));
    EXPECT_EQ(spot.rect().right, 15);
    EXPECT_EQ(spot.rect().bottom, 26);

    // set_rect compares before it notifies: the same rectangle causes no call, and moving only the
    // right edge from 15 to 30 causes a resize but no move.
    BasicSpot::Rect r = spot.rect();
    spot.set_rect(r);
    EXPECT_EQ(spot.moved, 2);
    r.right = 30;
    spot.set_rect(r);
    EXPECT_EQ(spot.moved, 2);
    EXPECT_EQ(spot.resized, 2);
}

TEST_F(Spots, AnimationTiming)
{
    AnimationSpot spot;
    // The spot takes its size from the animation canvas, here 4 x 2.
    spot.set_animation(animated(10, Dimensions2<int>(4, 2), AnimationFrame{0, 0, 0, 0, 4, 2}));
    EXPECT_EQ(spot.dimensions(), Dimensions2<int>(4, 2));
    spot.set_play_time(1.0f);
    EXPECT_EQ(spot.frame_time_ms(), 100);
    spot.play();
    spot.hide(); // a hidden spot still advances
    // 50 ms is still within frame 0, so update() returns false. At 999 ms the index has changed to
    // 9 and it returns true.
    EXPECT_FALSE(spot.update(0.05f));
    EXPECT_TRUE(spot.update(0.949f));
    EXPECT_EQ(spot.time_ms(), 999);
    EXPECT_EQ(spot.frame_index(), 9);
    // 1000 / 100 would be index 10, one past the end, so the index is held at 9. Reaching the end
    // exactly does not finish the run; only the next millisecond does.
    spot.update(0.001f);
    EXPECT_EQ(spot.time_ms(), 1000);
    EXPECT_EQ(spot.frame_index(), 9);
    EXPECT_TRUE(spot.is_playing());
    EXPECT_TRUE(spot.update(0.001f));
    EXPECT_FALSE(spot.is_playing());
    EXPECT_TRUE(spot.is_stopped());
    EXPECT_EQ(spot.time_ms(), 0);
    EXPECT_EQ(spot.frame_index(), 0);

    // Looping drops the overshoot.
    spot.set_loop(true);
    spot.play();
    spot.update(1.0f);
    EXPECT_EQ(spot.frame_index(), 9);
    // 1000 + 50 ms passes the end, and the loop starts at 0, not at 50.
    spot.update(0.05f);
    EXPECT_EQ(spot.time_ms(), 0);
    EXPECT_TRUE(spot.is_playing());

    // Backward: a loop starts again at the end, a single run ends at 0.
    spot.set_direction(1);
    // From 0 one step back gives -10 ms, below the start, so the loop goes to the full 1000 ms.
    spot.update(0.01f);
    EXPECT_EQ(spot.time_ms(), 1000);
    spot.set_loop(false);
    // 5 - 10 = -5 ms: without looping the run ends and the time is set to 0 instead of staying
    // negative.
    spot.set_time(0.005f);
    spot.update(0.01f);
    EXPECT_TRUE(spot.is_stopped());
    EXPECT_EQ(spot.time_ms(), 0);

    // The setter accepts the value; the exception comes from update(). ADD_FAILURE marks the case
    // where it returns normally.
    spot.set_direction(2);
    spot.play();
    try {
        spot.update(0.01f);
        ADD_FAILURE() << "no exception";
    } catch (const oxlin::Exception& e) {
        EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
    }
    // Paused: still playing for drawing, but the time stands.
    spot.set_direction(0);
    spot.play();
    spot.pause();
    // A paused update reports no change and adds nothing, although 0.5 s would otherwise lead to
    // frame 5.
    EXPECT_FALSE(spot.update(0.5f));
    EXPECT_EQ(spot.time_ms(), 0);
}

TEST_F(Spots, PlayTimeWithoutFrames)
{
    AnimationSpot spot;
    auto image = make_image(2, 2, pattern);
    image->mPath = "anims/empty.png";
    // Frame data without frames.
    oxlin::kite::testing_tables(oxlin::kite::get_skin())
        .set_animation_data(image->mPath, std::make_shared<oxlin::kite::AnimationOptimizedData>());
    // With zero frames the play time cannot be divided among them, so the frame time reads 100
    // while the play time is still stored.
    spot.set_animation(image);
    spot.set_play_time(1.0f);
    EXPECT_EQ(spot.play_time_ms(), 1000);
    EXPECT_EQ(spot.frame_time_ms(), 100);
    // Times no int of milliseconds holds are held at the bound; one that is not a number is none.
    const struct {
        float seconds;
        int ms;
    } times[] = {{1e38f, 2000000000},
                 {-std::numeric_limits<float>::infinity(), -2000000000},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    // The bound of 2000000000 lies below the largest 32-bit int, 2147483647, so the value is
    // limited before a conversion that would be undefined for 1e38 or infinity.
    for (const auto& t : times) {
        spot.set_play_time(t.seconds);
        EXPECT_EQ(spot.play_time_ms(), t.ms) << t.seconds;
    }
    // The last case left a play time of 0, so a usable one is set before playing.
    spot.set_play_time(1.0f);
    spot.play();
    spot.update(0.5f); // nothing to select, nothing to divide by
    // -1 stands for no frame selected.
    EXPECT_EQ(spot.frame_index(), -1);
}

TEST_F(Spots, AlphaPositionAndCopy)
{
    AnimationSpot spot;
    // Alpha is clamped to 0..1 and then rounded: 0.5 * 255 = 127.5 becomes 128.
    const struct {
        float in;
        int alpha;
    } alphas[] = {{1.5f, 255}, {-0.2f, 0}, {0.5f, 128}, {1.0f, 255}};
    for (const auto& a : alphas) {
        spot.set_alpha(a.in);
        EXPECT_EQ(spot.color().alpha, a.alpha) << a.in;
    }
    EXPECT_EQ(spot.alpha(), 1.0f);

    // The position is split into a whole part for the rectangle and a fraction: 10.75 is stored as
    // 10 and 0.75, and position_f() adds them again.
    spot.set_position_f(10.75f, 3.5f);
    EXPECT_EQ(spot.rect().left, 10);
    EXPECT_EQ(spot.rect().top, 3);
    EXPECT_FLOAT_EQ(spot.fraction().x, 0.75f);
    EXPECT_FLOAT_EQ(spot.fraction().y, 0.5f);
    EXPECT_FLOAT_EQ(spot.position_f().x, 10.75f);
    // A whole-number position must clear the old fraction, or position_f() would still report
    // 10.75.
    spot.set_position(Point2<int>(10, 3));
    EXPECT_EQ(spot.fraction().x, 0.0f);
    EXPECT_EQ(spot.fraction().y, 0.0f);
    // Points no screen has: held at the bound (infinities too), and one that is not a number moves nothing.
    const float far = AnimationSpot::max_position_f;
    const struct {
        float x, y;
        int left, top;
    } beyond[] = {
        {1e38f, -1e38f, static_cast<int>(far), static_cast<int>(-far)},
        {-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), static_cast<int>(-far),
         static_cast<int>(far)},
        {std::numeric_limits<float>::quiet_NaN(), 7.0f, 10, 3},
        {7.0f, std::numeric_limits<float>::quiet_NaN(), 10, 3},
    };
    for (const auto& b : beyond) {
        // Each case starts from (10, 3), which lets the NaN rows show that one bad coordinate
        // leaves both unchanged, even when the other is a valid 7.
        spot.set_position(Point2<int>(10, 3));
        spot.set_position_f(b.x, b.y);
        EXPECT_EQ(spot.rect().left, b.left) << b.x;
        EXPECT_EQ(spot.rect().top, b.top) << b.y;
    }
    spot.set_position(Point2<int>(10, 3));

    AnimationSpot other;
    other.set_animation(animated(4, Dimensions2<int>(4, 2), AnimationFrame{0, 0, 0, 0, 4, 2}));
    other.set_play_time(0.4f);
    // Colour comes before alpha because set_alpha() replaces the alpha of 255 given here.
    other.set_color(Kite::Color(10, 20, 30, 255));
    other.set_alpha(0.5f);
    other.set_mirrored(true);
    other.set_loop(true);
    other.set_additive(true);
    other.set_hide_when_stopped(false);
    other.set_position_f(1.25f, 2.0f);
    other.set_scale(2.0f);
    other.play();
    // clone() returns a raw pointer that the caller owns. The copy keeps animation, play time,
    // flags for looping, blending and hiding, position and scale, but is not playing.
    std::unique_ptr<AnimationSpot> copy(other.clone());
    EXPECT_EQ(copy->animation(), other.animation());
    EXPECT_EQ(copy->play_time_ms(), 400);
    EXPECT_FALSE(copy->is_playing());
    EXPECT_TRUE(copy->is_looped());
    EXPECT_TRUE(copy->is_additive());
    EXPECT_FALSE(copy->hides_when_stopped());
    // Of the colour only the alpha survives, 0.5 as 128; red, green and blue return to white, and
    // mirroring is off again.
    EXPECT_EQ(copy->color(), Kite::Color(255, 255, 255, 128));
    EXPECT_FALSE(copy->is_mirrored());
    EXPECT_FLOAT_EQ(copy->position_f().x, 1.25f);
    EXPECT_EQ(copy->scale(), 2.0f);
}

TEST_F(Spots, AnimationFrameDrawnAtItsCanvasOffset)
{
    // A 4 x 2 frame at (1, 1) of an 8 x 4 canvas; the spot at (2, 3).
    AnimationSpot spot;
    // The first two numbers are the offset on the canvas, the last two the frame's size. With the
    // spot at (2, 3) the frame therefore covers x 3 to 6 and y 4 to 5.
    spot.set_animation(animated(2, Dimensions2<int>(8, 4), AnimationFrame{1, 1, 0, 0, 4, 2}));
    spot.set_play_time(1.0f);
    spot.set_position(Point2<int>(2, 3));
    {
        Canvas idle(16, 16);
        spot.draw(&idle.g); // never played: nothing
        EXPECT_EQ(idle.at(3, 4), 0u);
    }
    spot.play();
    Canvas plain(16, 16);
    spot.draw(&plain.g);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE(same_pixel(plain.at(3 + x, 4 + y), pattern(x, y))) << x << "," << y;
    // The columns directly left and right of the frame must stay empty.
    EXPECT_EQ(plain.at(2, 4), 0u);
    EXPECT_EQ(plain.at(7, 4), 0u);

    // Mirrored: the offset is taken from the canvas's right edge, 8 - 4 - 1 = 3.
    spot.set_mirrored(true);
    Canvas mirrored(16, 16);
    // The offset of 3 puts the left edge at 2 + 3 = 5, and the columns run backwards, so x = 5
    // shows source column 3.
    spot.draw(&mirrored.g);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE(same_pixel(mirrored.at(5 + x, 4 + y), pattern(3 - x, y))) << x << "," << y;
    EXPECT_EQ(mirrored.at(4, 4), 0u);

    // A finished run is drawn (frame 0) only without hide-when-stopped.
    spot.set_mirrored(false);
    // 2 s exceeds the play time of 1 s, so the run finishes and hiding takes effect, as it is on
    // by default.
    spot.update(2.0f);
    ASSERT_TRUE(spot.is_stopped());
    Canvas hidden(16, 16);
    spot.draw(&hidden.g);
    EXPECT_EQ(hidden.at(3, 4), 0u);
    spot.set_hide_when_stopped(false);
    Canvas shown(16, 16);
    spot.draw(&shown.g);
    EXPECT_TRUE(same_pixel(shown.at(3, 4), pattern(0, 0)));
}

TEST_F(Spots, ImageSpotGoldenPixels)
{
    auto image = make_image(4, 4, pattern);
    ImageSpot spot;
    spot.set_image(image);
    EXPECT_EQ(spot.image_dimensions(), Dimensions2<int>(4, 4));
    EXPECT_EQ(spot.source_rect(), Kite::Rect(0, 0, 4, 4));

    // Cropped by the spot's size.
    spot.set_position(Point2<int>(2, 2));
    // A 3 x 2 spot at (2, 2) shows x 2 to 4 and y 2 to 3, so (5, 2) and (2, 4) are the first
    // pixels cut off.
    spot.set_dimensions(Dimensions2<int>(3, 2));
    Canvas cropped(10, 10);
    spot.draw(&cropped.g);
    EXPECT_TRUE(same_pixel(cropped.at(2, 2), pattern(0, 0)));
    EXPECT_TRUE(same_pixel(cropped.at(4, 3), pattern(2, 1)));
    EXPECT_EQ(cropped.at(5, 2), 0u);
    EXPECT_EQ(cropped.at(2, 4), 0u);

    // Centred in a larger spot, mirrored.
    spot.set_position(Point2<int>(0, 0));
    // Centring gives (8 - 4) / 2 = 2 across and (9 - 4) / 2 = 2.5 down, cut to 2. Mirroring then
    // puts source column 3 at x = 2.
    spot.set_dimensions(Dimensions2<int>(8, 9));
    spot.set_centered(true);
    spot.set_mirrored(true);
    Canvas centred(10, 10);
    spot.draw(&centred.g);
    EXPECT_TRUE(same_pixel(centred.at(2, 2), pattern(3, 0)));
    EXPECT_TRUE(same_pixel(centred.at(5, 5), pattern(0, 3)));
    EXPECT_EQ(centred.at(1, 2), 0u);
    EXPECT_EQ(centred.at(6, 2), 0u);

    // Scaled by 0.5 about the image's centre: a solid image lands in (1, 1, 2, 2).
    ImageSpot scaled;
    scaled.set_image(make_image(4, 4, [](int, int) { return red; }));
    scaled.set_dimensions(Dimensions2<int>(4, 4));
    // The 4-pixel side shrinks to 2, leaving (4 - 2) / 2 = 1 pixel free at each edge. One solid
    // colour keeps resampling from affecting the result.
    scaled.set_scale(0.5f);
    Canvas half(6, 6);
    scaled.draw(&half.g);
    EXPECT_TRUE(same_pixel(half.at(1, 1), red));
    EXPECT_TRUE(same_pixel(half.at(2, 2), red));
    EXPECT_EQ(half.at(0, 0), 0u);
    EXPECT_EQ(half.at(3, 3), 0u);

    // Colourised; the graphics' colour state is put back.
    ImageSpot tinted;
    tinted.set_image(make_image(2, 2, [](int, int) { return 0xFFFFFFFFu; }));
    tinted.set_dimensions(Dimensions2<int>(2, 2));
    tinted.set_color(Kite::Color(255, 128, 0, 255));
    Canvas colour(4, 4);
    // An unusual colour set beforehand makes it visible if draw() leaves its own tint behind.
    colour.g.SetColor(Kite::Color(1, 2, 3, 4));
    tinted.draw(&colour.g);
    const Kite::Color got(static_cast<int>(colour.at(1, 1)));
    EXPECT_NEAR(got.red, 255, 3);
    EXPECT_NEAR(got.green, 128, 3);
    EXPECT_EQ(got.blue, 0);
    EXPECT_EQ(colour.g.GetColor(), Kite::Color(1, 2, 3, 4));
    EXPECT_FALSE(colour.g.GetColorizeImages());
}

TEST_F(Spots, StringSpotDrawsThroughItsPicture)
{
    // The font counts its DrawString calls, which shows how often a spot rebuilds its picture.
    auto font = std::make_shared<BoxFont>();
    StringSpot spot;
    EXPECT_EQ(spot.text_dimensions(), Dimensions2<int>(0, 0));
    spot.set_font(font);
    spot.set_text(L"AB");
    // Two glyphs of 4 pixels make 8, and a margin of 10 on each side brings the width to 28.
    EXPECT_EQ(spot.text_dimensions(), Dimensions2<int>(28, 6)); // 8 + the two margins
    EXPECT_EQ(spot.dimensions(), Dimensions2<int>(0, 0));       // the owner sizes it
    spot.set_color(Kite::Color(0, 0, 255, 255));
    spot.set_position(Point2<int>(30, 5));
    spot.set_dimensions(Dimensions2<int>(100, 6));
    spot.set_centered();

    // Centred: x names the centre of the 28-pixel picture, so it starts at 16 and the glyphs at 26 and 30.
    Canvas canvas(64, 16);
    spot.draw(&canvas.g);
    // Each glyph is 3 wide with a step of 4: the first fills x 26 to 28, 29 is the gap, the second
    // fills 30 to 32.
    EXPECT_TRUE(same_pixel(canvas.at(26, 5), 0xFF0000FFu));
    EXPECT_TRUE(same_pixel(canvas.at(28, 10), 0xFF0000FFu));
    EXPECT_TRUE(same_pixel(canvas.at(30, 5), 0xFF0000FFu));
    EXPECT_EQ(canvas.at(29, 5), 0u);
    EXPECT_EQ(canvas.at(25, 5), 0u);
    EXPECT_EQ(canvas.at(33, 5), 0u);
    EXPECT_EQ(font->draws, 1);

    // The picture is made again only when the text, the font or the colour changes.
    spot.draw(&canvas.g);
    // Setting equal values must not discard the picture, so the count stays at 1.
    spot.set_text(L"AB");
    spot.set_font(font);
    spot.set_color(Kite::Color(0, 0, 255, 255));
    spot.draw(&canvas.g);
    EXPECT_EQ(font->draws, 1);
    spot.set_color(Kite::Color(0, 255, 0, 255));
    spot.draw(&canvas.g);
    EXPECT_EQ(font->draws, 2);
    // The text ends up as it was, yet the picture is made anew: a change discards it at once, and
    // the next draw builds it once, not once per change.
    spot.set_text(L"ABC");
    spot.set_text(L"AB");
    spot.draw(&canvas.g);
    EXPECT_EQ(font->draws, 3);

    // The spot's width crops the picture: 12 pixels hold the margin and the first glyph's first two columns.
    StringSpot narrow;
    narrow.set_font(font);
    narrow.set_text(L"AB");
    narrow.set_dimensions(Dimensions2<int>(12, 6));
    Canvas cut(32, 8);
    narrow.draw(&cut.g);
    // The default text colour is opaque black, which differs from the canvas's transparent black
    // only in its alpha.
    EXPECT_TRUE(same_pixel(cut.at(10, 0), 0xFF000000u));
    EXPECT_TRUE(same_pixel(cut.at(11, 0), 0xFF000000u));
    EXPECT_EQ(cut.at(12, 0), 0u);
}

} // namespace
