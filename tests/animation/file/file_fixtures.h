#pragma once
// Shared by the animation file tests: animations written by the a3d writer and read back, scenes built by hand,
// a sound service that records what it is asked, and a folder the tests work in.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "animation/file/a3d_writer.h"
#include "animation/file/animation.h"
#include "animation/file/animation_sounds.h"
#include "animation/scene/texture_cache.h"
#include "appframework/image/memory_image.h"
#include "oxlin/io/stream.h"
#include "tests/support/temp_dir.h"

namespace file_test {

namespace a3d = oxlin::kite::a3d;
namespace g = oxlin::g;
using Vec3 = oxlin::math::Vector3<float>;
using Quat = oxlin::math::Quaternion<float>;

// A whole stream (header and body) as the writer makes it.
std::string written(const a3d::Animation& animation, const a3d::A3dWriteOptions& options = {});
// Reads a whole stream into the animation; false when the stream failed.
bool read_back(const std::string& bytes, a3d::Animation& animation);
// Written with the options and read back into a fresh animation.
std::unique_ptr<a3d::Animation> round_trip(const a3d::Animation& animation, const a3d::A3dWriteOptions& options = {});

// A quad of the given size with its corner at (x, y), with indices and a texture name.
boost::shared_ptr<a3d::Object> quad(const std::string& name, float x = 0, float y = 0, float w = 10, float h = 10);

// A linear float track with keys (time, value).
oxlin::RefPtr<g::LinearInterpolator<g::LinearKey<float>>> float_track(std::vector<std::pair<float, float>> keys);
// An alpha controller over such a track.
boost::shared_ptr<a3d::AlphaController> alpha_controller(std::vector<std::pair<float, float>> keys);
// A position track with keys (time, position).
oxlin::RefPtr<g::LinearInterpolator<g::LinearKey<Vec3>>> position_track(std::vector<std::pair<float, Vec3>> keys);

// Answers an image for every path.
class Images : public a3d::AnimationLoaderBase {
public:
    std::shared_ptr<Kite::Image> load_image(const std::string& path) override
    {
        paths.push_back(path);
        return std::make_shared<Kite::MemoryImage>();
    }
    std::vector<std::string> paths;
};

// Records the sounds loaded; the sounds whose paths it knows get ids from 1, the others -1.
class RecordingSounds : public a3d::AnimationSounds {
public:
    RecordingSounds() { previous_ = a3d::set_animation_sounds(this); }
    ~RecordingSounds() override { a3d::set_animation_sounds(previous_); }

    boost::shared_ptr<int> load_sound_by_path(const std::string& path, bool placeholder) override
    {
        loaded.push_back(path);
        placeholders.push_back(placeholder);
        const auto found = ids.find(path);
        return boost::make_shared<int>(found != ids.end() ? found->second : -1);
    }
    int play_sound_source(int, bool) override { return 0; }
    void stop_sound(int) override {}
    void fade_in_sound(int, double) override {}
    void fade_out_sound(int, bool, double) override {}
    float get_sound_length(int) override { return 0; }
    void set_sound_position(int, float) override {}

    std::map<std::string, int> ids;
    std::vector<std::string> loaded;
    std::vector<bool> placeholders;

private:
    a3d::AnimationSounds* previous_ = nullptr;
};

// Works in a fresh folder (the current folder while it lives), with the error log going to a file of its own.
class InFolder : public ::testing::Test {
protected:
    InFolder();
    ~InFolder() override;
    std::string write(const std::string& relative, const std::string& bytes) { return dir_.write(relative, bytes); }
    void write_animation(const std::string& relative, const a3d::Animation& animation,
                         const a3d::A3dWriteOptions& options = {});
    void write_sound_list(const std::string& relative, const a3d::Animation& cues, std::int32_t version,
                          std::int32_t cue_version = 3);
    std::string error_text() const;
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    ox_test::TempDir dir_;
    std::filesystem::path previous_;
    struct Log;
    std::unique_ptr<Log> log_;
};

} // namespace file_test
