/*
 * Turns a scene held in memory into a stream of versioned binary records, where the order of the
 * write calls is the format itself. Data goes top down: write_animation hands each object to
 * write_object, which nests the mesh, morph and material records, and the material nests its maps
 * from version 6 on. The version numbers are passed down as arguments and decide which fields
 * appear, so a condition here has to match the one on the reading side. The two file functions run
 * a record writer inside write_file, which collects the bytes in memory before it opens a file.
 */
#include "animation/file/a3d_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>

#include "animation/scene/texture_controllers.h"
#include "oxlin/io/boost_registry.h"

namespace oxlin::kite::a3d {

namespace {

void write_vertex(io::OStream& stream, const Vertex& v)
{
    stream.write_pod(std::int32_t{0});
    stream.write_pod(v.position.x).write_pod(v.position.y).write_pod(v.position.z);
    stream.write_pod(v.u).write_pod(v.v).write_pod(v.color);
}

void write_vertices(io::OStream& stream, const std::vector<Vertex>& vertices)
{
    io::write_list(stream, vertices, write_vertex);
}

// Indices are 16-bit in memory; wide stores each one in 4 bytes instead of 2. The callers choose
// it by record version: meshes below version 2 and morphs below version 3 are wide.
void write_indices(io::OStream& stream, const std::vector<std::uint16_t>& indices, bool wide)
{
    io::write_list(stream, indices, [wide](io::OStream& out, std::uint16_t index) {
        if (wide)
            out.write_pod(static_cast<std::uint32_t>(index));
        else
            out.write_pod(index);
    });
}

void write_vector(io::OStream& stream, const math::Vector3<float>& v)
{
    stream.write_pod(v.x).write_pod(v.y).write_pod(v.z);
}

// The controller list part of a controlled object, whatever the object's own save writes.
void write_controllers(io::OStream& stream, const g::ControlledObj& owner) { owner.g::ControlledObj::save(stream); }

// A null controller gives false, since dynamic_cast of a null pointer is null. Both passes over
// the map's controllers in write_material rely on that to skip null entries alike.
bool is_texture_controller(const g::Controller* c)
{
    return dynamic_cast<const TextureTransformationController*>(c) ||
           dynamic_cast<const TextureAnimationController*>(c) ||
           dynamic_cast<const DiscreteTextureTransformationController*>(c);
}

// Runs body against a memory buffer and puts the result on disk in one go. error may be null; it
// is set only when the result is false.
bool write_file(const std::string& path, const std::function<void(io::OStream&)>& body, std::string* error)
{
    std::stringbuf buffer;
    io::OStream stream(&buffer);
    stream.write_header();
    body(stream);
    // Tested before any file is opened, so a scene that cannot be serialized leaves the disk as it
    // was.
    if (stream.failed()) {
        if (error)
            *error = "the stream failed while writing";
        return false;
    }
    const std::string bytes = buffer.str();
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        if (error)
            *error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed write. The
    // close is a statement of its own so that it also runs after a short write.
    const bool closed = std::fclose(file) == 0;
    // The conditions are tested left to right: the rename happens only after a full write and a
    // good close, so path is never replaced by a partial file.
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        if (error)
            *error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

// The older forms are spelled out field by field here, because the controller's own save knows
// just the current layout. Nothing of a derived class is written in any form; the caller adds
// that.
void write_controller_record(io::OStream& stream, const g::Controller& c, ControllerForm form)
{
    if (form == ControllerForm::current) {
        // The qualified call picks the base class's save even when c is a derived controller,
        // whose own save would put its extra fields into this record.
        c.g::Controller::save(stream);
        return;
    }
    // The enum value is itself the marker that opens the record: not_finished writes the 16-bit
    // value 0xFF01.
    stream.write_pod(static_cast<std::uint16_t>(form));
    if (form == ControllerForm::enabled_only) {
        // In this form the enabled flag fills 4 bytes; in the not_finished form below it is a
        // single byte. The two must not be merged.
        stream.write_pod(static_cast<std::int32_t>(c.enabled() ? 1 : 0));
        stream.save_object(nullptr, factory_name<g::Controller>());
        return;
    }
    stream.write_pod(static_cast<std::uint8_t>(c.enabled() ? 1 : 0));
    // An object entry belongs at this place in the record. It is written as null, under the name
    // of the base controller class.
    stream.save_object(nullptr, factory_name<g::Controller>());
    stream.write_pod(c.loop_mode());
    stream.write_pod(c.start_time()).write_pod(c.end_time()).write_pod(c.time_offset()).write_pod(c.speed());
}

void write_transformation(io::OStream& stream, const g::TransformationController& t, ControllerForm form)
{
    // The current form is left entirely to the track. An older one needs the parts in a fixed
    // order: controller record, marker, three interpolators, current values, base matrix.
    if (form == ControllerForm::current) {
        t.save(stream);
        return;
    }
    write_controller_record(stream, t, form);
    stream.write_pod(std::uint32_t{0xFFFFFF00u});
    t.position_interpolator().save(stream);
    t.rotation_interpolator().save(stream);
    t.scale_interpolator().save(stream);
    const auto& p = t.position();
    const auto& r = t.rotation();
    const auto& s = t.scale();
    // Ten floats: three of position, four of rotation with w last, three of scale. The sixteen of
    // the base matrix follow in storage order.
    for (float v : {p.x, p.y, p.z, r.x, r.y, r.z, r.w, s.x, s.y, s.z})
        stream.write_pod(v);
    for (int i = 0; i < 16; ++i)
        stream.write_pod(t.base_matrix().data()[i]);
}

// Version 0 has 32-bit indices and no centre, version 1 has 32-bit indices and the centre, version
// 2 has 16-bit indices and the centre.
void write_mesh(io::OStream& stream, const Mesh& mesh, std::int32_t version)
{
    stream.write_pod(version);
    write_indices(stream, mesh.indices(), version < 2);
    write_vertices(stream, mesh.vertices());
    if (version >= 1)
        write_vector(stream, mesh.centre());
}

void write_morph(io::OStream& stream, const MeshMorph& morph, std::int32_t version)
{
    stream.write_pod(version);
    // A version 0 morph is nothing but its version number; frames, track, indices and controllers
    // are all dropped.
    if (version < 1)
        return;
    // A list of lists: each frame is written as a complete vertex list, through the same function
    // the mesh uses.
    io::write_list(stream, morph.frames(), write_vertices);
    morph.frame_track().save(stream);
    write_indices(stream, morph.indices(), version < 3);
    if (version >= 2)
        io::write_list(stream, morph.frame_centres(), write_vector);
    write_controllers(stream, morph);
}

void write_map(io::OStream& stream, const Map& map, std::int32_t version)
{
    stream.write_pod(version);
    io::write_chars(stream, map.texture_name());
    // Below version 2 a frame is reduced to its name, and its texture rectangle, size and offset
    // are lost. From version 2 on the entry opens with a constant zero, then the name and those
    // values.
    io::write_list(stream, map.frame_records(), [version](io::OStream& out, const MapFrame& frame) {
        if (version < 2) {
            io::write_chars(out, frame.name);
            return;
        }
        out.write_pod(std::int32_t{0});
        io::write_chars(out, frame.name);
        for (float v : frame.uv)
            out.write_pod(v);
        out.write_pod(frame.size[0]).write_pod(frame.size[1]);
        out.write_pod(frame.offset[0]).write_pod(frame.offset[1]);
    });
    if (version >= 1) {
        stream.write_pod(static_cast<std::uint8_t>(map.wrap_u() ? 1 : 0));
        stream.write_pod(static_cast<std::uint8_t>(map.wrap_v() ? 1 : 0));
    }
    write_controllers(stream, map);
}

void write_material(io::OStream& stream, const Material& material, std::int32_t version, std::int32_t map_version)
{
    stream.write_pod(version);
    // Below version 6 there is no map record, so the material has to carry the texture name
    // itself. From version 6 on the name travels in the map record at the end.
    if (version < 6)
        io::write_chars(stream, material.map().texture_name());
    stream.write_pod(material.alpha());
    if (version >= 1)
        stream.write_pod(material.draw_mode());
    // Frame names exist here in versions 2 to 5 only. Versions 0 and 1 lose them, and version 6
    // keeps them in the map record.
    if (version >= 2 && version <= 5) {
        std::vector<std::string> names;
        for (const MapFrame& frame : material.map().frame_records())
            names.push_back(frame.name);
        io::write_string_vector(stream, names);
    }
    if (version >= 6) {
        write_controllers(stream, material);
    } else {
        // The older records keep the first map's texture controllers in the material's list.
        std::uint32_t count = static_cast<std::uint32_t>(material.controllers().size());
        // The count goes out before the entries, so this test has to be the same as in the writing
        // loop below. With 2 material controllers and 3 on the map, of which 2 are texture
        // controllers, the count is 4 and four entries follow.
        for (const auto& c : material.map().controllers())
            if (is_texture_controller(c.get()))
                ++count;
        stream.write_pod(count);
        auto write_entry = [&stream](const boost::shared_ptr<g::Controller>& c) {
            // A null entry has no object to ask for its type, so it is written under the base
            // controller's name. Null entries of the material's own list are counted and must be
            // written too.
            const char* name = c ? type_name_of(*c) : factory_name<g::Controller>();
            stream.save_object(c.get(), name ? name : "");
        };
        for (const auto& c : material.controllers())
            write_entry(c);
        for (const auto& c : material.map().controllers())
            if (is_texture_controller(c.get()))
                write_entry(c);
    }
    if (version >= 4) {
        // The colour is spread over three 32-bit integers after a constant zero; only red, green
        // and blue are stored.
        const Kite::Color c = material.diffuse_color();
        stream.write_pod(std::int32_t{0}).write_pod(std::int32_t{c.red}).write_pod(std::int32_t{c.green});
        stream.write_pod(std::int32_t{c.blue});
    }
    if (version >= 5)
        stream.write_pod(static_cast<std::uint8_t>(material.two_sided() ? 1 : 0));
    // The second map has a place only from version 6 on. In older records nothing of it is
    // written.
    if (version >= 6) {
        write_map(stream, material.map(), map_version);
        write_map(stream, material.second_map(), map_version);
    }
}

void write_camera(io::OStream& stream, const Camera& camera, std::uint8_t version)
{
    // From version 1 on the camera's own save decides the layout and is not told the version. Only
    // version 0 is built by hand below, and it alone writes the number passed in.
    if (version >= 1) {
        camera.save(stream);
        return;
    }
    stream.write_pod(version);
    write_controllers(stream, camera);
    camera.transformation().save(stream);
    const CameraViewport& v = camera.viewport();
    // Eight floats in fixed order: the viewport's four edges, the two field of view values, then
    // the near and far planes.
    for (float f :
         {v.left, v.top, v.right, v.bottom, camera.fov(), camera.scaled_fov(), camera.near_plane(), camera.far_plane()})
        stream.write_pod(f);
}

void write_fog(io::OStream& stream, const Fog& fog)
{
    stream.write_pod(std::int32_t{0});
    write_controllers(stream, fog);
    stream.write_pod(static_cast<std::uint8_t>(fog.is_enabled() ? 1 : 0));
    stream.write_pod(fog.density());
    // Unlike the material's diffuse colour, the fog colour is one packed 32-bit value.
    stream.write_pod(static_cast<std::uint32_t>(fog.color().ToInt()));
}

// Writes the nested records first and then the object's own fields, each group under the version
// range that has it. Mesh, morph, material and map take their own versions from versions,
// independent of the object's.
void write_object(io::OStream& stream, const Object& object, const A3dVersions& versions, const LegacyObject* legacy)
{
    const std::int32_t version = versions.object;
    stream.write_pod(version);
    write_mesh(stream, object.mesh(), versions.mesh);
    write_morph(stream, object.morph(), versions.morph);
    write_material(stream, object.material(), versions.material, versions.map);
    object.transformation().save(stream);
    if (version >= 1 && version <= 6) {
        // The reader takes a track and a flag from every object of versions 1 to 6, so an object
        // without legacy data still writes an empty track and false.
        const LegacyObject none;
        const LegacyObject& extra = legacy ? *legacy : none;
        extra.track.save(stream);
        stream.write_pod(extra.sprite);
    }
    if (version >= 2 && version <= 5) {
        // The older records hold one visibility controller of their own.
        boost::shared_ptr<VisibilityController> visibility;
        // The first visibility controller ends the search and stays in the variable; without one
        // it stays null, and the null is written so that the record keeps its shape. The object's
        // other controllers have no place before version 6.
        for (const auto& c : object.controllers())
            if ((visibility = boost::dynamic_pointer_cast<VisibilityController>(c)))
                break;
        io::write_shared_ptr(stream, visibility);
    }
    if (version >= 3) {
        stream.write_pod(object.depth_offset());
        io::write_chars(stream, object.depth_pivot());
    }
    if (version >= 4)
        io::write_chars(stream, object.name());
    if (version >= 5)
        stream.write_pod(object.render_type());
    // From here on visibility controllers are part of the general list, which is why the single
    // one above stops at version 5.
    if (version >= 6) {
        stream.write_pod(object.visibility());
        write_controllers(stream, object);
    }
}

void write_animation(io::OStream& stream, const Animation& animation, const A3dWriteOptions& options)
{
    const std::int32_t version = options.versions.file;
    stream.write_pod(version);
    stream.write_pod(static_cast<std::uint32_t>(animation.objects.size()));
    for (const boost::shared_ptr<Object>& object : animation.objects) {
        // A null entry is written as a default object, because it is already in the count. The
        // conditional yields a temporary, a copy even for a set entry, so the legacy lookup must
        // use object.get() and not the address of o.
        const Object& o = object ? *object : Object();
        const auto legacy = options.legacy.find(object.get());
        write_object(stream, o, options.versions, legacy != options.legacy.end() ? &legacy->second : nullptr);
    }
    if (version >= 1) {
        stream.write_pod(static_cast<std::uint32_t>(animation.transformations.size()));
        for (const auto& [name, track] : animation.transformations) {
            io::write_chars(stream, name);
            // A track without an entry in track_forms is written in the current form.
            const auto form = options.track_forms.find(name);
            write_transformation(stream, track,
                                 form != options.track_forms.end() ? form->second : ControllerForm::current);
        }
    }
    if (version == 2) {
        // Only file version 2 has a single camera. When "camera_1" is missing or null, the first
        // camera in name order takes its place.
        auto camera = animation.cameras.find("camera_1");
        if (camera == animation.cameras.end() || !camera->second)
            camera = animation.cameras.begin();
        // The fallback may have found an empty map or a null camera; then just the false flag is
        // written and no record follows.
        const bool has_camera = camera != animation.cameras.end() && camera->second;
        stream.write_pod(has_camera);
        if (has_camera)
            write_camera(stream, *camera->second, options.versions.camera);
    }
    if (version >= 3) {
        stream.write_pod(static_cast<std::uint32_t>(animation.cameras.size()));
        for (const auto& [name, camera] : animation.cameras) {
            io::write_chars(stream, name);
            // These cameras go through their own save as shared objects, so the camera version in
            // the options matters for file version 2 alone.
            io::write_shared_ptr(stream, camera);
        }
        io::write_shared_ptr(stream, animation.camera_names);
    }
    if (version >= 4)
        stream.write_pod(animation.is_3d);
    // File version 5 adds no field: its body is that of version 4 with another number in front.
    if (version >= 6)
        stream.write_pod(animation.file_value_1).write_pod(animation.file_value_2);
    if (version >= 7)
        write_fog(stream, animation.fog);
}

void write_sound_info(io::OStream& stream, const Animation::SoundInfo& info, std::int32_t version)
{
    stream.write_pod(version);
    io::write_chars(stream, info.name);
    // Version 1 and below hold the name alone. Version 2 adds the start time and two one-byte
    // flags, version 3 the stop time.
    if (version > 1) {
        stream.write_pod(info.start_time);
        stream.write_pod(static_cast<std::uint8_t>(info.loop ? 1 : 0));
        stream.write_pod(static_cast<std::uint8_t>(info.fade_in ? 1 : 0));
    }
    if (version > 2)
        stream.write_pod(info.stop_time);
}

void write_sound_list(io::OStream& stream, const Animation& animation, std::int32_t version, std::int32_t cue_version)
{
    stream.write_pod(version);
    const auto& cues = animation.sounds;
    // Version 0 pairs a start time with a bare name, version 1 with a cue record. At list version
    // 1 and cue version 2 or more the start time is therefore written twice. The list must hold no
    // null cue.
    if (version <= 1) {
        stream.write_pod(static_cast<std::uint32_t>(cues.size()));
        for (const auto& cue : cues) {
            stream.write_pod(cue->start_time);
            if (version <= 0)
                io::write_chars(stream, cue->name);
            else
                write_sound_info(stream, *cue, cue_version);
        }
    } else {
        // The count is unsigned in version 2 and signed from version 3 on. Both take 4 bytes, and
        // a count below 2147483648 gives the same bytes either way.
        if (version == 2)
            stream.write_pod(static_cast<std::uint32_t>(cues.size()));
        else
            stream.write_pod(static_cast<std::int32_t>(cues.size()));
        for (const auto& cue : cues)
            write_sound_info(stream, *cue, cue_version);
    }
    stream.write_pod(animation.looping);
}

bool write_animation_file(const std::string& path, const Animation& animation, const A3dWriteOptions& options,
                          std::string* error)
{
    // The lambda captures by reference, which holds because write_file calls it before returning.
    return write_file(
        path, [&](io::OStream& stream) { write_animation(stream, animation, options); }, error);
}

bool write_sound_list_file(const std::string& path, const Animation& animation, const A3dVersions& versions,
                           std::string* error)
{
    return write_file(
        path, [&](io::OStream& stream) { write_sound_list(stream, animation, versions.sound_list, versions.cue); },
        error);
}

} // namespace oxlin::kite::a3d
