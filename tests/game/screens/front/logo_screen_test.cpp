// The logo screen: which logos it shows and in which order, and the hand-over to the start-up loading screen.
#include <vector>

#include "appframework/image/image.h"
#include "oxlin_kite/gui/screens/logo_fader_screen.h"
#include "tests/game/screens/front/front_fixture.h"

namespace {

using namespace oxlin::brackenfold;
using front_test::FrontTest;
namespace hooks = oxlin::brackenfold::testing;

class LogoScreenTest : public FrontTest {
protected:
    void logo(const char* entry, const std::string& file, std::uint32_t colour)
    {
        if (colour != 0)
            write_png(file, 80, 60, colour);
        tables().set_value(entry, "path", std::wstring(file.begin(), file.end()));
    }
    // The logos' pictures in the order shown (by their paths), until the loading screen follows.
    std::vector<std::string> run_logos()
    {
        std::vector<std::string> shown;
        for (int i = 0; i < 2000 && !hooks::loading_screen_view().exists; ++i) {
            if (oxlin::kite::LogoFaderScreen* screen = logo_screen()) {
                auto current = std::dynamic_pointer_cast<oxlin::kite::ImageLogoFaderObject>(screen->current_logo());
                if (current && (shown.empty() || shown.back() != current->image()->mPath))
                    shown.push_back(current->image()->mPath);
            }
            drawn_steps(1);
        }
        return shown;
    }
};

TEST_F(LogoScreenTest, WithoutAnyLogoTheLoadingScreenFollowsAtOnce)
{
    common_group({});
    show_logo_screen(session.get());
    steps(2);
    EXPECT_TRUE(hooks::loading_screen_view().exists);
    EXPECT_EQ(logo_screen(), nullptr);
}

// The logos' removal ends the suspension they began; the loading that follows lasts differently from run to run
// and must stay out of the recording all the same.
TEST_F(LogoScreenTest, TheDemoStaysSuspendedFromTheLogosThroughTheLoading)
{
    write_png("data/a.png", 4, 4, 0xFF808080u);
    common_group({"data/a.png"});
    show_logo_screen(session.get());
    steps(2);
    ASSERT_TRUE(hooks::loading_screen_view().exists);
    EXPECT_EQ(logo_screen(), nullptr);
    EXPECT_TRUE(app.mDemoSuspended);
}

TEST_F(LogoScreenTest, OnlyTheLogosThatLoadAreShownInTheirOrder)
{
    common_group({});
    logo("root/logo/publisher_large", "data/logo/missing.png", 0);
    logo("root/logo/publisher2_large", "data/logo/second.png", 0xFF0000C0u);
    logo("root/logo/developer_large", "data/logo/developer.png", 0xFFC00000u);
    show_logo_screen(session.get());
    steps(1);
    const std::vector<std::string> shown = run_logos();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("second"), std::string::npos);
    EXPECT_NE(shown[1].find("developer"), std::string::npos);
    EXPECT_TRUE(hooks::loading_screen_view().exists);
}

TEST_F(LogoScreenTest, OnlyTheDeveloperLogo)
{
    common_group({});
    logo("root/logo/developer_large", "data/logo/developer.png", 0xFFC00000u);
    show_logo_screen(session.get());
    steps(1);
    drawn_steps(20);
    screenshot("logo-developer");
    const std::vector<std::string> shown = run_logos();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("developer"), std::string::npos);
}

} // namespace
