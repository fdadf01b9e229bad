// a3dpack: writes an animation file, and its sound list, from an XML description.
//
//     a3dpack INPUT.xml OUTPUT
//
// OUTPUT is the animation file; when the description has cues (or asks for looping), the sound list is written
// beside it as its folder + "/" + base name + ".snd". Everything is written in the newest versions of the records,
// and one input always gives the same bytes. A description that cannot be used is reported as
// "INPUT:LINE: what", and nothing is written.
//
// The description (every attribute optional unless said otherwise; flags are 0 or 1, lists are blank-separated):
//
//   <animation is_3d="0" looping="0" value1="-1" value2="-1">
//     <object name="" render_type="0" visibility="1" depth_offset="0" depth_pivot="">
//       <mesh> <vertex x y z u v color="0xAARRGGBB"/>... <indices>0 1 2 ...</indices> </mesh>
//       <transformation loop="1" position="x y z" rotation="x y z w" scale="x y z">
//         <position><key time x y z/>...</position> <rotation><key time x y z w/></rotation>
//         <scale><key time x y z/></scale>
//       </transformation>
//       <visibility loop="1"><key time value/>...</visibility>
//       <material alpha="1" draw_mode="0" two_sided="1" color="r g b">
//         <alpha loop="1"><key time value/>...</alpha>
//         <colour loop="1"><key time r g b a/>...</colour>
//         <map texture="name" wrap_u="1" wrap_v="1">       (and <second_map>, the same)
//           <frame name uv="l t r b" size="w h" offset="x y"/>...
//           <switcher frames="n" start end loop="1"><key time frame/>...</switcher>  (start and end: the
//                     first and the last key's times)
//           <sequence frames="n" frame_time="0.033" start="0" loop="1"/>
//         </map>
//       </material>
//     </object>
//     <track name="required"> as <transformation> </track>
//     <camera name="required" fov near far viewport="l t r b" orthographic="0"> <transformation/> </camera>
//     <camera_track><key time name/>...</camera_track>
//     <fog enabled="0" density="0" color="0xAARRGGBB"> <density><key time value/></density> </fog>
//     <cue name="required" start="0" stop="0" loop="0" fade_in="0"/>
//   </animation>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include "animation/file/a3d_writer.h"
#include "animation/file/animation.h"
#include "animation/scene/texture_controllers.h"
#include "tools/text_lines.h"

