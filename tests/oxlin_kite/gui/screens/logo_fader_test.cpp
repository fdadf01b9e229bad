// The logo fader screen: the phases of its logos by drawn frames, finishing, skipping, refilling, the demo
// suspension, and the image logo stretched into the centred game area.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "animation/render/animation_render.h"
#include "appframework/widgets/flash_widget.h"
#include "oxlin_kite/gui/screens/logo_fader_screen.h"
#include "tests/oxlin_kite/gui/controls/pixel_support.h"
#include "tests/oxlin_kite/gui/screens/screens_test_support.h"

namespace {

using namespace oxlin::kite;

// A logo that records the opacity of every draw; times as given (negative: the screen's defaults).
class FadeRecorder : public LogoFaderObject {
public:
    explicit FadeRecorder(float fade_in = -1, float show = -1, float fade_out = -1)
        : fade_in_(fade_in), show_(show), fade_out_(fade_out)
    {
    }
    void update(float dt) override { updated += dt; }
    void draw(Kite::Graphics*, float opacity) override { opacities.push_back(opacity); }
    float show_time() override { return show_; }
    float fade_in_time() override { return fade_in_; }
    float fade_out_time() override { return fade_out_; }

    std::vector<float> opacities;
    float updated = 0;

private:
    float fade_in_, show_, fade_out_;
};

class Refilling : public LogoFaderScreen {
public:
    void on_queue_empty() override
    {
        ++asked;
        if (refills-- > 0)
            add_logo(std::make_shared<FadeRecorder>(0.0f, 0.1f, 0.0f));
    }
    int asked = 0;
    int refills = 0;
};

class LogoFader : public screens_test::WithScreens {
protected:
    LogoFader()
    {
        app.mWidth = 16;
        app.mHeight = 12;
        target->Create(16, 12);
    }

    template <typename Screen = LogoFaderScreen>
    std::shared_ptr<Screen> push()
    {
        auto s = std::make_shared<Screen>();
        s->set_on_finished([this] { ++finished; });
        system.push(s);
        return s;
    }

    // One calculation and one draw, as the main loop makes them while the window shows.
    void frame(LogoFaderScreen& s, int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            system.calculate();
            s.on_draw(&g);
        }
    }

    // Frames until the screen finished (at most limit).
    int frames_to_finish(LogoFaderScreen& s, int limit = 1000)
    {
        const int before = finished;
        for (int i = 1; i <= limit; ++i) {
            frame(s);
            if (finished != before)
                return i;
        }
        return -1;
    }

    int finished = 0;
    std::shared_ptr<Kite::MemoryImage> target = std::make_shared<Kite::MemoryImage>();
    Kite::Graphics g{target.get()};
};

TEST_F(LogoFader, DefaultTimesFadeInStayAndFadeOutBySixSecondsOfDrawnFrames)
{
    auto s = push();
    auto logo = std::make_shared<FadeRecorder>();
    s->add_logo(logo);
    const int frames = frames_to_finish(*s); // 2 + 2 + 2 seconds at 0.032 s a frame
    EXPECT_GE(frames, 188);
    EXPECT_LE(frames, 190);
    ASSERT_GE(logo->opacities.size(), 3u);
    EXPECT_NEAR(logo->opacities[0], 0.016f, 1e-5);
    EXPECT_NEAR(logo->opacities[1], 0.032f, 1e-5);
    EXPECT_NEAR(logo->opacities[2], 0.048f, 1e-5);
    EXPECT_NEAR(logo->opacities[70], 1.0f, 1e-6); // showing
    EXPECT_LT(logo->opacities.back(), 0.02f);
    EXPECT_NEAR(logo->updated, frames * 0.032f, 1e-3);
    EXPECT_EQ(s->current_logo(), nullptr);
    EXPECT_EQ(s->phase(), 0);
}

TEST_F(LogoFader, FadeInTimesOfTheLogo)
{
    auto s = push();
    auto instant = std::make_shared<FadeRecorder>(0.0f);
    auto slow = std::make_shared<FadeRecorder>(4.0f);
    s->add_logo(instant);
    frame(*s);
    ASSERT_EQ(instant->opacities.size(), 1u);
    EXPECT_EQ(instant->opacities[0], 1.0f);

    s->skip();
    s->add_logo(slow);
    frame(*s, 62); // 4 s to fade in over a fade of 2 s: below zero for the first 2 s
    EXPECT_TRUE(slow->opacities.empty());
    frame(*s, 2);
    ASSERT_FALSE(slow->opacities.empty());
    EXPECT_LT(slow->opacities[0], 0.04f);
}

TEST_F(LogoFader, CalculationsWithoutDrawsAdvanceNothing)
{
    auto s = push();
    auto logo = std::make_shared<FadeRecorder>();
    s->add_logo(logo);
    frame(*s, 3);
    system.calculate(); // the step the last draw allows
    const float left = s->time_left();
    for (int i = 0; i < 50; ++i)
        system.calculate();
    EXPECT_EQ(s->time_left(), left);
    EXPECT_NEAR(logo->updated, 4 * 0.032f, 1e-6);
    s->on_draw(&g);
    system.calculate();
    EXPECT_NEAR(s->time_left(), left - 0.032f, 1e-6);
}

