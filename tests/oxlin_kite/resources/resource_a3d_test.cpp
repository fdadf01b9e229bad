// The a3d animation resource over the animation system's installable file functions.
#include "oxlin_kite/resources/resource_a3d.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <boost/make_shared.hpp>

#include "tests/appframework/resources/resource_support.h"

namespace {

using oxlin::kite::a3d::Animation;

// Animations are opaque here: the fake hands out pointers into tokens it owns and never looks through them.
class FakeAnimationFiles : public oxlin::kite::A3dAnimationFiles {
public:
    boost::shared_ptr<Animation> create_animation_default(const std::string& path, int flags) override
    {
        // The call is recorded before the outcome is chosen, so a failed creation is listed as
        // well.
        created.push_back({path, flags});
        if (path.find("missing") != std::string::npos)
            return boost::shared_ptr<Animation>();
        // The aliasing constructor used below shares ownership of this int while exposing its
        // address as an animation. The token lives as long as the last copy of the pointer, and
        // live animations have distinct addresses, which the identity check after a reload relies
        // on.
        auto token = boost::make_shared<int>(0);
        return boost::shared_ptr<Animation>(token, reinterpret_cast<Animation*>(token.get()));
    }
    bool load_animation_default(Animation& animation, const std::string& path, int flags) override
    {
        // Only the address is kept, to be compared with the animation the resource holds.
        reloaded.push_back({&animation, path, flags});
        return true;
    }
    std::uint32_t memory_size(const Animation&) override { return 272; }

    struct Reload {
        Animation* animation;
        std::string path;
        int flags;
    };
    std::vector<std::pair<std::string, int>> created;
    std::vector<Reload> reloaded;
};

class ResourceA3d : public resource_test::ResourceFixture {
protected:
    ResourceA3d()
    {
        host.registry.register_loader("a3d::animation", boost::make_shared<oxlin::kite::ResourceA3dLoader>());
    }
    // The tests install a raw pointer to the files member. This body runs before members are
    // destroyed, so the global pointer is cleared while its target still exists, and the next test
    // starts with nothing installed.
    ~ResourceA3d() override { oxlin::kite::set_a3d_animation_files(nullptr); }

    FakeAnimationFiles files;
};

TEST_F(ResourceA3d, WithoutTheAnimationSystemEveryAnimationIsUnloaded)
{
    // The file does exist, so the unloaded state comes from the functions not being installed.
    dir.write("data/a.a3d", "x");
    oxlin::kite::ResourceA3d resource("data/a.a3d", "");
    EXPECT_TRUE(resource.is_unloaded());
    EXPECT_FALSE(resource.is_in_use());
    EXPECT_EQ(resource.memory_size(), 0u);
    EXPECT_FALSE(oxlin::kite::load_a3d_animation("data/a.a3d"));
}

TEST_F(ResourceA3d, AChangedFileIsReadAgainIntoTheSameAnimation)
{
    oxlin::kite::set_a3d_animation_files(&files);
    dir.write("data/a.a3d", "x");
    // Access and modification times are set explicitly, so the test does not depend on the clock
    // or on how finely the file system records time.
    const timespec before[2] = {{5000000, 0}, {5000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir.path() / "data/a.a3d").c_str(), before, 0), 0);

    oxlin::kite::ResourceA3d resource("data/a.a3d", "");
    ASSERT_FALSE(resource.is_unloaded());
    EXPECT_EQ(files.created, (std::vector<std::pair<std::string, int>>{{"data/a.a3d", 2}}));
    EXPECT_EQ(resource.memory_size(), 272u);
    EXPECT_FALSE(resource.is_in_use());
    int calls = 0;
    resource.add_reload_listener([&] { ++calls; });

    // The modification time has not moved since creation, so this refresh reads nothing.
    resource.refresh();
    EXPECT_TRUE(files.reloaded.empty());
    const timespec after[2] = {{6000000, 0}, {6000000, 0}};
    // Only the time changes, from 5000000 to 6000000 seconds; the content is still the same byte,
    // and that is enough to cause a reload.
    ASSERT_EQ(utimensat(AT_FDCWD, (dir.path() / "data/a.a3d").c_str(), after, 0), 0);
    resource.refresh();
    ASSERT_EQ(files.reloaded.size(), 1u);
    // The reload fills the existing object, so pointers handed out earlier still refer to the
    // current animation.
    EXPECT_EQ(files.reloaded[0].animation, resource.animation().get());
    EXPECT_EQ(files.reloaded[0].path, "data/a.a3d");
    EXPECT_EQ(files.reloaded[0].flags, 2);
    EXPECT_EQ(calls, 0); // animations reload without telling the listeners

    EXPECT_TRUE(oxlin::kite::load_a3d_animation("data/a.a3d"));
    EXPECT_FALSE(oxlin::kite::load_a3d_animation("data/missing.a3d"));
}

} // namespace