namespace {

namespace a3d = oxlin::kite::a3d;
namespace g = oxlin::g;
using Vec3 = oxlin::math::Vector3<float>;
using Quat = oxlin::math::Quaternion<float>;

// A description fault at a byte offset of the input.
struct Fault : std::runtime_error {
    // The offset counts bytes from the start of the text that was parsed. main passes it with that
    // same text to tools::line_of to get the line it prints.
    Fault(std::ptrdiff_t at, const std::string& what) : std::runtime_error(what), offset(at) {}
    std::ptrdiff_t offset;
};

// The node supplies both halves of the message: its offset for the line and its name for the
// prefix. Pass the innermost element at fault, since the reported line is where that node stands.
[[noreturn]] void fail(const pugi::xml_node& node, const std::string& what)
{
    throw Fault(node.offset_debug(), "<" + std::string(node.name()) + ">: " + what);
}

// Reads exactly count blank-separated floats from one attribute. A missing attribute reads as
// empty text and so yields no values, which is a fault for any count above 0; callers with an
// optional attribute must test for it first.
std::vector<float> numbers(const pugi::xml_node& node, const char* attribute, std::size_t count)
{
    const pugi::xml_attribute a = node.attribute(attribute);
    std::vector<float> values;
    std::istringstream in(a.value());
    // Pins the decimal sign to a point. Without it the stream would take the global locale, and
    // "0.5" could read differently from one setting to another.
    in.imbue(std::locale::classic());
    float v = 0;
    while (in >> v)
        values.push_back(v);
    // The loop also ends at text that is no number, and then the stream has not reached its end.
    // "1, 2, 3" stops at the first comma with one value read and is refused, as is "1 2" where
    // three numbers are needed.
    if (!in.eof() || values.size() != count)
        fail(node, std::string("attribute ") + attribute + " needs " + std::to_string(count) + " numbers");
    return values;
}

// The fallback stands in for an absent attribute alone. One that is present must hold exactly one
// number, so x="" is a fault and not the fallback.
float number(const pugi::xml_node& node, const char* attribute, float fallback)
{
    if (!node.attribute(attribute))
        return fallback;
    return numbers(node, attribute, 1)[0];
}

long integer(const pugi::xml_node& node, const char* attribute, long fallback)
{
    const pugi::xml_attribute a = node.attribute(attribute);
    if (!a)
        return fallback;
    char* end = nullptr;
    const std::string text = a.value();
    // Base 0 lets the text choose its own base: "0x10" is 16, "16" is 16, and a leading zero means
    // octal, so "010" is 8.
    const long value = std::strtol(text.c_str(), &end, 0);
    // strtol leaves end at the first character it did not use, so anything after the digits is
    // refused, even a blank: "12 " faults. Empty text needs its own test, because there end
    // already points at the terminator.
    if (text.empty() || *end != '\0')
        fail(node, std::string("attribute ") + attribute + " is not a whole number");
    return value;
}

// Kept apart from integer() because a colour with its top bit set, such as 0xFFFFFFFF, does not
// fit a signed long where that has 32 bits.
std::uint32_t colour(const pugi::xml_node& node, const char* attribute, std::uint32_t fallback)
{
    const pugi::xml_attribute a = node.attribute(attribute);
    if (!a)
        return fallback;
    char* end = nullptr;
    const std::string text = a.value();
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || value > 0xFFFFFFFFul)
        fail(node, std::string("attribute ") + attribute + " is not a 32-bit colour");
    return static_cast<std::uint32_t>(value);
}

// Goes through integer(), so words such as "true" fault there as not being whole numbers, while 2
// or -1 pass that step and fault here.
bool flag(const pugi::xml_node& node, const char* attribute, bool fallback)
{
    const long value = integer(node, attribute, fallback ? 1 : 0);
    if (value != 0 && value != 1)
        fail(node, std::string("attribute ") + attribute + " is 0 or 1");
    return value == 1;
}

// Tests presence, not content: name="" is accepted and gives an empty string.
std::string required(const pugi::xml_node& node, const char* attribute)
{
    if (!node.attribute(attribute))
        fail(node, std::string("attribute ") + attribute + " is missing");
    return node.attribute(attribute).value();
}

// Only the named children may appear.
void only(const pugi::xml_node& node, std::initializer_list<const char*> names)
{
    // Callers run this before reading their children, so a misspelt element stops the run instead
    // of being silently left out. Attribute names are not looked at.
    for (const pugi::xml_node& child : node.children()) {
        // Comments and plain text are children too in pugixml. They are passed over, which is what
        // lets <indices> hold its numbers and lets a description carry comments.
        if (child.type() != pugi::node_element)
            continue;
        bool known = false;
        for (const char* name : names)
            known = known || std::string(child.name()) == name;
        // Faults at the child, not the parent, so that the reported line is that of the unexpected
        // element.
        if (!known)
            fail(child, "not expected inside <" + std::string(node.name()) + ">");
    }
}

// Keys in ascending time order; the track's range follows them.
template <class Track, class Value>
void add_keys(const pugi::xml_node& node, Track& track, Value value_of)
{
    // Shared by the interpolator tracks: value_of turns one <key> element into the track's value
    // type, and this function handles the time. value_of may itself fail, which reports the fault
    // at that key.
    only(node, {"key"});
    float last = 0;
    bool first = true;
    for (const pugi::xml_node& key : node.children("key")) {
        const float time = numbers(key, "time", 1)[0];
        // Times must strictly rise, so two keys at the same time are refused as well. The first
        // key is exempt, since last starts at 0 and a track may begin at a negative time such as
        // -1.
        if (!first && !(time > last))
            fail(key, "keys must come in ascending time order");
        // The key record takes the value first and the time second, the reverse of the order in
        // the XML.
        track.add_key({value_of(key), time});
        last = time;
        first = false;
    }
}

