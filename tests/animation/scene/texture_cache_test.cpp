// The texture cache: keys, sharing while an image lives, the reports of a missing texture, and use from several
// threads.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "animation/scene/texture_cache.h"
#include "appframework/fonts/font_host.h"
#include "platform/ui/message_box_testing.h"
#include "tests/animation/scene/scene_fixtures.h"
#include "tests/oxlin/core/log_capture.h"
#include "tests/support/temp_dir.h"

namespace scene_test {
namespace {

namespace a3d = oxlin::kite::a3d;

// The key that the name and folder used by wood() must produce: lower case, forward slashes,
// folder and name joined by one slash, and no extension.
const std::string wood_key = "data/anims/tex/wood";

// Gives each test a cache of its own instead of the shared instance, so no image carries over from
// one test to the next, and sends the info log to a file that the tests can read back.
class Cache : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Log filters and recorded message boxes live outside the fixture, so what an earlier test
        // left there has to go before this one counts its own.
        oxlin::testing::reset_log_filters();
        platform::testing::clear_shown_message_boxes();
        saved_ = oxlin::info_log.set_sink(&log_.stream);
    }
    // Runs before the members are destroyed, so the log stops writing to log_ while that stream
    // still exists.
    void TearDown() override { oxlin::info_log.set_sink(saved_); }

    std::shared_ptr<Kite::Image> wood(int flags) { return cache_.get("Tex\\Wood.PNG", "Data\\Anims", loader_, flags); }

    // Must stay declared before log_, whose file lies in this folder. Members are destroyed in
    // reverse order, so the log goes before the folder.
    ox_test::TempDir dir_;
    ox_test::FileLog log_{dir_.str() + "/info.log"};
    oxlin::LogStream* saved_ = nullptr;
    a3d::TextureCache cache_;
    RecordingLoader loader_;
};

TEST_F(Cache, KeysAndSharing)
{
    // Holding the image keeps it alive, which is what lets the second request share it without
    // another load.
    const auto first = wood(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(loader_.paths, std::vector<std::string>{wood_key});
    EXPECT_EQ(wood(0), first);
    EXPECT_EQ(loader_.paths.size(), 1u);

    struct Case {
        const char* name;
        const char* folder;
        const char* key;
    };
    // The cut is made at the last dot of the whole name, even one in a folder part: "a.b/c"
    // becomes "a", while "two.dots.tga" keeps its first dot. An empty folder adds no slash, and a
    // folder that already ends in one gets no second.
    const Case cases[] = {{"a.b/c", "", "a"},
                          {"Wood.PNG", "data/", "data/wood"},
                          {"x\\Y", "Z", "z/x/y"},
                          {"plain", "", "plain"},
                          {"two.dots.tga", "d", "d/two.dots"}};
    for (const Case& c : cases)
        EXPECT_EQ(a3d::TextureCache::key_of(c.name, c.folder), c.key) << c.name;
}

TEST_F(Cache, EmptyNameIsNothing)
{
    // An empty name returns null under each of the three flags, before the loader, the log or a
    // message box is touched.
    for (int flags : {0, 1, 2})
        EXPECT_EQ(cache_.get("", "data", loader_, flags), nullptr);
    EXPECT_TRUE(loader_.paths.empty());
    EXPECT_EQ(log_.text(), "");
    EXPECT_TRUE(platform::testing::shown_message_boxes().empty());
}

TEST_F(Cache, MissingTextureReports)
{
    loader_.missing = {wood_key};
    const std::string text = "File :" + wood_key + " not found!";

    // With flag 0 a missing texture is written to the log and shows no box.
    EXPECT_EQ(wood(0), nullptr);
    const std::string logged = log_.text();
    EXPECT_NE(logged.find(text), std::string::npos) << logged;
    EXPECT_NE(logged.find("animationA3d"), std::string::npos) << logged;
    EXPECT_TRUE(platform::testing::shown_message_boxes().empty());

    // Flag 1 reports the same text in a message box.
    EXPECT_EQ(wood(1), nullptr);
    const auto boxes = platform::testing::shown_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));

    // Taken after the request with flag 1, so whatever that one logged is already included and the
    // comparison concerns flag 2 alone, which reports nothing.
    const std::string before = log_.text();
    EXPECT_EQ(wood(2), nullptr);
    EXPECT_EQ(log_.text(), before);
    EXPECT_EQ(platform::testing::shown_message_boxes().size(), 1u);
    // Nothing was cached: every request asked the loader.
    EXPECT_EQ(loader_.paths.size(), 3u);
}

