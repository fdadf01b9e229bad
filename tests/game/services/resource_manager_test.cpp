// The game image cache: one picture per group and path, groups dropped as a whole, failures not remembered; the
// button pictures by base name, the opaque-pixel test and the fit of a control to its children.
#include <gtest/gtest.h>

#include <thread>

#include "appframework/fonts/image_font.h"
#include "appframework/image/memory_image.h"
#include "game/services/resource_manager.h"
#include "oxlin_kite/gui/controls/control.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/game/app/game_app_fixture.h"

namespace {

using namespace oxlin::brackenfold;
using game_app_test::GameApp;
using game_app_test::GameAppTest;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

// Each test gets a fresh application, started before its body runs. cache() asks for the
// process-wide manager at every call instead of keeping a reference, so it follows whatever
// set_instance last put in place.
class ResourceManagerTest : public GameAppTest {
protected:
    void SetUp() override
    {
        GameAppTest::SetUp();
        start(app);
    }
    ResourceManager& cache() { return ResourceManager::instance(); }
    GameApp app;
};

// The checks compare pointers, not pixels: the same pointer means the cached picture was handed
// out again, another pointer means a new load. The same path under two groups gives two pictures,
// so dropping one group cannot take a picture away from the other.
TEST_F(ResourceManagerTest, OnePicturePerGroupAndPathLoadedAgainAfterItsGroupIsRemoved)
{
    write_png("data/pics/a.png", 4, 3, 0xFF102030);
    const auto first = cache().get_image("menu", "data/pics/a");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetWidth(), 4);
    EXPECT_EQ(cache().get_image("menu", "data/pics/a"), first);
    const auto other_group = cache().get_image("shop", "data/pics/a");
    ASSERT_NE(other_group, nullptr);
    EXPECT_NE(other_group, first);

    cache().remove_group("menu");
    // Removing a group that was never filled has to be harmless, so it stands between the real
    // removal and the checks.
    cache().remove_group("never_used");
    const auto again = cache().get_image("menu", "data/pics/a");
    ASSERT_NE(again, nullptr);
    // The test still holds first, so its address cannot be reused by the new picture; the
    // inequality therefore proves a second load. The same holds for other_group after clear().
    EXPECT_NE(again, first);
    EXPECT_EQ(cache().get_image("shop", "data/pics/a"), other_group);

    cache().clear();
    EXPECT_NE(cache().get_image("shop", "data/pics/a"), other_group);
}

TEST_F(ResourceManagerTest, AnEmptyPathOrAFailedLoadGivesNullAndIsTriedAgain)
{
    EXPECT_EQ(cache().get_image("menu", ""), nullptr);
    EXPECT_EQ(cache().get_font("menu", ""), nullptr);
    // The file does not exist yet. If the cache kept the null of this failed load, the last
    // request would return it again although the picture has been written by then.
    EXPECT_EQ(cache().get_image("menu", "data/pics/late"), nullptr);
    write_png("data/pics/late.png", 2, 2, 0xFFFFFFFF);
    EXPECT_NE(cache().get_image("menu", "data/pics/late"), nullptr);
}

// A font name is looked up in the skin before the cache loads anything. The skin's answer is
// passed on without being stored, so a later change of skin is not hidden by an old entry.
TEST_F(ResourceManagerTest, AFontTheSkinKnowsComesFromTheSkinAndIsNotCached)
{
    oxlin::kite::testing::reset_skins();
    auto* picture = new Kite::MemoryImage;
    picture->Create(8, 8);
    auto skin_font = std::make_shared<Kite::ImageFont>(picture);
    oxlin::kite::testing_tables(oxlin::kite::get_skin()).add_font("title_font", skin_font);
    const auto from_skin = oxlin::kite::get_skin().find_font("title_font");
    ASSERT_NE(from_skin, nullptr);
    EXPECT_EQ(cache().get_font("menu", "title_font"), from_skin);
    // This takes the font out of the skin, while skin_font keeps the object itself alive; the
    // loaded font thus cannot share its address, and the comparison below is meaningful.
    oxlin::kite::testing::reset_skins();
    // Not kept: without the skin's font the descriptor of that name is loaded instead, and that one is cached.
    const auto loaded = cache().get_font("menu", "title_font");
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, from_skin);
    // The second request returns the same pointer, which shows that the loaded font, unlike the
    // skin's, was stored.
    EXPECT_EQ(cache().get_font("menu", "title_font"), loaded);
    oxlin::kite::testing::clear_skins();
}

TEST_F(ResourceManagerTest, TheProcessWideHandleIsSharedAndReplaceable)
{
    // With the handle emptied, current() reports null and creates nothing; it is instance() that
    // makes a manager on demand and installs it, so current() then returns that same one.
    ResourceManager::set_instance(nullptr);
    EXPECT_EQ(ResourceManager::current(), nullptr);
    ResourceManager& made = ResourceManager::instance();
    const ResourceManager::Handle handle = ResourceManager::current();
    EXPECT_EQ(handle.get(), &made);
    auto replacement = std::make_shared<ResourceManager>();
    ResourceManager::set_instance(replacement);
    EXPECT_EQ(&ResourceManager::instance(), replacement.get());
}

