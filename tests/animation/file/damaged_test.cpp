// Damaged animation files: every cut of a sample and impossible counts are refused, logged, and leave the given
// animation as it was.
#include <cstring>

#include "animation/file/animation_loading.h"
#include "animation/scene/texture_controllers.h"
#include "tests/animation/file/file_fixtures.h"

namespace file_test {
namespace {

constexpr std::size_t header_size = 21;

a3d::Animation sample()
{
    a3d::Animation animation;
    auto object = quad("sample");
    object->material().add_controller(alpha_controller({{0, 0}, {1, 1}}));
    object->material().map().add_frame_record("FRAMEMARK");
    auto texture = boost::make_shared<a3d::TextureAnimationController>();
    auto switcher = boost::make_shared<a3d::TextureSwitcher>();
    switcher->add_key(0, 0);
    texture->set_animation(switcher);
    object->material().map().add_controller(texture);
    object->add_controller(boost::make_shared<a3d::VisibilityController>());
    animation.objects.push_back(object);
    animation.transformations["hand"].set_position_interpolator(
        position_track({{0, Vec3(12345.5f, 0, 0)}, {1, Vec3(1, 1, 1)}}));
    animation.cameras["main"] = boost::make_shared<a3d::Camera>();
    animation.camera_names = boost::make_shared<a3d::Animation::CameraTrack>();
    animation.camera_names->add_key({"main", 0});
    animation.fog.set_enabled(true);
    animation.fog.add_controller(boost::make_shared<a3d::FogDensityController>());
    return animation;
}

class DamagedFiles : public InFolder {
protected:
    // Loads the bytes into an animation holding one object; true when the load was refused as it should be.
    ::testing::AssertionResult refused(const std::string& bytes)
    {
        write("data/bad.a3d", bytes);
        a3d::Animation animation;
        animation.objects.push_back(quad("kept"));
        animation.looping = true;
        if (a3d::load_animation(animation, "data/bad.a3d", 2, images))
            return ::testing::AssertionFailure() << "loaded";
        if (animation.objects.size() != 1 || animation.objects[0]->name() != "kept" || !animation.looping)
            return ::testing::AssertionFailure() << "the animation changed";
        if (error_text().find("Cannot read animation file data/bad.a3d") == std::string::npos)
            return ::testing::AssertionFailure() << "not logged: " << error_text();
        return ::testing::AssertionSuccess();
    }
    Images images;
    RecordingSounds sounds;
};

TEST_F(DamagedFiles, EveryCutOfASampleIsRefused)
{
    const std::string whole = written(sample());
    {
        write("data/whole.a3d", whole);
        a3d::Animation animation;
        ASSERT_TRUE(a3d::load_animation(animation, "data/whole.a3d", 2, images));
        ASSERT_EQ(animation.objects.size(), 1u);
    }
    for (std::size_t size = 0; size < whole.size(); ++size)
        ASSERT_TRUE(refused(whole.substr(0, size))) << "cut at " << size << " of " << whole.size();
    EXPECT_TRUE(images.paths.size() == 1u) << "only the whole file loads textures";
}

void put_u32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    ASSERT_LE(at + 4, bytes.size());
    std::memcpy(&bytes[at], &value, 4);
}

std::size_t find_bytes(const std::string& bytes, const void* pattern, std::size_t size)
{
    const std::size_t at = bytes.find(std::string(static_cast<const char*>(pattern), size));
    EXPECT_NE(at, std::string::npos);
    return at;
}

TEST_F(DamagedFiles, ImpossibleCountsAreRefused)
{
    // Objects, then (in a file without objects) tracks and cameras, follow the version.
    std::string objects = written(sample());
    put_u32(objects, header_size + 4, 0xFFFFFFFFu);
    EXPECT_TRUE(refused(objects));

    a3d::Animation lists;
    lists.transformations["t"];
    lists.cameras["c"] = boost::make_shared<a3d::Camera>();
    std::string tracks = written(lists);
    put_u32(tracks, header_size + 8, 0xFFFFFFFFu);
    EXPECT_TRUE(refused(tracks));

    a3d::Animation camera_list;
    camera_list.cameras["c"] = boost::make_shared<a3d::Camera>();
    std::string cameras = written(camera_list);
    put_u32(cameras, header_size + 12, 0xFFFFFFFFu);
    EXPECT_TRUE(refused(cameras));

    // Vertices: the object record's version, the mesh version, the (empty) index list, then the vertex count.
    a3d::Animation no_indices;
    no_indices.objects.push_back(quad("v"));
    no_indices.objects[0]->mesh().set_indices({});
    std::string vertices = written(no_indices);
    put_u32(vertices, header_size + 20, 0xFFFFFFFFu);
    EXPECT_TRUE(refused(vertices));

    // Frames: the count stands before the first frame record's kind and name.
    const std::string base = written(sample());
    std::string frames = base;
    const char mark[] = "FRAMEMARK";
    put_u32(frames, find_bytes(base, mark, 9) - 12, 0xFFFFFFFFu);
    EXPECT_TRUE(refused(frames));

    // Keys: the count stands before the first key, whose value starts with 12345.5.
    std::string keys = base;
    const float first = 12345.5f;
    put_u32(keys, find_bytes(base, &first, 4) - 4, 0xFFFFFFFFu);
    EXPECT_TRUE(refused(keys));
}

} // namespace
} // namespace file_test
