// The recording device on a desktop draws nothing, and the program says so once a run; where it is what the run
// wants (headless) or OpenGL draws, nothing is said.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/notices.h"
#include "platform/d3d/backend.h"
#include "platform/d3d/chooser_testing.h"
#include "platform/d3d9/d3d9.h"
#include "platform/files/paths_testing.h"

namespace {

// The sink below is a free function with no object to write into, so what it hears is kept here
// and emptied before each test.
std::vector<std::string> g_notices;

void collect(platform::NoticeLevel level, const std::string& text)
{
    if (level == platform::NoticeLevel::user)
        g_notices.push_back(text);
}

class RecordingDeviceNotice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sink in place before is kept, so that TearDown can put it back for the tests that
        // follow.
        previous_ = platform::set_notice_sink(&collect);
        g_notices.clear();
        // The notice comes once a run; forgetting that it was given lets each test count from a
        // new run.
        platform::d3d::testing::reset_recording_device_notice();
    }
    void TearDown() override
    {
        platform::set_notice_sink(previous_);
        platform::testing::set_headless(std::nullopt);
        setenv("BRACKENFOLD_D3D", "null", 1);
        platform::d3d::testing::reset_recording_device_notice();
    }
    static void create_twice()
    {
        // Two creations tell a notice given once from one given per device: the second would make
        // the count 2.
        for (int i = 0; i < 2; ++i)
            if (IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION))
                d3d->Release();
    }

    platform::NoticeSink previous_ = nullptr;
};

TEST_F(RecordingDeviceNotice, OnADesktopTheRecordingDeviceIsToldOnceWithWhyAndHowToDraw)
{
    setenv("BRACKENFOLD_D3D", "null", 1);
    platform::testing::set_headless(false);
    create_twice();
    // The assertion ends the test on an empty list, before element 0 is read.
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_NE(g_notices[0].find("BRACKENFOLD_D3D=null"), std::string::npos) << g_notices[0];
    EXPECT_NE(g_notices[0].find("draws nothing"), std::string::npos) << g_notices[0];
    EXPECT_NE(g_notices[0].find("OpenGL"), std::string::npos) << g_notices[0];
}

TEST_F(RecordingDeviceNotice, HeadlessTheRecordingDeviceIsNoSurpriseAndNothingIsSaid)
{
    // Headless is tried both ways: first with no backend named, then with the recording one asked
    // for.
    unsetenv("BRACKENFOLD_D3D");
    platform::testing::set_headless(true);
    create_twice();
    setenv("BRACKENFOLD_D3D", "null", 1);
    create_twice();
    EXPECT_TRUE(g_notices.empty()) << g_notices.front();
}

} // namespace