template <class Controller>
void set_window(Controller& controller, const pugi::xml_node& node)
{
    // Sets the loop mode and nothing else; start and end times are the caller's business. Looping
    // is on unless the element says loop="0".
    controller.set_loop_mode(flag(node, "loop", true) ? 1 : 0);
}

// Builds a controller whose keys hold a single float, for the alpha and the fog density. C has to
// offer a Track type, set_interpolator, update_time_range and set_loop_mode.
template <class C>
boost::shared_ptr<C> float_controller(const pugi::xml_node& node)
{
    auto controller = boost::make_shared<C>();
    auto track = new typename C::Track();
    // Every key must state its value here. The keys of a transformation differ: their components
    // have defaults.
    add_keys(node, *track, [](const pugi::xml_node& key) { return numbers(key, "value", 1)[0]; });
    controller->set_interpolator(oxlin::RefPtr<typename C::Track>(track));
    // Has to come after the interpolator is set, since the controller has no keys to take a range
    // from before that.
    controller->update_time_range();
    set_window(*controller, node);
    return controller;
}

// Fills a transformation the caller already owns: an object's, a camera's or a named track's. The
// attributes give fixed values and the child elements of the same names give keyed ones; an
// element may carry both, and each is passed on separately.
void read_transformation(const pugi::xml_node& node, g::TransformationController& t)
{
    only(node, {"position", "rotation", "scale"});
    // An absent attribute leaves t as it was constructed, so no default is written from here. The
    // same goes for rotation and scale.
    if (node.attribute("position")) {
        const auto p = numbers(node, "position", 3);
        t.set_position(Vec3(p[0], p[1], p[2]));
    }
    if (node.attribute("rotation")) {
        const auto r = numbers(node, "rotation", 4);
        t.set_rotation(Quat(r[0], r[1], r[2], r[3]));
    }
    if (node.attribute("scale")) {
        const auto s = numbers(node, "scale", 3);
        t.set_scale(Vec3(s[0], s[1], s[2]));
    }
    using VectorTrack = g::TransformationController::VectorTrack;
    using RotationTrack = g::TransformationController::RotationTrack;
    // A component left out is 0, not the value of the key before it: <key time="1" x="5"/> gives
    // (5, 0, 0).
    auto vec = [](const pugi::xml_node& key) {
        return Vec3(number(key, "x", 0), number(key, "y", 0), number(key, "z", 0));
    };
    if (const pugi::xml_node n = node.child("position")) {
        auto track = new VectorTrack();
        add_keys(n, *track, vec);
        t.set_position_interpolator(oxlin::RefPtr<VectorTrack>(track));
    }
    if (const pugi::xml_node n = node.child("rotation")) {
        auto track = new RotationTrack();
        // With w defaulting to 1, a key that gives only its time is (0, 0, 0, 1), the rotation
        // that turns nothing. A default of 0 would make it a quaternion of zero length.
        add_keys(n, *track, [](const pugi::xml_node& key) {
            return Quat(number(key, "x", 0), number(key, "y", 0), number(key, "z", 0), number(key, "w", 1));
        });
        t.set_rotation_interpolator(oxlin::RefPtr<RotationTrack>(track));
    }
    if (const pugi::xml_node n = node.child("scale")) {
        auto track = new VectorTrack();
        // Left-out components are 1 here, so x="2" stretches one axis and gives (2, 1, 1). The
        // position's lambda would flatten the other two to 0, which is why it is not reused.
        add_keys(n, *track, [](const pugi::xml_node& key) {
            return Vec3(number(key, "x", 1), number(key, "y", 1), number(key, "z", 1));
        });
        t.set_scale_interpolator(oxlin::RefPtr<VectorTrack>(track));
    }
    // Comes after all three tracks have been handed over, so that the range can take in whichever
    // of them exist.
    t.update_time_range();
    set_window(t, node);
}

