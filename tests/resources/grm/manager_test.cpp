/*
 * Drives a GroupResourceManager on the test's own thread, without starting its loader threads, and
 * checks what a load leaves behind. A load asks the fake loader, fills the cache and is then
 * recorded in the current group and in "#not_load#"; a load made inside another load becomes a
 * dependency instead of entering the current group. The later tests build on that state: delays
 * come from the group clock, and stopping, reloading and statistics work from the cache and the
 * groups. Time is moved by hand through clock.advance, which makes the expected delays exact.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

#include "oxlin/core/exception.h"
#include "tests/oxlin/core/log_capture.h"
#include "tests/resources/grm/grm_fixture.h"

namespace ox_test {
namespace {

using ManagerTest = GrmTest;

// Looks the path up under its image key, so a false result means the group has no such entry,
// whether or not the resource is cached.
bool recorded(GroupResourceManager& manager, const std::string& group, const std::string& path)
{
    return manager.get_group(group)->descriptions().count(image_key(path)) != 0;
}

TEST_F(ManagerTest, OneObjectPerTypePathAndExtra)
{
    loader->add_file("data/a.png", 1);
    const auto a = manager.load("kite::image", "data/a.png");
    EXPECT_EQ(a, manager.load("kite::image", "data/a.png"));
    // The extra is part of the key, so the same path with "mip" is a second object and costs a
    // second loader call; the repeated plain load above cost none.
    const auto other = manager.load("kite::image", "data/a.png", "mip");
    EXPECT_NE(a, other);
    EXPECT_EQ("mip", other->extra());
    EXPECT_EQ(2, loader->call_count("data/a.png"));

    // A failed load is cached like any other.
    const auto missing = manager.load("kite::image", "data/missing.png");
    // The loader has no such file, yet load returns an object marked unloaded. The repeat below
    // gets that same object, and the loader is not asked again.
    EXPECT_TRUE(missing->is_unloaded());
    EXPECT_EQ(missing, manager.load("kite::image", "data/missing.png"));
    EXPECT_EQ(1, loader->call_count("data/missing.png"));

    // A missing loader goes through unchanged, and nothing is cached or left marked as loading.
    EXPECT_THROW(manager.load("foo", "data/a.png"), std::runtime_error);
    EXPECT_FALSE(manager.is_loading(GroupResourceDesc::make_key("foo", "data/a.png", "")));
    EXPECT_FALSE(manager.is_loaded(GroupResourceDesc::make_key("foo", "data/a.png", "")));
    // The thread key names what this thread is loading. If the exception left it set, the next
    // plain load would look nested and be taken for a dependency.
    EXPECT_EQ("", manager.thread_key());
}

TEST_F(ManagerTest, LoadsAreRecordedInTheCurrentGroupOrAsDependencies)
{
    // Loading the font loads its glyph image on the way.
    loader->set_hook([this](const std::string& path, const std::string&) {
        if (path == "data/font.png")
            manager.load("kite::image", "data/glyphs.png");
    });
    // The hook must be in place first: it runs inside the loader, so the glyph request arrives
    // while the font's load is still under way on this thread.
    manager.push_group("menu");
    manager.load("kite::image", "data/a.png");
    manager.load("kite::image", "data/font.png");
    EXPECT_TRUE(recorded(manager, "menu", "data/a.png"));
    // A direct load is entered twice, in the current group and in "#not_load#". The glyph image,
    // being nested, gets just the second entry.
    EXPECT_TRUE(recorded(manager, "#not_load#", "data/a.png"));
    EXPECT_TRUE(recorded(manager, "menu", "data/font.png"));
    EXPECT_FALSE(recorded(manager, "menu", "data/glyphs.png"));
    EXPECT_TRUE(recorded(manager, "#not_load#", "data/glyphs.png"));
    EXPECT_TRUE(Access::is_dependency(manager, image_key("data/glyphs.png")));
    EXPECT_FALSE(Access::is_dependency(manager, image_key("data/font.png")));
    EXPECT_TRUE(manager.is_loaded(image_key("data/glyphs.png")));

    // Groups form a stack: popping "shop" makes "menu" current again, and popping that leaves no
    // current group, so b.png lands in "#not_load#" alone.
    manager.push_group("shop");
    manager.pop_group();
    EXPECT_EQ("menu", manager.current_group()->name());
    manager.pop_group();
    EXPECT_FALSE(manager.current_group());
    manager.load("kite::image", "data/b.png");
    EXPECT_FALSE(recorded(manager, "menu", "data/b.png"));
    EXPECT_TRUE(recorded(manager, "#not_load#", "data/b.png"));
}

TEST_F(ManagerTest, DelayIsTheGroupClockAtTheRequest)
{
    manager.push_group("menu");
    // Requested before the restart, with the clock not yet moved, so its delay is 0. Restarting
    // the clock later does not recompute delays already stored.
    manager.load("kite::image", "data/early.png");
    manager.get_group("menu")->restart_clock();
    clock.advance(250);
    manager.load("kite::image", "data/a.png");
    const auto menu = manager.get_group("menu");
    EXPECT_EQ(0u, menu->delay(image_key("data/early.png")));
    EXPECT_EQ(250u, menu->delay(image_key("data/a.png")));
    // A key the group has never recorded reads as 3600000, not 0, so it can't be mistaken for one
    // wanted at once.
    EXPECT_EQ(3600000u, menu->delay(image_key("data/never.png")));

    // A later request overwrites the delay; showing the screen again restarts the clock.
    clock.advance(50);
    // The resource is cached by now, but the request still updates the group: 250 + 50 = 300.
    // After the restart the count begins again, giving 20 and not 320.
    manager.load("kite::image", "data/a.png");
    EXPECT_EQ(300u, menu->delay(image_key("data/a.png")));
    menu->restart_clock();
    clock.advance(20);
    manager.load("kite::image", "data/a.png");
    EXPECT_EQ(20u, menu->delay(image_key("data/a.png")));
}

TEST_F(ManagerTest, RequestAtTheSameLevelChangesNothing)
{
    manager.request_group("menu", 3);
    EXPECT_TRUE(Access::jobs_changed(manager));
    // Cleared by hand so that the next check sees the effect of the repeated request alone.
    Access::clear_jobs_changed(manager);
    manager.request_group("menu", 3);
    EXPECT_FALSE(Access::jobs_changed(manager));
    EXPECT_EQ(1u, Access::request_count(manager));

    // A new level for a known group raises the flag but replaces the entry, so the count stays at
    // 1; a second group name makes it 2.
    manager.request_group("menu", 1);
    EXPECT_TRUE(Access::jobs_changed(manager));
    EXPECT_EQ(1u, Access::request_count(manager));
    manager.request_group("game", 1);
    EXPECT_EQ(2u, Access::request_count(manager));
}

TEST_F(ManagerTest, StopReportsResourcesStillHeld)
{
    loader->add_file("data/held.png", 4096);
    loader->add_file("data/busy.png", 100);
    loader->add_file("data/glyphs.png", 8);
    loader->add_file("data/free.png", 2);
    loader->set_hook([this](const std::string& path, const std::string&) {
        if (path == "data/font.png")
            manager.load("kite::image", "data/glyphs.png");
    });
    // Five situations are set up: held.png is referenced by the test, busy.png only claims to be
    // in use, glyphs.png is a held dependency, missing.png is held but unloaded, and free.png has
    // no user.
    const auto held = manager.load("kite::image", "data/held.png");
    fake(manager.load("kite::image", "data/busy.png")).set_in_use(true);
    manager.load("kite::image", "data/font.png");
    manager.load("kite::image", "data/free.png");
    const auto glyphs = manager.find_loaded(image_key("data/glyphs.png"));
    const auto missing = manager.load("kite::image", "data/missing.png");

    const auto usage = manager.memory_usage();
    EXPECT_EQ(4096u + 100 + 8 + 2, usage.total);
    // The held glyph image counts as in use even though stop does not report it. The 2 bytes of
    // free.png make the difference between the two sums.
    EXPECT_EQ(4096u + 100 + 8, usage.in_use);

    // Must exist before stop is called, since the report is written during that call.
    DefaultLogTail log;
    manager.stop();
    const std::string text = log.text();
    // Two references: the cache's and the test's. For busy.png the cache has the sole reference,
    // so the in-use flag is what gets it reported, with other wording.
    EXPECT_NE(std::string::npos, text.find("data/held.png ref counter: 2, size: 4096")) << text;
    EXPECT_NE(std::string::npos, text.find("data/busy.png data still using, size: 100")) << text;
    EXPECT_EQ(std::string::npos, text.find("data/busy.png ref counter")) << text;
    EXPECT_EQ(std::string::npos, text.find("data/glyphs.png")) << text;
    EXPECT_EQ(std::string::npos, text.find("data/missing.png")) << text;
    EXPECT_EQ(std::string::npos, text.find("data/free.png")) << text;
    EXPECT_NE(std::string::npos, text.find("[resources]")) << text;
    // The report ends with a sum per concrete type, here 4206 bytes, which includes free.png and
    // the glyphs although neither has a line of its own.
    const std::string totals = oxlin::type_name(typeid(FakeResource)) + ":" + std::to_string(4096 + 100 + 8 + 2);
    EXPECT_NE(std::string::npos, text.find(totals)) << text;
    EXPECT_LT(text.find("data/held.png ref counter"), text.find(totals)) << text;

    // The cache lets go of held.png even though the test still owns a reference to it.
    EXPECT_FALSE(manager.find_loaded(image_key("data/held.png")));
    EXPECT_EQ(0u, Access::cache_size(manager));
    // Loading still works afterwards, and caches again.
    EXPECT_EQ(manager.load("kite::image", "data/held.png"), manager.load("kite::image", "data/held.png"));
}

TEST_F(ManagerTest, CheckAndReloadDropsUnloadedAndRefreshesTheRest)
{
    // The file times are shared with the loader, so changing *a_time later acts like an edit of
    // the file on disk.
    const FakeTime a_time = std::make_shared<std::atomic<int>>(1);
    const FakeTime b_time = std::make_shared<std::atomic<int>>(1);
    loader->add_file("data/a.png", 1, a_time);
    loader->add_file("data/b.png", 1, b_time);
    const auto a = manager.load("kite::image", "data/a.png");
    const auto b = manager.load("kite::image", "data/b.png");
    manager.load("kite::image", "data/missing.png");
    std::string key_during_reload;
    // The callback runs in the middle of the reload. It records the thread key and loads a further
    // image, which has to be treated like a load nested in a first load.
    fake(a).on_reload = [&] {
        key_during_reload = manager.thread_key();
        manager.load("kite::image", "data/a_part.png");
    };
    int notified = 0;
    a->add_reload_listener([&] { ++notified; });

    *a_time = 2;
    manager.check_and_reload();
    EXPECT_FALSE(manager.is_loaded(image_key("data/missing.png")));
    EXPECT_EQ(1, fake(a).reloads);
    EXPECT_EQ(1, notified);
    EXPECT_EQ(image_key("data/a.png"), key_during_reload);
    EXPECT_TRUE(Access::is_dependency(manager, image_key("data/a_part.png")));
    // b.png is asked whether it needs refreshing, but its time is still 1, so it is not reloaded.
    EXPECT_EQ(1, fake(b).refresh_calls);
    EXPECT_EQ(0, fake(b).reloads);
    EXPECT_EQ("", manager.thread_key());
}

TEST_F(ManagerTest, StatisticsListEveryGroupButTheNotLoadedOne)
{
    loader->add_file("data/a.png", 4096);
    loader->add_file("data/b.png", 0);
    Access::set_catalogue_time(manager, image_key("data/b.png"), 7);
    // A catalogued time of 0 is printed as 1, as the c.png line below expects.
    Access::set_catalogue_time(manager, image_key("data/c.png"), 0);
    manager.push_group("menu");
    manager.get_group("menu")->restart_clock();
    clock.advance(250);
    manager.load("kite::image", "data/a.png");
    manager.load("kite::image", "data/b.png");
    manager.load("kite::image", "data/missing.png");
    // Adds the entry without loading it; the delay is taken from the group clock just as for a
    // load, hence 250.
    manager.get_group("menu")->add("kite::image", "data/c.png", "");
    manager.pop_group();

    DefaultLogTail log;
    manager.log_statistics();
    const std::string text = log.text();
    EXPECT_NE(std::string::npos, text.find("menu")) << text;
    EXPECT_NE(std::string::npos, text.find("  kite::image: data/a.png, delay:250, load_time: 1, mem: 4096\n")) << text;
    // b.png has a size of 0, so its line ends after the load time, with no "mem" part.
    EXPECT_NE(std::string::npos, text.find("  kite::image: data/b.png, delay:250, load_time: 7\n")) << text;
    // Not cached yet: listed, without a size.
    EXPECT_NE(std::string::npos, text.find("  kite::image: data/c.png, delay:250, load_time: 1\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("data/missing.png")) << text;
    EXPECT_EQ(std::string::npos, text.find("#not_load#")) << text;
}

} // namespace
} // namespace ox_test
