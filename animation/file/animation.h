#pragma once
// One loaded keyframed scene: its objects in file order, the named cameras with the track that picks the active
// one, the named transformation tracks other animations attach to, the fog, the sound cues of its sound list and
// the render chunks last built for a time.
//
// An animation is shared (boost::shared_ptr) between the resource that loaded it and every player drawing it at its
// own time. All of them go through set_time, which does nothing for the time last applied, so several players at one
// time cost one update. The members carry the names the file and render code use for them; the animation checks
// nothing, the reader and the loader fill them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "animation/keys/interpolator.h"
#include "animation/keys/transformation_controller.h"
#include "animation/scene/camera.h"
#include "animation/scene/fog.h"
#include "animation/scene/object.h"
#include "animation/scene/texture_cache.h"
#include "appframework/base/color.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
}

namespace oxlin::kite::a3d {

class Animation {
public:
    // The renderer's chunk types: screen-space chunks of the flat path, untransformed ones of the 3D path.
    struct RenderChunk;
    struct RenderChunkUT;

    // One sound cue of the sound list.
    struct SoundInfo {
        std::string name;
        // Handles of loaded sounds; each holds the sound id given to the sound player, and holding it keeps the
        // sound loaded.
        std::vector<boost::shared_ptr<int>> variants;
        bool fade_in = false;
        bool loop = false;
        float start_time = 0;
        // 0: the cue is never stopped.
        float stop_time = 0;
    };

    // The screen rectangle of the flat chunks.
    struct Bounds {
        float min_x = 0;
        float min_y = 0;
        float max_x = 0;
        float max_y = 0;
    };

    using CameraTrack = g::DiscreteInterpolator<g::DiscreteKey<std::string>>;

    Animation();
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;
    // Take over the other's scene (which is left empty); the fog's controllers drive this animation's fog.
    Animation(Animation&& other);
    Animation& operator=(Animation&& other);

    // Empties cameras, the camera track, objects, tracks and cues and drops the chunks; the fog, the 3D flag, the
    // file values and the looping flag stay.
    void clear();
    // Drops both chunk lists so that the next draw rebuilds them (after objects were moved by hand).
    void clear_render_chunks();
    // Applies time t to the scene; nothing for the time last applied.
    void set_time(float t);
    // The time at which the last animated part ends; 0 when nothing is keyed.
    float play_time() const;
    // The screen matrix of a named transformation track at time t; the identity for an unknown name.
    math::Matrix4 object_transformation(const std::string& name, float t);
    // Appends every object named exactly name, in object order.
    void find_objects(const std::string& name, std::vector<boost::shared_ptr<Object>>& out) const;
    void load_textures(AnimationLoaderBase& loader, const std::string& folder, int flags);
    // Offers the image to every object's material; true when one took it.
    bool set_texture(const std::string& name, std::shared_ptr<Kite::Image> image);
    // An estimate: the animation itself and its objects.
    int memory_size() const;

    // ---- drawing and hit tests (animation/render/) ----------------------------------------------------------
    // Draws the scene at t placed by the instance matrix: through the camera when is_3d, else flat in batches.
    // draw_mode -1 keeps each material's mode, another value replaces it; draw_mode_filter -1 draws every chunk,
    // another value only the chunks whose material has that mode.
    void render(Kite::Graphics* g, const math::Matrix4& instance, float t, Kite::Color color, int draw_mode,
                int draw_mode_filter);
    // render with the instance matrix scale(s, s, s) x translation(x, y, 0) and no filter.
    void render_at(Kite::Graphics* g, float x, float y, float t, float scale, Kite::Color color, int draw_mode);
    void render_t(Kite::Graphics* g, const math::Matrix4& instance, float t, Kite::Color color, int draw_mode,
                  int draw_mode_filter);
    void render_ut(Kite::Graphics* g, const math::Matrix4& instance, float t, Kite::Color color, int draw_mode,
                   int draw_mode_filter);
    // Rebuild the chunk lists when t (and for the 3D chunks the view) differs from the one they were built for.
    void get_render_chunks(float t);
    void get_render_chunks_ut(float t, const math::Matrix4& view);
    void draw_chunks_ut(const std::vector<boost::shared_ptr<RenderChunkUT>>& list, Kite::Graphics* g,
                        const math::Matrix4& instance, Kite::Color color, int draw_mode, int draw_mode_filter);
    // The screen rectangle of the flat chunks at t; zeros when nothing is visible.
    Bounds dimensions(float t);
    // ARGB of the scene at a point of its own screen space at t; 0 outside dimensions (right and bottom edges
    // excluded). software draws into a 2 x 2 memory image, otherwise into the shared render target.
    std::uint32_t get_pixel(float x, float y, float t, bool software, float scale);
    // Releases the shared render target of get_pixel; the application calls it while it shuts down.
    static void release_pixel_image();

    Camera* current_camera = nullptr;
    std::map<std::string, boost::shared_ptr<Camera>> cameras;
    boost::shared_ptr<CameraTrack> camera_names;
    std::string current_camera_name;
    std::vector<boost::shared_ptr<Object>> objects;
    std::map<std::string, g::TransformationController> transformations;
    float chunk_time = -1.0f;
    float chunk_time_ut = -1.0f;
    float last_time = -1.0f;
    // The camera view the 3D chunks were built for; the identity until the first build.
    math::Matrix4 view_matrix;
    std::vector<boost::shared_ptr<RenderChunk>> chunks;
    std::vector<boost::shared_ptr<RenderChunkUT>> chunks_ut;
    bool is_3d = false;
    Fog fog;
    std::int32_t file_value_1 = -1;
    std::int32_t file_value_2 = -1;
    std::vector<boost::shared_ptr<SoundInfo>> sounds;
    bool looping = false;
};

} // namespace oxlin::kite::a3d
