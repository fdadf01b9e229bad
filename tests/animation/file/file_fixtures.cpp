/*
 * Turns animations into bytes and back in memory, builds small scene parts by hand, and gives each
 * test a folder and an error log of its own. The in-memory path is written, then read_back, which
 * round_trip joins; the InFolder writers put the same kind of stream on disk for the loaders.
 * InFolder changes the process's current folder and the error log's sink, and its destructor must
 * put both back before its members go.
 */
#include "tests/animation/file/file_fixtures.h"

#include "animation/file/animation_file.h"
#include "tests/oxlin/core/log_capture.h"

namespace file_test {

std::string written(const a3d::Animation& animation, const a3d::A3dWriteOptions& options)
{
    std::stringbuf buffer;
    oxlin::io::OStream out(&buffer);
    out.write_header();
    a3d::write_animation(out, animation, options);
    EXPECT_TRUE(out.good());
    return buffer.str();
}

// The header is read first because written puts it in front of the body. Nothing here clears the
// animation when the stream fails.
bool read_back(const std::string& bytes, a3d::Animation& animation)
{
    std::stringbuf buffer(bytes);
    oxlin::io::IStream in(&buffer);
    in.read_header();
    a3d::read_animation(in, animation);
    return in.good();
}

// A failed read is reported but still returns the animation, so callers never get null.
std::unique_ptr<a3d::Animation> round_trip(const a3d::Animation& animation, const a3d::A3dWriteOptions& options)
{
    auto read = std::make_unique<a3d::Animation>();
    EXPECT_TRUE(read_back(written(animation, options), *read));
    return read;
}

// The corners run around the rectangle from (x, y), and the two triangles share the diagonal from
// corner 0 to corner 2.
boost::shared_ptr<a3d::Object> quad(const std::string& name, float x, float y, float w, float h)
{
    auto object = boost::make_shared<a3d::Object>();
    object->set_name(name);
    std::vector<a3d::Vertex> vertices(4);
    vertices[0].position = Vec3(x, y, 0);
    vertices[1].position = Vec3(x + w, y, 0);
    vertices[2].position = Vec3(x + w, y + h, 0);
    vertices[3].position = Vec3(x, y + h, 0);
    object->mesh().set_vertices(vertices);
    object->mesh().set_indices({0, 1, 2, 0, 2, 3});
    object->set_render_type(0);
    object->material().map().set_texture_name(name + ".png");
    return object;
}

oxlin::RefPtr<g::LinearInterpolator<g::LinearKey<float>>> float_track(std::vector<std::pair<float, float>> keys)
{
    auto* track = new g::LinearInterpolator<g::LinearKey<float>>();
    // The pairs hold the time first, the keys the value first.
    for (const auto& [time, value] : keys)
        track->add_key({value, time});
    return oxlin::RefPtr<g::LinearInterpolator<g::LinearKey<float>>>(track);
}

boost::shared_ptr<a3d::AlphaController> alpha_controller(std::vector<std::pair<float, float>> keys)
{
    auto controller = boost::make_shared<a3d::AlphaController>();
    controller->set_interpolator(float_track(std::move(keys)));
    // The range follows the keys, so the interpolator has to be set before this call.
    controller->update_time_range();
    controller->set_loop_mode(0);
    return controller;
}

oxlin::RefPtr<g::LinearInterpolator<g::LinearKey<Vec3>>> position_track(std::vector<std::pair<float, Vec3>> keys)
{
    auto* track = new g::LinearInterpolator<g::LinearKey<Vec3>>();
    for (const auto& [time, value] : keys)
        track->add_key({value, time});
    return oxlin::RefPtr<g::LinearInterpolator<g::LinearKey<Vec3>>>(track);
}

struct InFolder::Log {
    explicit Log(const std::string& path) : file(path) { saved = oxlin::error_log.set_sink(&file.stream); }
    // The old sink returns before the file member is destroyed, so the error log never points at a
    // closed stream.
    ~Log() { oxlin::error_log.set_sink(saved); }
    ox_test::FileLog file;
    oxlin::LogStream* saved = nullptr;
};

// The old folder is noted in the initializer list, before the body changes it.
InFolder::InFolder() : previous_(std::filesystem::current_path())
{
    oxlin::testing::reset_log_filters();
    std::filesystem::current_path(dir_.path());
    log_ = std::make_unique<Log>(dir_.str() + "/error.log");
}

InFolder::~InFolder()
{
    // The log is released first, while its folder is still there; then the process steps out of
    // the folder before dir_ is destroyed.
    log_.reset();
    std::filesystem::current_path(previous_);
}

void InFolder::write_animation(const std::string& relative, const a3d::Animation& animation,
                               const a3d::A3dWriteOptions& options)
{
    write(relative, written(animation, options));
}

void InFolder::write_sound_list(const std::string& relative, const a3d::Animation& cues, std::int32_t version,
                                std::int32_t cue_version)
{
    std::stringbuf buffer;
    oxlin::io::OStream out(&buffer);
    out.write_header();
    a3d::write_sound_list(out, cues, version, cue_version);
    write(relative, buffer.str());
}

std::string InFolder::error_text() const
{
    // Lines may still wait in the stream's buffer, and text() would miss them without the flush.
    oxlin::error_log.sink()->flush();
    return log_->file.text();
}

} // namespace file_test