// Serves both the first and the second map. The frames are read in a pass of their own before any
// controller, because the controllers use their number as a default.
void read_map(const pugi::xml_node& node, a3d::Map& map)
{
    only(node, {"frame", "switcher", "sequence"});
    map.set_texture_name(node.attribute("texture").value());
    map.set_wrap(flag(node, "wrap_u", true), flag(node, "wrap_v", true));
    std::vector<a3d::MapFrame> frames;
    for (const pugi::xml_node& f : node.children("frame")) {
        a3d::MapFrame frame;
        frame.name = required(f, "name");
        if (f.attribute("uv")) {
            // numbers() has made sure of exactly four values, so the copy writes four floats, in
            // the order left, top, right, bottom.
            const auto uv = numbers(f, "uv", 4);
            std::copy(uv.begin(), uv.end(), frame.uv);
        }
        if (f.attribute("size")) {
            const auto s = numbers(f, "size", 2);
            // Read as a float and cut towards zero: "63.9" becomes 63. The offsets below are
            // treated the same way.
            frame.size[0] = static_cast<std::int32_t>(s[0]);
            frame.size[1] = static_cast<std::int32_t>(s[1]);
        }
        if (f.attribute("offset")) {
            const auto o = numbers(f, "offset", 2);
            frame.offset[0] = static_cast<std::int32_t>(o[0]);
            frame.offset[1] = static_cast<std::int32_t>(o[1]);
        }
        frames.push_back(frame);
    }
    map.set_frame_records(frames);
    // Walks all children instead of asking for one kind at a time, so that switchers and sequences
    // are added in the order in which the description mixes them.
    for (const pugi::xml_node& s : node.children()) {
        const std::string kind = s.name();
        if (kind != "switcher" && kind != "sequence")
            continue;
        auto controller = boost::make_shared<a3d::TextureAnimationController>();
        if (kind == "switcher") {
            auto switcher = boost::make_shared<a3d::TextureSwitcher>();
            only(s, {"key"});
            float last = 0;
            bool first = true;
            for (const pugi::xml_node& key : s.children("key")) {
                // The same time rule as in add_keys, which cannot be used here: the switcher takes
                // time and frame as two arguments, not as one key record.
                const float time = numbers(key, "time", 1)[0];
                if (!first && !(time > last))
                    fail(key, "keys must come in ascending time order");
                switcher->add_key(time, static_cast<int>(integer(key, "frame", 0)));
                last = time;
                first = false;
            }
            // Without a frames attribute the count is the number of <frame> elements read above,
            // wherever they stand within the map.
            switcher->set_frame_count(
                static_cast<std::int32_t>(integer(s, "frames", static_cast<long>(frames.size()))));
            // The loader takes the controller's window from the switcher's own range: it is written there.
            const bool keyed = switcher->frame_keys().key_count() > 0;
            // Keys at 0.5 and 2 give a window of 0.5 to 2 by default. Without keys the start
            // defaults to 0 and the end to the start, so start="3" alone gives 3 to 3.
            const float start = number(s, "start", keyed ? switcher->frame_keys().start_time() : 0.0f);
            const float end = number(s, "end", keyed ? switcher->frame_keys().end_time() : start);
            // Can also strike when just one end is written: with keys at 0.5 and 2, start="3"
            // leaves the end at 2 and faults. Equal ends are allowed.
            if (end < start)
                fail(s, "end comes before start");
            switcher->set_start_time(start);
            switcher->set_end_time(end);
            controller->set_animation(switcher);
            controller->set_start_time(start);
            controller->set_end_time(end);
        } else {
            only(s, {});
            auto sequence = boost::make_shared<a3d::TextureSequence>();
            sequence->set_frame_count(
                static_cast<std::int32_t>(integer(s, "frames", static_cast<long>(frames.size()))));
            sequence->set_frame_time(number(s, "frame_time", 0.033f));
            sequence->set_start_time(number(s, "start", 0));
            controller->set_animation(sequence);
            // The window is read back from the sequence, so these two lines must stay below the
            // setters for its frame count, frame time and start.
            controller->set_start_time(sequence->start_time());
            controller->set_end_time(sequence->end_time());
        }
        set_window(*controller, s);
        map.add_controller(controller);
    }
}