TEST_F(Cache, ReleasedImagesAndClearingLoadAgain)
{
    // The returned pointer is the only owner, because the cache does not keep an image alive.
    // Resetting it destroys the image, and the next request has to load again.
    wood(2).reset();
    EXPECT_NE(wood(2), nullptr);
    EXPECT_EQ(loader_.paths.size(), 2u);

    // The third load, since the image of the previous request died with its temporary. Clearing
    // then forgets the entry although this image still lives, so the fourth load gives a different
    // one.
    const auto held = wood(2);
    cache_.clear();
    const auto again = wood(2);
    EXPECT_NE(again, held);
    EXPECT_EQ(loader_.paths.size(), 4u);
}

// A loader that asks the cache itself, as an image made of other textures would.
class NestedLoader : public a3d::AnimationLoaderBase {
public:
    explicit NestedLoader(a3d::TextureCache& cache) : cache_(cache) {}
    std::shared_ptr<Kite::Image> load_image(const std::string& path) override
    {
        // Re-enters the cache while the cache is still waiting for this loader. A plain mutex held
        // across the load call would deadlock here.
        if (path == "outer")
            inner_ = cache_.get("inner", "", inner_loader_, 2);
        return inner_loader_.load_image(path);
    }
    RecordingLoader inner_loader_;

private:
    a3d::TextureCache& cache_;
    std::shared_ptr<Kite::Image> inner_;
};

TEST_F(Cache, LoaderMayAskTheCache)
{
    NestedLoader nested(cache_);
    EXPECT_NE(cache_.get("outer", "", nested, 2), nullptr);
    // The inner request finishes before the outer path is recorded, hence this order.
    EXPECT_EQ(nested.inner_loader_.paths, (std::vector<std::string>{"inner", "outer"}));
}

// Lets both callers into the loader before either leaves it (bounded, so a cache that serialised its loads
// would still end the test).
class MeetingLoader : public a3d::AnimationLoaderBase {
public:
    std::shared_ptr<Kite::Image> load_image(const std::string&) override
    {
        std::unique_lock<std::mutex> hold(mutex_);
        ++inside_;
        changed_.notify_all();
        // Waiting releases the mutex, so the second caller can come in and wake the first. The
        // wait stands on the left of the "or" so that it is not skipped once met_ is true, and a
        // timeout cannot turn met_ back to false.
        met_ = changed_.wait_for(hold, std::chrono::seconds(5), [this] { return inside_ >= 2; }) || met_;
        return std::make_shared<Kite::MemoryImage>();
    }
    bool met()
    {
        std::lock_guard<std::mutex> hold(mutex_);
        return met_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int inside_ = 0;
    bool met_ = false;
};

TEST_F(Cache, TwoThreadsMissingOneKeyBothGetAnImage)
{
    MeetingLoader loader;
    std::shared_ptr<Kite::Image> results[2];
    std::thread threads[2];
    // The index is captured by value because the loop goes on changing it. Each thread writes only
    // its own slot, and the slots are read after both joins, so they need no lock.
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] { results[i] = cache_.get("shared", "", loader, 0); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(loader.met());
    EXPECT_NE(results[0], nullptr);
    EXPECT_NE(results[1], nullptr);
    // The later store stands: a third request gets one of the two.
    const auto third = cache_.get("shared", "", loader_, 0);
    // Both results are still held, so whichever image the cache kept is alive and loader_ is not
    // asked.
    EXPECT_TRUE(third == results[0] || third == results[1]);
    EXPECT_TRUE(loader_.paths.empty());
}

TEST_F(Cache, OneInstance) { EXPECT_EQ(&a3d::TextureCache::instance(), &a3d::TextureCache::instance()); }

// Stands in for the application's image resources.
class ImageHost : public Kite::FontHost {
public:
    // Records the path it was asked for and hands out one fixed image, so the test can check both
    // what reached the application and that the same image came back.
    std::shared_ptr<Kite::Image> GetImageByPath(const std::string& path, bool) override
    {
        asked = path;
        return image;
    }
    void ShowErrorMessage(const std::string&) override {}
    HWND GetMainWindow() override { return nullptr; }
    Kite::MemoryImageHost* GetMemoryImageHost() override { return nullptr; }
    std::string asked;
    std::shared_ptr<Kite::Image> image = std::make_shared<Kite::MemoryImage>();
};

TEST_F(Cache, DefaultLoaderAsksTheApplication)
{
    ImageHost host;
    Kite::SetGlobalFontHost(&host);
    a3d::DefaultAnimationLoader loader;
    const auto image = cache_.get("Tex/Wood.png", "data", loader, 0);
    // The global pointer refers to a local object, so it is cleared before that object goes out of
    // scope and before a failing check could matter.
    Kite::SetGlobalFontHost(nullptr);
    // The application receives the cache's key, in lower case and without the extension, and not
    // the name as it was given.
    EXPECT_EQ(host.asked, "data/tex/wood");
    EXPECT_EQ(image, host.image);
}

} // namespace
} // namespace scene_test
