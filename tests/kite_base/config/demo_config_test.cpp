/*
 * Configuration values here settle on their first get(): the text in the Config store or the
 * built-in default applies, a playing demo's map overrides it, and a recording demo has the
 * settled value written into its map. The fixture installs a fake demo source for the tests that
 * need one. The last test installs none, so a live KiteAppBase supplies the demo state through its
 * own members. Order matters throughout: read_values() and the demo flags come before the first
 * get(), because later changes no longer reach a settled value.
 */
#include <gtest/gtest.h>

#include <string>

#include "kite_base/config/demo_config.h"

namespace {

using namespace oxlin::kite;

// Demo state that a test sets directly. demo_values() hands out a reference to the map, so a
// recording writes into the same object the test later compares.
class FakeDemo : public DemoValueSource {
public:
    bool is_recording_demo() const override { return recording; }
    bool is_playing_demo() const override { return playing; }
    ValueMap& demo_values() override { return values; }

    bool recording = false;
    bool playing = false;
    ValueMap values;
};

class DemoConfigTest : public ::testing::Test {
protected:
    void SetUp() override { set_demo_value_source(&demo); }
    // The installed pointer refers to a fixture member, so it is withdrawn before that member is
    // destroyed.
    void TearDown() override { set_demo_value_source(nullptr); }

    // The store as read from a configuration file.
    void configure(const std::string& hover, const std::string& dt_text)
    {
        store.clear();
        store.add_attribute("app/@mouse_hover_time", hover);
        store.add_attribute("app/@dt", dt_text);
        store.read_values();
    }

    FakeDemo demo;
    // Declared ahead of the three values below because their initialisers take it, and members are
    // built in declaration order.
    Config store;
    DemoConfigValueReadOnly<float> dt{"app/@dt", 0.032f, store};
    DemoConfigValueReadOnly<bool> dt_fixed{"app/@dt_fixed", false, store};
    DemoConfigValueReadOnly<int> hover{"app/@mouse_hover_time", -1, store};
};

TEST_F(DemoConfigTest, RecordingStoresTheConfiguredValues)
{
    configure("-1", "0.032");
    EXPECT_EQ(dt.get(), 0.032f); // settled before the recording starts: never stored
    demo.recording = true;
    EXPECT_EQ(hover.get(), -1);
    EXPECT_EQ(dt_fixed.get(), false);
    EXPECT_EQ(demo.values, (DemoValueSource::ValueMap{{"app/@dt_fixed", "false"}, {"app/@mouse_hover_time", "-1"}}));

    Config other;
    DemoConfigValueReadOnly<float> frame{"app/@frame", 0.032f, other};
    other.read_values();
    EXPECT_EQ(frame.get(), 0.032f);
    // The recorded text is shorter than the value in use: get() gives 0.032 while the map receives
    // "0.03".
    EXPECT_EQ(demo.values["app/@frame"], "0.03");
}

TEST_F(DemoConfigTest, PlaybackTakesTheDemosValuesOnce)
{
    configure("400", "0.05");
    demo.playing = true;
    demo.values = {{"app/@mouse_hover_time", "-1"}, {"app/@dt_fixed", "true"}};
    EXPECT_EQ(hover.get(), -1);
    EXPECT_EQ(dt_fixed.get(), true);
    EXPECT_EQ(dt.get(), 0.05f); // not in the demo: the configured value

    // Settled for the run: neither the store nor the demo changes it later.
    store.set_int("app/@mouse_hover_time", 7);
    store.read_values();
    demo.values["app/@mouse_hover_time"] = "9";
    EXPECT_EQ(hover.get(), -1);
}

TEST_F(DemoConfigTest, UnconvertibleDemoTextKeepsTheConfiguredValue)
{
    configure("400", "0.05");
    demo.playing = true;
    // None of these texts converts. "1" is no bool here, so dt_fixed falls back to its default
    // false, the store having no attribute for it.
    demo.values = {{"app/@mouse_hover_time", "soon"}, {"app/@dt_fixed", "1"}, {"app/@dt", "fast"}};
    EXPECT_EQ(hover.get(), 400);
    EXPECT_EQ(dt_fixed.get(), false);
    EXPECT_EQ(dt.get(), 0.05f);
}

TEST_F(DemoConfigTest, WithoutDemoTheConfigurationHolds)
{
    set_demo_value_source(nullptr);
    configure("250", "0.02");
    EXPECT_EQ(hover.get(), 250);
    EXPECT_EQ(dt.get(), 0.02f);
    EXPECT_TRUE(hover.resolved());
}

} // namespace

#include "appframework/app/kite_app_base.h"
#include "platform/files/paths_testing.h"

namespace {

// With no source installed, the application base answers for its demo.
TEST(DemoConfigOverTheApplication, ARecordingStoresTheHoverTimeAndItsReplayUsesIt)
{
    platform::testing::set_headless(true);
    oxlin::kite::set_demo_value_source(nullptr);
    oxlin::kite::DemoValueSource::ValueMap recorded;
    {
        // The application lives only in this block, so the map is copied out before it goes and a
        // new instance can replay it.
        Kite::KiteAppBase app;
        oxlin::kite::Config store;
        oxlin::kite::DemoConfigValueReadOnly<float> dt{"app/@dt", 0.032f, store};
        oxlin::kite::DemoConfigValueReadOnly<int> hover{"app/@mouse_hover_time", 400, store};
        store.add_attribute("app/@mouse_hover_time", "-1");
        store.read_values();
        EXPECT_EQ(dt.get(), 0.032f); // asked before the recording starts
        app.mRecordingDemo = true;
        EXPECT_EQ(hover.get(), -1);
        recorded = app.mDemoValueMap;
    }
    EXPECT_EQ(recorded, (oxlin::kite::DemoValueSource::ValueMap{{"app/@mouse_hover_time", "-1"}}));
    // The second pass replays a demo without the entry, and the configured 400 holds instead of
    // the recorded -1.
    for (bool with_value : {true, false}) {
        Kite::KiteAppBase app;
        app.mPlayingDemo = true;
        if (with_value)
            app.mDemoValueMap = recorded;
        oxlin::kite::Config store;
        oxlin::kite::DemoConfigValueReadOnly<int> hover{"app/@mouse_hover_time", -1, store};
        store.add_attribute("app/@mouse_hover_time", "400");
        store.read_values();
        EXPECT_EQ(hover.get(), with_value ? -1 : 400);
    }
    platform::testing::set_headless(std::nullopt);
}

} // namespace