void read_material(const pugi::xml_node& node, a3d::Material& material)
{
    only(node, {"alpha", "colour", "map", "second_map"});
    material.set_alpha(number(node, "alpha", 1));
    material.set_draw_mode(static_cast<std::int32_t>(integer(node, "draw_mode", 0)));
    material.set_two_sided(flag(node, "two_sided", true));
    if (node.attribute("color")) {
        // The attribute counts from 0 to 255: "255 51 0" becomes 1, 0.2, 0. Its alpha is set to 1,
        // as the material's transparency has an attribute of its own.
        const auto c = numbers(node, "color", 3);
        material.set_diffuse_color(a3d::RgbaF{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1});
    } else {
        material.set_diffuse_color(a3d::RgbaF{1, 1, 1, 1});
    }
    if (const pugi::xml_node n = node.child("alpha"))
        material.add_controller(float_controller<a3d::AlphaController>(n));
    if (const pugi::xml_node n = node.child("colour")) {
        auto controller = boost::make_shared<a3d::DiffuseColorController>();
        auto track = new a3d::DiffuseColorController::Track();
        add_keys(n, *track, [](const pugi::xml_node& key) {
            // Keys are passed on undivided, unlike the color attribute: full red is r="1" here,
            // and 255 there. A component left out is 1.
            return a3d::RgbaF{number(key, "r", 1), number(key, "g", 1), number(key, "b", 1), number(key, "a", 1)};
        });
        controller->set_interpolator(oxlin::RefPtr<a3d::DiffuseColorController::Track>(track));
        controller->update_time_range();
        set_window(*controller, n);
        material.add_controller(controller);
    }
    if (const pugi::xml_node n = node.child("map"))
        read_map(n, material.map());
    if (const pugi::xml_node n = node.child("second_map"))
        read_map(n, material.second_map());
}

// Vertices are read completely before the indices, since each index is checked against their
// number. A mesh may come without indices.
void read_mesh(const pugi::xml_node& node, a3d::Object& object)
{
    only(node, {"vertex", "indices"});
    std::vector<a3d::Vertex> vertices;
    for (const pugi::xml_node& v : node.children("vertex")) {
        a3d::Vertex vertex;
        vertex.position = Vec3(number(v, "x", 0), number(v, "y", 0), number(v, "z", 0));
        vertex.u = number(v, "u", 0);
        vertex.v = number(v, "v", 0);
        vertex.color = colour(v, "color", 0xFFFFFFFFu);
        vertices.push_back(vertex);
    }
    // Keeps the highest index at 32767, so the narrowing to 16 bits further down loses nothing.
    if (vertices.size() > 32768)
        fail(node, "a mesh holds at most 32768 vertices");
    std::vector<std::uint16_t> indices;
    if (const pugi::xml_node n = node.child("indices")) {
        std::istringstream in(n.child_value());
        long index = 0;
        while (in >> index) {
            // With 4 vertices, 0 to 3 pass and 4 faults; with none, any index does.
            if (index < 0 || static_cast<std::size_t>(index) >= vertices.size())
                fail(n, "index " + std::to_string(index) + " names no vertex");
            indices.push_back(static_cast<std::uint16_t>(index));
        }
        // "0 1 2.5" reads 0, 1 and 2, then stops at the point before the end of the text, and is
        // refused here instead of being cut short.
        if (!in.eof())
            fail(n, "indices are whole numbers");
        if (indices.size() % 3 != 0)
            fail(n, "indices come in triangles");
    }
    object.mesh().set_vertices(vertices);
    object.mesh().set_indices(indices);
    // Starts at the origin so that the centre has a defined value even if there are no vertices to
    // work it out from.
    Vec3 centre(0, 0, 0);
    a3d::bounding_centre(vertices, centre);
    object.mesh().set_centre(centre);
}

