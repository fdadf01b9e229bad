// Which window backend runs: the desktop decides unless BRACKENFOLD_WINDOW names one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/files/paths.h"
#include "platform/files/paths_testing.h"
#include "platform/window/display.h"
#include "platform/window/window_core_testing.h"

namespace {

// Sets an environment variable for the scope of a test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class WindowBackendChoice : public ::testing::Test {
protected:
    void SetUp() override { platform::windows::testing::reset(); }
    void TearDown() override
    {
        platform::windows::testing::reset();
        platform::testing::set_headless(std::nullopt);
    }
};

TEST_F(WindowBackendChoice, NullByNameEvenWithADesktop)
{
    ScopedEnv choice("BRACKENFOLD_WINDOW", "null");
    platform::testing::set_headless(false);
    EXPECT_TRUE(platform::windows::running_headless());
}

TEST_F(WindowBackendChoice, HeadlessGivesNullAndAnUnknownNameChangesNothing)
{
    platform::testing::set_headless(true);
    for (const char* value : {static_cast<const char*>(nullptr), "", "vulkan"}) {
        SCOPED_TRACE(value ? value : "(unset)");
        ScopedEnv choice("BRACKENFOLD_WINDOW", value);
        platform::windows::testing::reset();
        EXPECT_TRUE(platform::windows::running_headless());
    }
}

// Named, SDL starts even on its screenless dummy driver, which it would leave to the null backend otherwise.
TEST_F(WindowBackendChoice, SdlByNameRunsOnAScreenlessDriver)
{
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    platform::testing::set_headless(true);
    {
        ScopedEnv choice("BRACKENFOLD_WINDOW", nullptr);
        EXPECT_TRUE(platform::windows::running_headless());
    }
    platform::windows::testing::reset();
    ScopedEnv choice("BRACKENFOLD_WINDOW", "sdl");
    EXPECT_FALSE(platform::windows::running_headless());
}

} // namespace
