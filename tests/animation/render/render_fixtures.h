#pragma once
// Shared by the render tests: a destination that records the triangles drawn into it with the drawing state of
// the context that drew them, textures, scenes of hand-built objects, and a sound service that records its calls.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "animation/file/animation.h"
#include "animation/file/animation_sounds.h"
#include "animation/render/render_chunks.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"

namespace render_test {

namespace a3d = oxlin::kite::a3d;
using oxlin::math::Matrix4;
using Vec3 = oxlin::math::Vector3<float>;

// One BltTrianglesTex or BltTrianglesTex3D call.
struct DrawCall {
    bool three_d = false;
    Kite::Image* texture = nullptr;
    std::vector<Kite::TriangleVertex> vertices;
    int count = 0;
    Kite::Color color;
    int draw_mode = 0;
    bool colorize = false;
    bool no_culling = false;
    bool wrap[4] = {false, false, false, false}; // U, V, U1, V1
    bool fog_enabled = false;
    float fog_density = 0;
    Kite::Color fog_color;
    Kite::Image* second = nullptr;
    Matrix4 world, view, projection, texture0, texture1;
};

class Recorder : public Kite::Image {
public:
    Recorder(int width = 800, int height = 600)
    {
        mWidth = width;
        mHeight = height;
    }
    void BltTrianglesTex(Kite::Image* texture, const Kite::TriangleVertex* triangles, int count, const Kite::Rect&,
                         const Kite::Color&, int, float, float, bool) override
    {
        record(false, texture, triangles, count);
    }
    void BltTrianglesTex3D(Kite::Image* texture, const Kite::TriangleVertex* triangles, int count, const Kite::Rect&,
                           const Kite::Color&, int, std::intptr_t, std::intptr_t, std::intptr_t) override
    {
        record(true, texture, triangles, count);
    }

    std::vector<DrawCall> calls;

private:
    void record(bool three_d, Kite::Image* texture, const Kite::TriangleVertex* triangles, int count);
};

// A memory image of one colour.
std::shared_ptr<Kite::MemoryImage> texture(int w, int h, std::uint32_t argb = 0xFFFFFFFFu);

// A quad of the size with its corner at (x, y) in scene coordinates (y up), z given, its texture upright on
// screen, indices 0 1 2 0 2 3; drawn with the texture, a white diffuse colour and alpha 1.
boost::shared_ptr<a3d::Object> quad(std::shared_ptr<Kite::Image> image, float x, float y, float w, float h,
                                    float z = 0);
// A mesh of n copies of one triangle.
boost::shared_ptr<a3d::Object> triangles(std::shared_ptr<Kite::Image> image, int n);
boost::shared_ptr<a3d::Animation> scene(std::vector<boost::shared_ptr<a3d::Object>> objects);

// Every field of two vertices, with a tolerance for the floats.
void expect_vertex(const Kite::TriangleVertex& v, float x, float y, float u, float v_, const char* what);

// Channels of two ARGB colours within 2 of each other (the software rasteriser's filter may lose a step).
::testing::AssertionResult near_color(std::uint32_t actual, std::uint32_t expected);

// Records every call; sound ids are answered with their lengths from the table (0 when absent) and every play
// gets the next instance id from 100.
class RecordingSounds : public a3d::AnimationSounds {
public:
    RecordingSounds() { previous_ = a3d::set_animation_sounds(this); }
    ~RecordingSounds() override { a3d::set_animation_sounds(previous_); }

    boost::shared_ptr<int> load_sound_by_path(const std::string&, bool) override { return boost::make_shared<int>(-1); }
    int play_sound_source(int sound_id, bool loop) override
    {
        log.push_back("play " + std::to_string(sound_id) + (loop ? " loop" : ""));
        return next_instance++;
    }
    void stop_sound(int instance) override { log.push_back("stop " + std::to_string(instance)); }
    void fade_in_sound(int instance, double speed) override
    {
        log.push_back("fade in " + std::to_string(instance) + " " + std::to_string(speed));
    }
    void fade_out_sound(int instance, bool stop, double speed) override
    {
        log.push_back("fade out " + std::to_string(instance) + (stop ? " stop " : " ") + std::to_string(speed));
    }
    float get_sound_length(int sound_id) override
    {
        const auto found = lengths.find(sound_id);
        return found != lengths.end() ? found->second : 0.0f;
    }
    void set_sound_position(int instance, float seconds) override
    {
        log.push_back("position " + std::to_string(instance) + " " + std::to_string(seconds));
    }

    std::map<int, float> lengths;
    std::vector<std::string> log;
    int next_instance = 100;

private:
    a3d::AnimationSounds* previous_ = nullptr;
};

// A cue whose variants hold the given sound ids.
boost::shared_ptr<a3d::Animation::SoundInfo> cue(const std::string& name, float start, std::vector<int> ids,
                                                 bool loop = false, float stop = 0, bool fade_in = false);
// An object whose alpha is keyed from 0 to `end` seconds, so that the animation's play time is `end`.
boost::shared_ptr<a3d::Object> keyed_until(float end);

} // namespace render_test