void read_object(const pugi::xml_node& node, a3d::Object& object)
{
    only(node, {"mesh", "transformation", "visibility", "material"});
    object.set_name(node.attribute("name").value());
    object.set_visibility(number(node, "visibility", 1));
    object.set_depth_offset(static_cast<std::int32_t>(integer(node, "depth_offset", 0)));
    object.set_depth_pivot(node.attribute("depth_pivot").value());
    if (const pugi::xml_node n = node.child("mesh"))
        read_mesh(n, object);
    // Depends on the mesh having been read above. Without an explicit render_type, an object with
    // indices gets 0 and one without gets 3, whether it lacks the whole <mesh> or just its
    // indices.
    const long render_type = integer(node, "render_type", object.mesh().indices().empty() ? 3 : 0);
    if (render_type < 0 || render_type > 3)
        fail(node, "render_type is 0 to 3");
    object.set_render_type(static_cast<std::int32_t>(render_type));
    if (const pugi::xml_node n = node.child("transformation"))
        read_transformation(n, object.transformation());
    if (const pugi::xml_node n = node.child("material"))
        read_material(n, object.material());
    if (const pugi::xml_node n = node.child("visibility")) {
        // Built by hand, not through float_controller: this controller takes its track by
        // set_track and a shared pointer, and its start and end are copied from the track, which
        // therefore must have its keys first.
        auto controller = boost::make_shared<a3d::VisibilityController>();
        auto track = boost::make_shared<g::LinearInterpolator<g::LinearFloatKey>>();
        add_keys(n, *track, [](const pugi::xml_node& key) { return numbers(key, "value", 1)[0]; });
        controller->set_track(track);
        controller->set_start_time(track->start_time());
        controller->set_end_time(track->end_time());
        set_window(*controller, n);
        object.add_controller(controller);
    }
}