TEST_F(LogoFader, AnA3dLogoShowsForItsPlayTime)
{
    auto animation = boost::make_shared<a3d::Animation>();
    auto& track = animation->transformations["move"];
    track.set_start_time(0);
    track.set_end_time(1.0f);
    ASSERT_EQ(animation->play_time(), 1.0f);
    auto s = push();
    s->add_a3d_logo(animation);
    auto logo = std::dynamic_pointer_cast<A3DLogoFaderObject>(s->current_logo());
    ASSERT_TRUE(logo);
    const int frames = frames_to_finish(*s);
    EXPECT_GE(frames, 32);
    EXPECT_LE(frames, 34);
    // Played from the first frame on, until its time passed the play time.
    EXPECT_GE(logo->render()->get_time(), 1.0f);
    EXPECT_LT(logo->render()->get_time(), 1.0f + 3 * 0.032f);
}

TEST_F(LogoFader, TheCallbackRunsOnceEachTimeTheQueueRunsEmpty)
{
    auto s = push();
    s->add_logo(std::make_shared<FadeRecorder>(0.0f, 0.0f, 0.0f));
    frame(*s, 10);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(s->is_visible());
    s->add_logo(std::make_shared<FadeRecorder>(0.0f, 0.0f, 0.0f));
    frame(*s, 10);
    EXPECT_EQ(finished, 2);

    // Without a callback the screen closes, once: the screen under it stays.
    auto under = make("Under");
    system.push(under);
    system.calculate();
    auto closing = std::make_shared<LogoFaderScreen>();
    system.push(closing);
    for (int i = 0; i < 5; ++i) {
        system.calculate();
        closing->on_draw(&g);
    }
    EXPECT_FALSE(closing->screen_system());
    EXPECT_TRUE(under->is_visible());
}

TEST_F(LogoFader, SkipFinishesAtOnceUnlessForbidden)
{
    auto s = push();
    s->add_logo(std::make_shared<FadeRecorder>());
    s->add_logo(std::make_shared<FadeRecorder>());
    frame(*s, 3);
    s->forbid_skip();
    s->skip();
    EXPECT_EQ(finished, 0);
    EXPECT_NE(s->current_logo(), nullptr);
    s->set_skippable(true);
    s->skip();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(s->current_logo(), nullptr);
    frame(*s, 3);
    EXPECT_EQ(finished, 1);
}

TEST_F(LogoFader, TheHookRefillsTheQueue)
{
    auto s = push<Refilling>();
    s->refills = 2;
    system.calculate(); // on_init asks for logos first
    EXPECT_GE(s->asked, 1);
    ASSERT_NE(s->current_logo(), nullptr);
    auto first = s->current_logo();
    EXPECT_GT(frames_to_finish(*s), 0);
    EXPECT_NE(s->current_logo(), first);
    EXPECT_EQ(s->refills, -1); // both refills shown, then the queue stayed empty
    EXPECT_EQ(finished, 1);
}

TEST_F(LogoFader, AFadeTimeOfZeroMakesTheFadesInstant)
{
    auto s = push();
    s->set_fade_time(0);
    s->set_default_time(0.1f);
    auto logo = std::make_shared<FadeRecorder>();
    s->add_logo(logo);
    EXPECT_GT(frames_to_finish(*s), 0);
    ASSERT_FALSE(logo->opacities.empty());
    for (float opacity : logo->opacities)
        EXPECT_EQ(opacity, 1.0f); // fading in opaque at once; fading out not drawn at all
}

TEST_F(LogoFader, DemosAreSuspendedWhileOnTheStack)
{
    auto s = push();
    system.calculate();
    EXPECT_TRUE(app.mDemoSuspended);
    system.pop(s.get());
    system.calculate();
    EXPECT_FALSE(app.mDemoSuspended);
}

TEST_F(LogoFader, TheImageIsStretchedIntoTheCentredGameArea)
{
    app.mWidth = 8;
    app.mHeight = 6;
    app.mFullScreenAreaWidth = 4;
    app.mFullScreenAreaHeight = 2;
    auto s = push();
    const std::uint32_t gold = 0xFFFFD700;
    s->add_image_logo(controls_test::make_image(2, 1, [&](int, int) { return gold; }));
    frame(*s, 70); // showing at full opacity
    ASSERT_EQ(s->phase(), 2);
    auto image = draw_all();
    const std::uint32_t* px = image->GetBits();
    auto at = [&](int x, int y) { return px[x + 800 * y]; };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 4;
            EXPECT_TRUE(controls_test::same_pixel(at(x, y), inside ? gold : 0xFF000000u)) << x << "," << y;
        }
    EXPECT_EQ(at(8, 0), 0u); // nothing beyond the window
}

TEST_F(LogoFader, AFlashLogoWithoutAControlShowsOnlyItsVeil)
{
    FlashLogoFaderObject logo("/movies/intro.swf"); // "flash.ocx" is not there: nothing plays
    EXPECT_EQ(logo.flash().mState, Kite::FlashWidget::STATE_IDLE);
    EXPECT_EQ(logo.flash().mWidth, 16);
    const std::uint32_t white = 0xFFFFFFFF;
    auto picture = controls_test::make_image(16, 12, [&](int, int) { return white; });
    Kite::Graphics pg(picture.get());
    logo.draw(&pg, 0.25f); // the veil's alpha: 0.75 * 255 + 0.5, truncated: 191
    const std::uint32_t px = picture->GetBits()[5 + 16 * 5];
    EXPECT_NEAR(static_cast<int>((px >> 16) & 0xFF), 255 - 191, 1);
    EXPECT_NEAR(static_cast<int>(px & 0xFF), 255 - 191, 1);
}

} // namespace
