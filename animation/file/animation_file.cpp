/*
 * Rebuilds a scene from its versioned binary records, reading fields in exactly the order they
 * were written and giving substitutes where a version lacks them. read_animation empties the
 * scene, then reads objects, tracks, cameras and the closing values; read_object does the same for
 * one object and its nested records. Objects of versions 1 to 6 flagged as sprites pass through
 * convert_legacy_sprite at the end, which turns their position and scale keys into texture frames.
 * Loops stop once the stream is no longer good, so the caller has to check the returned stream
 * before using the scene.
 */
#include "animation/file/animation_file.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <boost/make_shared.hpp>

#include "animation/scene/texture_controllers.h"
#include "oxlin/io/boost_registry.h"

namespace oxlin::kite::a3d {

namespace {

using CameraTrack = Animation::CameraTrack;

// Truncation toward zero into 32 bits; a value no int32 holds (or NaN) saturates instead of being undefined.
std::int32_t trunc32(float value)
{
    // NaN is the one value unequal to itself. It would pass both range tests below and reach the
    // cast.
    if (value != value)
        return 0;
    if (value <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    // The limit is 2 to the power 31 because the largest int32, 2147483647, has no exact float.
    // The next float below the limit is 2147483520, which still fits.
    if (value >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// Reads an object record that may hold a T (or nothing); an object of another class is refused.
template <class T>
void read_shared(io::IStream& stream, boost::shared_ptr<T>& out)
{
    io::read_shared_ptr(stream, out);
}

} // namespace

io::IStream& read_object(io::IStream& stream, Object& object)
{
    // Starts from a default object, so that fields the record's version lacks have their defaults
    // and nothing of an earlier load remains.
    object = Object();
    std::int32_t version = 0;
    stream.read_pod(version);
    // The nested records carry no size here and cannot be skipped; they must be read in this
    // order, whatever the object's version.
    read_mesh(stream, object.mesh());
    read_morph(stream, object.morph());
    read_material(stream, object.material());
    object.transformation().load(stream);

    // Kept aside until the whole record is read, since the conversion at the end works on the
    // mesh, the map and the transformation together.
    g::DiscreteTransformationController legacy_track;
    bool legacy_sprite = false;
    // Both fields are read even when the flag turns out false; otherwise all that follows would be
    // read from the wrong place.
    if (version >= 1 && version <= 6) {
        legacy_track.load(stream);
        stream.read_pod(legacy_sprite);
    }
    if (version >= 2 && version <= 5) {
        boost::shared_ptr<VisibilityController> visibility;
        read_shared(stream, visibility);
        // The single controller may be absent. From version 6 on visibility controllers arrive
        // with the object's list instead.
        if (visibility)
            object.add_controller(visibility);
    }
    if (version >= 3) {
        std::int32_t depth_offset = 0;
        std::string depth_pivot;
        stream.read_pod(depth_offset);
        io::read_string(stream, depth_pivot);
        object.set_depth_offset(depth_offset);
        object.set_depth_pivot(depth_pivot);
    }
    if (version >= 4) {
        std::string name;
        io::read_string(stream, name);
        object.set_name(name);
    }
    if (version >= 5) {
        std::int32_t render_type = object.render_type();
        stream.read_pod(render_type);
        object.set_render_type(render_type);
    } else if (!object.mesh().indices().empty()) {
        object.set_render_type(static_cast<std::int32_t>(RenderType::static_mesh));
    } else if (!object.morph().indices().empty()) {
        object.set_render_type(static_cast<std::int32_t>(RenderType::morph_mesh));
    } else {
        object.set_render_type(static_cast<std::int32_t>(RenderType::none));
    }
    if (version >= 6) {
        float visibility = object.visibility();
        stream.read_pod(visibility);
        object.set_visibility(visibility);
        // Reads the controller list, which has to come after the plain visibility value.
        object.load(stream);
    }
    // Last of all, because it needs every part of the object. A refusal is ignored: the object
    // then keeps the render type chosen above.
    if (version < 7 && legacy_sprite && stream.good())
        convert_legacy_sprite(object, legacy_track);
    return stream;
}

// Turns each position key i into map frame i, with its size and offset from the position and scale
// keys and its texture rectangle from the frame coordinates. The texture switcher then shows frame
// i from the time of key i.
bool convert_legacy_sprite(Object& object, const g::DiscreteTransformationController& legacy_track)
{
    const auto& positions = legacy_track.position_interpolator();
    const auto& scales = legacy_track.scale_interpolator();
    Map& map = object.material().map();

    TextureAnimationController* texture_controller = nullptr;
    boost::shared_ptr<TextureSwitcher> switcher;
    DiscreteTextureTransformationController* frame_coordinates = nullptr;
    // Takes the first controller of each kind and stops when both are found. The switcher stays
    // null when the animation is of another class or not set.
    for (const boost::shared_ptr<g::Controller>& c : map.controllers()) {
        if (!texture_controller)
            if (auto* t = dynamic_cast<TextureAnimationController*>(c.get())) {
                texture_controller = t;
                switcher = boost::dynamic_pointer_cast<TextureSwitcher>(t->animation());
            }
        if (!frame_coordinates)
            frame_coordinates = dynamic_cast<DiscreteTextureTransformationController*>(c.get());
        if (texture_controller && frame_coordinates)
            break;
    }
    // All refusals come before the first change, so false leaves the object as it was. The scales
    // need at least as many keys as the positions, because both are read with the same index
    // below.
    if (!positions || !scales || !frame_coordinates || scales->key_count() < positions->key_count())
        return false;

    object.set_render_type(static_cast<std::int32_t>(RenderType::sprite));

    // The minima start at the largest float and the maxima at the lowest, so that any mesh gets its true size.
    float min_x = std::numeric_limits<float>::max();
    float min_y = std::numeric_limits<float>::max();
    float max_x = -std::numeric_limits<float>::max();
    float max_y = -std::numeric_limits<float>::max();
    for (const Vertex& vertex : object.mesh().vertices()) {
        const auto& p = vertex.position;
        if (p.x < min_x)
            min_x = p.x;
        if (p.y < min_y)
            min_y = p.y;
        if (p.x > max_x)
            max_x = p.x;
        if (p.y > max_y)
            max_y = p.y;
    }
    // The mesh's size before scaling; each scale key is multiplied by it to get that frame's size.
    const float width = max_x - min_x;
    const float height = max_y - min_y;

    g::TransformationController& transformation = object.transformation();
    const math::Vector3<float> scale = transformation.scale();
    // The fourth row of the base matrix holds the translation.
    const float bx = transformation.base_matrix()(3, 0);
    const float by = transformation.base_matrix()(3, 1);
    // Carries the direction of the y axis into the frame offsets: 1, -1, or 0 for a scale of 0.
    const float sign = scale.y > 0 ? 1.0f : scale.y < 0 ? -1.0f : 0.0f;

    const std::vector<MapFrame>& old_records = map.frame_records();
    // Built apart from the old records, whose names are still looked up while the loop runs.
    std::vector<MapFrame> records;
    for (std::size_t i = 0; i < positions->key_count(); ++i) {
        const auto position_key = positions->key_at(i);
        const auto& pv = position_key.value;
        const float pt = position_key.time;
        const auto sv = scales->key_at(i).value;
        MapFrame frame;
        // Adding 0.5 before the truncation rounds a positive size to the nearest whole number:
        // width 33 at scale 0.5 gives 16.5 + 0.5, so 17.
        const std::int32_t w = trunc32(sv.x * width + 0.5f);
        const std::int32_t h = trunc32(sv.y * height + 0.5f);
        // With bx 0, min_x -32, w 32 and a key at x 10 this is 32 - 16 - 10 + 0.5 = 6.5, cut to 6
        // and negated to -6. The halves w / 2 and h / 2 are integer divisions, so 17 gives 8.
        frame.offset[0] = -trunc32((bx - min_x) - static_cast<float>(w / 2) - pv.x + 0.5f);
        // The same numbers in y with a sign of 1 give 6: this offset is not negated, but follows
        // the sign of the scale instead.
        frame.offset[1] = trunc32(((by - min_y) - static_cast<float>(h / 2) - pv.y) * sign + 0.5f);
        frame.size[0] = w;
        frame.size[1] = h;
        // The old frame shown at the key's time; without a switcher it is frame 0.
        const int f = switcher ? switcher->frame_at(pt) : 0;
        if (texture_controller) {
            // A frame index without a record gets no name.
            if (f >= 0 && static_cast<std::size_t>(f) < old_records.size())
                frame.name = old_records[static_cast<std::size_t>(f)].name;
        } else {
            frame.name = map.texture_name();
        }
        const math::Matrix4 t = frame_coordinates->matrix_at(pt);
        // Two opposite corners of the unit square, moved by the matrix at the key's time, give the
        // rectangle. A matrix that halves and then shifts by 0.25 yields 0.25, 0.25, 0.75, 0.75.
        math::Vector4 top_left(0, 0, 1, 1);
        math::Vector4 bottom_right(1, 1, 1, 1);
        top_left.transform(t);
        bottom_right.transform(t);
        frame.uv[0] = top_left.x;
        frame.uv[1] = top_left.y;
        frame.uv[2] = bottom_right.x;
        frame.uv[3] = bottom_right.y;
        records.push_back(std::move(frame));
    }

    // The depth scale takes the size of the y scale without its sign: (2, -3, 1) becomes (2, -3,
    // 3).
    transformation.set_scale(math::Vector3<float>(scale.x, scale.y, std::fabs(scale.y)));
    // A map without a texture controller gets one, and the loop fetches a plain pointer to it from
    // the list. The list owns it, so the pointer stays good while the controller remains there.
    if (!texture_controller) {
        map.add_controller(boost::make_shared<TextureAnimationController>());
        for (const boost::shared_ptr<g::Controller>& c : map.controllers())
            if ((texture_controller = dynamic_cast<TextureAnimationController*>(c.get())))
                break;
    }
    if (!switcher) {
        switcher = boost::make_shared<TextureSwitcher>();
        texture_controller->set_animation(switcher);
    }
    // The texture controller takes over the timing of the legacy track, since it now plays what
    // that track did.
    texture_controller->set_start_time(legacy_track.start_time());
    texture_controller->set_end_time(legacy_track.end_time());
    texture_controller->set_loop_mode(legacy_track.loop_mode());
    // Not before this point: the loop above still asked the old keys for their frames.
    switcher->clear();
    // Keys at 0, 0.5 and 1 become switches to frames 0, 1 and 2, matching the order in which the
    // records were pushed.
    for (std::size_t i = 0; i < positions->key_count(); ++i)
        switcher->add_key(positions->key_at(i).time, static_cast<int>(i));
    // Must come before the next line, which moves the records away and with them their number.
    switcher->set_frame_count(static_cast<std::int32_t>(records.size()));
    map.set_frame_records(std::move(records));
    // Its effect is now stored in the frames' rectangles. It goes last because the list may hold
    // the last reference, and matrix_at was needed in the loop.
    map.remove_controller(frame_coordinates);

    // Half of the turn, as a quaternion takes it: the sine and cosine of a quarter of pi make a
    // quarter turn about the x axis.
    const float a = 0.7853981852531433f;
    transformation.set_rotation(math::Quaternion<float>(std::sin(a), 0, 0, std::cos(a)));
    return true;
}

io::IStream& read_animation(io::IStream& stream, Animation& animation)
{
    // The fog, the 3D flag and the file values survive this, which is why the branches below set
    // the fog and file values for versions without them.
    animation.clear();
    std::int32_t version = 0;
    std::uint32_t count = 0;
    stream.read_pod(version).read_pod(count);
    // The stream is tested on each round, so a damaged count ends at the first failed read instead
    // of running to its full number.
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        auto object = boost::make_shared<Object>();
        // Added before it is read, so an object cut short by a failure stays in the list. Tracks
        // and cameras are stored only after a good read.
        animation.objects.push_back(object);
        read_object(stream, *object);
    }

    if (version >= 1) {
        animation.transformations.clear();
        std::uint32_t tracks = 0;
        stream.read_pod(tracks);
        // One working controller for every entry: a field that an older record lacks keeps the previous entry's.
        g::TransformationController working;
        for (std::uint32_t i = 0; i < tracks && stream.good(); ++i) {
            std::string name;
            io::read_string(stream, name);
            if (stream.failed())
                break;
            working.load(stream);
            if (stream.failed())
                break;
            // Stores a copy, so later loads into the working controller do not change it. A
            // repeated name replaces the earlier track.
            animation.transformations[name] = working;
        }
    }

    animation.current_camera = nullptr;
    if (version == 2) {
        bool has_camera = false;
        stream.read_pod(has_camera);
        if (has_camera && stream.good()) {
            auto camera = boost::make_shared<Camera>();
            animation.cameras["camera_1"] = camera;
            camera->load(stream);
            if (!animation.camera_names)
                animation.camera_names = boost::make_shared<CameraTrack>();
            // A key at time 0 that names the one camera lets set_time choose it in the same way as
            // in newer files.
            animation.camera_names->add_key({"camera_1", 0.0f});
        }
    }
    if (version >= 3) {
        animation.cameras.clear();
        std::uint32_t cameras = 0;
        stream.read_pod(cameras);
        for (std::uint32_t i = 0; i < cameras && stream.good(); ++i) {
            std::string name;
            io::read_string(stream, name);
            if (stream.failed())
                break;
            boost::shared_ptr<Camera> camera;
            read_shared(stream, camera);
            if (stream.failed())
                break;
            // The entry may be a null camera, so users of the map have to test it. A repeated name
            // keeps the last one.
            animation.cameras[name] = camera;
        }
        read_shared(stream, animation.camera_names);
    }
    if (version >= 4)
        stream.read_pod(animation.is_3d);
    animation.chunk_time = -1.0f;
    if (version < 6) {
        animation.file_value_1 = -1;
        animation.file_value_2 = -1;
    } else {
        unsigned char values[8];
        // Both values are read as one block of 8 bytes and copied only on success, so a short file
        // changes neither.
        if (stream.read_guarded(values, sizeof values)) {
            std::memcpy(&animation.file_value_1, values, 4);
            std::memcpy(&animation.file_value_2, values + 4, 4);
        }
    }
    // Older files know no fog, and the one from an earlier load would otherwise stay switched on.
    if (version < 7)
        animation.fog.set_enabled(false);
    else
        read_fog(stream, animation.fog);
    return stream;
}

} // namespace oxlin::kite::a3d
