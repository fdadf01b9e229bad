/*
 * Puts a fake property window library in place for the editor tests and takes it out again
 * afterwards. The registered entry point hands out one shared fake window, which is set back to
 * its initial state before each test.
 */
#include "tests/oxlin_kite/editor/editor_test_support.h"

namespace editor_test {

bool window_missing = false;

FakeWindow& fake_window()
{
    static FakeWindow window;
    return window;
}

namespace {

// Looks at the flag on each call, so a test can make the library present while its window is not.
oxlin::prop_wnd::PropertyWndInterface* fake_entry() { return window_missing ? nullptr : &fake_window(); }

} // namespace

WithPropertyWnd::WithPropertyWnd() : manager(*app.mWidgetManager), window(fake_window())
{
    app.mWidth = 800;
    app.mHeight = 600;
}

void WithPropertyWnd::SetUp()
{
    SelecterTest::SetUp();
    platform::register_library("property_wnd", {{"property_wnd_interface", reinterpret_cast<void*>(&fake_entry)}});
    platform::testing::set_library_enabled("property_wnd", true);
    oxlin::kite::testing::reset_property_wnd();
    window = FakeWindow();
    window_missing = false;
}

void WithPropertyWnd::TearDown()
{
    oxlin::kite::testing::reset_property_wnd();
    // The rest of the run sees the library missing, as the game does.
    platform::testing::set_library_enabled("property_wnd", false);
    SelecterTest::TearDown();
}

Properties* WithPropertyWnd::node(const std::string& path, bool common)
{
    return (common ? this->common() : lang()).find_node(path);
}

} // namespace editor_test
