/*
 * Moves a loaded scene to a point in time and answers questions about it: its length, the screen
 * matrix of a named track, objects by name. set_time is the centre; it updates the visible
 * objects, picks the camera by name and remembers the time in last_time. object_transformation
 * uses the camera as set_time left it, so set_time for the same time belongs before it. play_time
 * reads only the controllers' time ranges and needs no earlier call. Clearing the chunks also
 * resets last_time, which makes the next set_time do its work again.
 */
#include "animation/file/animation.h"

#include <limits>

#include "oxlin/core/profiler.h"

namespace oxlin::kite::a3d {

namespace {

// Doubles as the sign that nothing was counted: play_time compares the window with both start
// values at the end.
constexpr float lowest_start = std::numeric_limits<float>::max();
// The smallest positive normal float, not a negative number: a scene whose tracks all end below 0 plays 0 seconds.
constexpr float highest_start = std::numeric_limits<float>::min();

// Collects the earliest start and latest end over many controllers. Spans of 0 to 2 and 1 to 5
// give lowest 0 and highest 5.
struct Window {
    float lowest = lowest_start;
    float highest = highest_start;

    void widen(float start, float end)
    {
        // A span without length animates nothing. Were it counted, a controller with start and end
        // both 9 would stretch a 5 second scene to 9.
        if (end == start)
            return;
        if (start < lowest)
            lowest = start;
        if (end > highest)
            highest = end;
    }
    void count(const g::Controller* c)
    {
        if (c)
            widen(c->start_time(), c->end_time());
    }
    void count_all(const g::ControlledObjMixin& owner)
    {
        for (const boost::shared_ptr<g::Controller>& c : owner.controllers())
            count(c.get());
    }
};

// Mirrors the y axis and leaves the rest: the point (3, 4, 5) becomes (3, -4, 5).
math::Matrix4 y_flip()
{
    math::Matrix4 m;
    m.scale(math::Vector4(1, -1, 1, 1));
    return m;
}

} // namespace

Animation::Animation() = default;
Animation::~Animation() = default;

Animation::Animation(Animation&& other) { *this = std::move(other); }

Animation& Animation::operator=(Animation&& other)
{
    // Without this test a move onto itself would reach the clear at the end and empty the scene.
    if (this == &other)
        return *this;
    // A plain pointer to a camera owned by the cameras map. It stays valid, since moving the map
    // moves the shared pointers and not the cameras they own.
    current_camera = other.current_camera;
    cameras = std::move(other.cameras);
    camera_names = std::move(other.camera_names);
    current_camera_name = std::move(other.current_camera_name);
    objects = std::move(other.objects);
    transformations = std::move(other.transformations);
    chunk_time = other.chunk_time;
    chunk_time_ut = other.chunk_time_ut;
    last_time = other.last_time;
    view_matrix = other.view_matrix;
    chunks = std::move(other.chunks);
    chunks_ut = std::move(other.chunks_ut);
    is_3d = other.is_3d;
    // The fog is held in place: its controllers were targeted at the other's fog.
    fog = other.fog;
    for (const boost::shared_ptr<g::Controller>& c : fog.controllers())
        if (c)
            c->set_target(&fog);
    file_value_1 = other.file_value_1;
    file_value_2 = other.file_value_2;
    sounds = std::move(other.sounds);
    looping = other.looping;
    other.current_camera = nullptr;
    // Moved-from containers are valid but need not be empty; clear makes them so and sets the
    // other's times back to -1.
    other.clear();
    return *this;
}

void Animation::clear()
{
    cameras.clear();
    // The pointer owns nothing, so it must not outlive the cameras emptied above.
    current_camera = nullptr;
    camera_names.reset();
    objects.clear();
    transformations.clear();
    sounds.clear();
    clear_render_chunks();
}

void Animation::clear_render_chunks()
{
    chunks.clear();
    chunks_ut.clear();
    chunk_time = -1.0f;
    chunk_time_ut = -1.0f;
    // Without this, set_time for the time last applied would return early and leave changes made
    // since then as they are. -1 stands for no time applied.
    last_time = -1.0f;
}

void Animation::set_time(float t)
{
    ProfileScope zone("a3d::Animation::set_time");
    // An exact comparison: the slightest difference in t runs the whole update.
    if (t == last_time)
        return;
    for (const boost::shared_ptr<Object>& object : objects) {
        if (!object)
            continue;
        // Comes before the visibility test, because the object's controllers may change the
        // visibility at t.
        object->update(t);
        // What cannot be seen (invisible, transparent or without image) keeps the placement of the last time it
        // could; its own controllers run on, so that it can become visible again.
        if (!(object->visibility() > 0))
            continue;
        Material& material = object->material();
        // Likewise updated before the alpha is read. Only the first map's image decides whether
        // the costlier placement and morph updates run.
        material.update(t);
        if (material.alpha() > 0 && material.map().image()) {
            object->transformation().update(t);
            object->morph().update(t);
        }
    }
    if (camera_names) {
        const std::string name = camera_names->get_value(t);
        // The map is searched only when the name changes. An unknown name leaves no current
        // camera, and is remembered too, so that it is not searched for again at each time.
        if (name != current_camera_name) {
            const auto found = cameras.find(name);
            current_camera = found != cameras.end() ? found->second.get() : nullptr;
            current_camera_name = name;
        }
    }
    // After the choice above, so that a camera just switched to is already at t.
    if (current_camera)
        current_camera->update(t);
    if (fog.is_enabled())
        fog.update(t);
    last_time = t;
}

float Animation::play_time() const
{
    ProfileScope zone("Animation::play_time()");
    Window window;
    for (const boost::shared_ptr<Object>& object : objects) {
        if (!object)
            continue;
        // Every object counts here, also one that is invisible or has no image and that set_time
        // would hold still.
        window.count(&object->transformation());
        const Material& material = object->material();
        window.count_all(material);
        window.count_all(material.map());
        window.count_all(material.second_map());
        window.count_all(*object);
        window.count_all(object->morph());
    }
    window.count_all(fog);
    for (const auto& [name, track] : transformations)
        window.count(&track);
    if (camera_names) {
        window.widen(camera_names->start_time(), camera_names->end_time());
        // The last key's index is the count minus one, so an empty track has to be kept out.
        if (camera_names->key_count() > 0) {
            // Only the camera of the last key counts.
            const auto found = cameras.find(camera_names->key_at(camera_names->key_count() - 1).value);
            if (found != cameras.end() && found->second) {
                window.count(&found->second->transformation());
                window.count_all(*found->second);
            }
        }
    }
    if (window.highest == highest_start || window.lowest == lowest_start)
        return 0;
    // The end of the window and not its length: a scene keyed from 3 to 5 plays 5, not 2. The
    // lowest start serves only the test above.
    return window.highest;
}

math::Matrix4 Animation::object_transformation(const std::string& name, float t)
{
    const auto found = transformations.find(name);
    if (found == transformations.end())
        return math::Matrix4();
    g::TransformationController& track = found->second;
    // The base matrix comes first, then the track's placement at t, after t is turned into the
    // track's local time.
    math::Matrix4 m = track.base_matrix();
    m *= track.transformation_at(track.get_local_time(t));
    if (current_camera) {
        const CameraViewport& port = current_camera->viewport();
        math::Matrix4 screen;
        screen *= current_camera->view();
        screen *= y_flip();
        screen *= current_camera->projection();
        // The last two sizes are a width and a height, not edges: left 100 and right 740 give 640.
        screen *= viewport_matrix(port.left, port.top, port.right - port.left, port.bottom - port.top, 0, 1);
        m *= screen;
    } else {
        // Without a camera the flip is all that remains; no view, projection or viewport is
        // applied.
        m *= y_flip();
    }
    return m;
}

void Animation::find_objects(const std::string& name, std::vector<boost::shared_ptr<Object>>& out) const
{
    for (const boost::shared_ptr<Object>& object : objects)
        if (object && object->name() == name)
            out.push_back(object);
}

void Animation::load_textures(AnimationLoaderBase& loader, const std::string& folder, int flags)
{
    ProfileScope zone("Animation::load_textures");
    for (const boost::shared_ptr<Object>& object : objects)
        if (object)
            object->material().load_textures(&loader, folder, flags);
}

bool Animation::set_texture(const std::string& name, std::shared_ptr<Kite::Image> image)
{
    ProfileScope zone("Animation::set_texture()");
    bool taken = false;
    // The loop does not stop at the first taker, since several objects may use a texture of the
    // same name.
    for (const boost::shared_ptr<Object>& object : objects)
        if (object && object->material().set_texture(name, image))
            taken = true;
    return taken;
}

int Animation::memory_size() const
{
    // Covers the members held in place, such as the fog. What the cameras, tracks, cues and chunks
    // allocate is not added.
    int size = static_cast<int>(sizeof(Animation));
    for (const boost::shared_ptr<Object>& object : objects)
        if (object)
            size += object->memory_size();
    return size;
}

} // namespace oxlin::kite::a3d