// Reads kind by kind, objects first and cues last, whatever their order in the description; within
// a kind the document's order holds. When there are several faults, the one reported need not be
// the topmost. A fault leaves the animation half filled, and main then drops it.
void read_animation(const pugi::xml_node& root, a3d::Animation& animation)
{
    if (std::string(root.name()) != "animation")
        fail(root, "the description's root is <animation>");
    only(root, {"object", "track", "camera", "camera_track", "fog", "cue"});
    animation.is_3d = flag(root, "is_3d", false);
    animation.looping = flag(root, "looping", false);
    animation.file_value_1 = static_cast<std::int32_t>(integer(root, "value1", -1));
    animation.file_value_2 = static_cast<std::int32_t>(integer(root, "value2", -1));
    for (const pugi::xml_node& n : root.children("object")) {
        auto object = boost::make_shared<a3d::Object>();
        read_object(n, *object);
        animation.objects.push_back(object);
    }
    for (const pugi::xml_node& n : root.children("track")) {
        const std::string name = required(n, "name");
        // Must come before the lookup by name below, which creates the entry. Without the test a
        // second track would be read on top of the first and mix with it.
        if (animation.transformations.count(name))
            fail(n, "a second track named " + name);
        read_transformation(n, animation.transformations[name]);
    }
    for (const pugi::xml_node& n : root.children("camera")) {
        only(n, {"transformation"});
        const std::string name = required(n, "name");
        auto camera = boost::make_shared<a3d::Camera>();
        camera->set_fov(number(n, "fov", 1));
        camera->set_near_plane(number(n, "near", 1));
        camera->set_far_plane(number(n, "far", 1000));
        camera->set_orthographic(flag(n, "orthographic", false));
        if (n.attribute("viewport")) {
            const auto v = numbers(n, "viewport", 4);
            camera->set_viewport(a3d::CameraViewport{v[0], v[1], v[2], v[3]});
        }
        if (const pugi::xml_node t = n.child("transformation"))
            read_transformation(t, camera->transformation());
        animation.cameras[name] = camera;
    }
    if (const pugi::xml_node n = root.child("camera_track")) {
        animation.camera_names = boost::make_shared<a3d::Animation::CameraTrack>();
        // The values of these keys are camera names, so the track says which camera applies from
        // which time; add_keys holds them to the same time order as the rest.
        add_keys(n, *animation.camera_names, [](const pugi::xml_node& key) { return required(key, "name"); });
    }
    if (const pugi::xml_node n = root.child("fog")) {
        only(n, {"density"});
        animation.fog.set_enabled(flag(n, "enabled", false));
        animation.fog.set_density(number(n, "density", 0));
        // The packed colour is split into bytes and scaled: 0xFF336699 gives 0.2, 0.4, 0.6. Its
        // top byte is not used, and the fog's alpha is set to 1.
        const Kite::Color c(static_cast<int>(colour(n, "color", 0xFF000000u)));
        animation.fog.set_color(a3d::RgbaF{c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, 1});
        if (const pugi::xml_node d = n.child("density"))
            animation.fog.add_controller(float_controller<a3d::FogDensityController>(d));
    }
    for (const pugi::xml_node& n : root.children("cue")) {
        only(n, {});
        auto cue = boost::make_shared<a3d::Animation::SoundInfo>();
        cue->name = required(n, "name");
        cue->start_time = number(n, "start", 0);
        cue->stop_time = number(n, "stop", 0);
        cue->loop = flag(n, "loop", false);
        cue->fade_in = flag(n, "fade_in", false);
        animation.sounds.push_back(cue);
    }
}

// "out/intro.a3d" gives "out/intro.snd", and "intro" gives "intro.snd". Only the last extension
// goes: "a.b.a3d" becomes "a.b.snd".
std::string sound_list_path(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Searched in the base name alone, so a dot in a folder is left be: "v1.2/intro" gives
    // "v1.2/intro.snd".
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
    return folder + base + ".snd";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: a3dpack INPUT.xml OUTPUT\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    std::string text;
    // Opened as binary so that the bytes in text are those of the file and the offsets of faults
    // count the same bytes. The text is kept until the end of reading because line numbers are
    // worked out from it.
    if (std::FILE* file = std::fopen(input.c_str(), "rb")) {
        char buffer[65536];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, n);
        std::fclose(file);
    } else {
        std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
        return 1;
    }

    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed) {
        std::fprintf(stderr, "%s:%d: %s\n", input.c_str(), tools::line_of(text, parsed.offset), parsed.description());
        return 1;
    }
    a3d::Animation animation;
    // The whole description is turned into an animation before the first write, which is how a
    // fault leaves no output behind.
    try {
        read_animation(document.document_element(), animation);
    } catch (const Fault& fault) {
        std::fprintf(stderr, "%s:%d: %s\n", input.c_str(), tools::line_of(text, fault.offset), fault.what());
        return 1;
    }

    std::string error;
    if (!a3d::write_animation_file(output, animation, a3d::A3dWriteOptions{}, &error)) {
        std::fprintf(stderr, "a3dpack: %s\n", error.c_str());
        return 1;
    }
    if (!animation.sounds.empty() || animation.looping) {
        // The animation file is already on disk at this point. A failure here gives status 1 but
        // does not take that file back.
        if (!a3d::write_sound_list_file(sound_list_path(output), animation, a3d::A3dVersions{}, &error)) {
            std::fprintf(stderr, "a3dpack: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