TEST_F(ResourceManagerTest, AWorkerLoadingBesideTheMainThreadSharesThePictures)
{
    write_png("data/pics/shared.png", 8, 8, 0xFF00FF00);
    // The worker installs the handle the main thread made, as the bug loading screen's worker does.
    ResourceManager::instance();
    // current() does not create a manager, so instance() has to be called first or the handle
    // would be null.
    const ResourceManager::Handle handle = ResourceManager::current();
    ASSERT_NE(handle, nullptr);
    std::shared_ptr<Kite::Image> from_worker;
    std::thread worker([&] {
        // The handle is the one already installed, so both threads work on one manager. With a
        // manager of its own the worker would load a second picture and the final comparison would
        // fail.
        ResourceManager::set_instance(handle);
        for (int i = 0; i < 20; ++i)
            from_worker = ResourceManager::instance().get_image("loading", "data/pics/shared");
    });
    std::shared_ptr<Kite::Image> from_main;
    for (int i = 0; i < 20; ++i)
        from_main = cache().get_image("loading", "data/pics/shared");
    // from_worker may be read only after the join. The checks that can leave the test early stand
    // before the thread starts or after this line, because destroying a std::thread that is still
    // joinable ends the process.
    worker.join();
    ASSERT_NE(from_main, nullptr);
    EXPECT_EQ(from_main, from_worker);
}

TEST_F(ResourceManagerTest, ButtonPicturesFallBackToTheNormalOne)
{
    write_png("data/b/full_normal.png", 2, 2, 0xFF000001);
    write_png("data/b/full_active.png", 2, 2, 0xFF000002);
    write_png("data/b/full_selected.png", 2, 2, 0xFF000003);
    write_png("data/b/full_disabled.png", 2, 2, 0xFF000004);
    write_png("data/b/only_normal_normal.png", 2, 2, 0xFF000005);
    write_png("data/b/plain.png", 2, 2, 0xFF000006);
    write_png("data/b/plain_selected.png", 2, 2, 0xFF000007);

    struct Case {
        const char* base;
        const char *normal, *active, *selected, *disabled;
    };
    // The expected suffix for each state. "full" has a file for all four; "only_normal" has just
    // the normal one, which serves the other three; "plain" has no "_normal" file, so the bare
    // name is the normal picture, and only selected has its own.
    for (const Case& c : {Case{"data/b/full", "_normal", "_active", "_selected", "_disabled"},
                          Case{"data/b/only_normal", "_normal", "_normal", "_normal", "_normal"},
                          Case{"data/b/plain", "", "", "_selected", ""}}) {
        oxlin::kite::ImagePushButton button;
        set_button_images(button, "buttons", c.base);
        const std::string base = c.base;
        // Asks the same group that set_button_images was given, so the cache returns the very
        // pointers the button holds.
        auto picture = [&](const char* suffix) { return cache().get_image("buttons", base + suffix); };
        // Without this check a missing normal picture would compare null with null and pass.
        ASSERT_NE(picture(c.normal), nullptr) << base;
        EXPECT_EQ(button.normal_image(), picture(c.normal)) << base;
        EXPECT_EQ(button.active_image(), picture(c.active)) << base;
        EXPECT_EQ(button.selected_image(), picture(c.selected)) << base;
        EXPECT_EQ(button.disabled_image(), picture(c.disabled)) << base;
    }
}

// Only alpha 255 counts as opaque, so 254 is already transparent. Pixels lie row by row, y * width
// + x: (2, 1) is index 1 * 3 + 2 = 5. The cases at x = 3 and y = 2 are the first positions past
// the edges, where a missing range check would read a wrong pixel.
TEST(IsPixelTransparent, OutsideThePictureAndBelowFullAlpha)
{
    Kite::MemoryImage image;
    image.Create(3, 2);
    std::uint32_t* bits = image.GetBits();
    bits[0] = 0xFF000000;     // (0, 0) opaque black
    bits[1] = 0xFEFFFFFF;     // (1, 0) alpha 254
    bits[3 + 2] = 0xFFFFFFFF; // (2, 1) opaque
    struct Case {
        int x, y;
        bool transparent;
    };
    for (const Case& c : {Case{0, 0, false}, Case{1, 0, true}, Case{2, 1, false}, Case{1, 1, true}, Case{-1, 0, true},
                          Case{0, -1, true}, Case{3, 0, true}, Case{0, 2, true}})
        EXPECT_EQ(is_pixel_transparent(image, Point2<int>(c.x, c.y)), c.transparent) << c.x << "," << c.y;
}

// The size is the largest position plus dimension on each axis, taken separately. tall reaches 10
// + 30 = 40 across and 5 + 80 = 85 down, wide reaches 60 and 20, so the parent becomes 60 x 85.
TEST(FitControlToChildren, TheFurthestEdgesOfTheChildren)
{
    oxlin::kite::Control parent;
    parent.set_dimensions(Dimensions2<int>(50, 50));
    oxlin::kite::Control tall;
    tall.set_position(Point2<int>(10, 5));
    tall.set_dimensions(Dimensions2<int>(30, 80));
    oxlin::kite::Control wide;
    wide.set_dimensions(Dimensions2<int>(60, 20));
    parent.add_child(tall);
    parent.add_child(wide);
    fit_control_to_children(parent);
    EXPECT_EQ(parent.dimensions(), Dimensions2<int>(60, 85));

    oxlin::kite::Control empty;
    empty.set_dimensions(Dimensions2<int>(50, 50));
    // The old 50 x 50 is not kept as a minimum: with no children the control shrinks to nothing.
    fit_control_to_children(empty);
    EXPECT_EQ(empty.dimensions(), Dimensions2<int>(0, 0));
}

} // namespace
