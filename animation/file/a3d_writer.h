#pragma once
// Writing animation files and sound lists, as the readers read them, in every version of every record.
//
// The game's animations are made by our own tools (tools/a3dpack), and the tests write the older versions the
// readers still accept. Records with a save of their own (controllers, tracks, cameras, texture animations) are
// written through it in their current form; the records that are read in place (objects, meshes, morphs,
// materials, maps, fog, the transformation tracks, the sound list and its cues) are written here in the version
// asked for. Fields a version does not carry are left out; objects of versions 1 to 6 carry a legacy track and
// sprite flag, which a LegacyObject gives (an empty track and false by default).
#include <cstdint>
#include <map>
#include <string>

#include "animation/file/animation.h"
#include "oxlin/io/stream.h"

namespace oxlin::kite::a3d {

struct A3dVersions {
    std::int32_t file = 7;
    std::int32_t object = 7;
    std::int32_t mesh = 2;
    std::int32_t morph = 3;
    std::int32_t material = 6;
    std::int32_t map = 2;
    std::uint8_t camera = 1;
    std::int32_t sound_list = 3;
    std::int32_t cue = 3;
};

// The per-object track and flag of object versions 1 to 6.
struct LegacyObject {
    g::DiscreteTransformationController track;
    bool sprite = false;
};

// The older forms of a controller record: 0xFF00 keeps only the enabled flag, 0xFF01 drops the finished flag.
enum class ControllerForm : std::uint16_t { enabled_only = 0xFF00, not_finished = 0xFF01, current = 0xFF02 };

struct A3dWriteOptions {
    A3dVersions versions;
    // By object (its address in the animation).
    std::map<const Object*, LegacyObject> legacy;
    // By track name; a named track in an older form carries the markers 0xFF00 / 0xFF01 and 0xFFFFFF00.
    std::map<std::string, ControllerForm> track_forms;
};

void write_controller_record(io::OStream& stream, const g::Controller& controller, ControllerForm form);
// A transformation record; an older form than the current one is written with the marker 0xFFFFFF00.
void write_transformation(io::OStream& stream, const g::TransformationController& transformation,
                          ControllerForm form = ControllerForm::current);
void write_mesh(io::OStream& stream, const Mesh& mesh, std::int32_t version);
void write_morph(io::OStream& stream, const MeshMorph& morph, std::int32_t version);
void write_map(io::OStream& stream, const Map& map, std::int32_t version);
// Below version 6 the first map's name, frame names and controllers travel in the material record.
void write_material(io::OStream& stream, const Material& material, std::int32_t version, std::int32_t map_version);
void write_camera(io::OStream& stream, const Camera& camera, std::uint8_t version);
void write_fog(io::OStream& stream, const Fog& fog);
void write_object(io::OStream& stream, const Object& object, const A3dVersions& versions,
                  const LegacyObject* legacy = nullptr);
// The body of an animation file (the stream's header is the caller's). Version 2 writes the camera
// "camera_1" (or the first one) as its one camera.
void write_animation(io::OStream& stream, const Animation& animation, const A3dWriteOptions& options = {});

void write_sound_info(io::OStream& stream, const Animation::SoundInfo& info, std::int32_t version);
// Versions 0 and 1 carry each cue's start time before its entry.
void write_sound_list(io::OStream& stream, const Animation& animation, std::int32_t version,
                      std::int32_t cue_version = 3);

// Whole files, with the object-stream header: written to a temporary file beside path and renamed over it. False
// (and a reason in error) when the stream failed or the file could not be written.
bool write_animation_file(const std::string& path, const Animation& animation, const A3dWriteOptions& options,
                          std::string* error = nullptr);
bool write_sound_list_file(const std::string& path, const Animation& animation, const A3dVersions& versions,
                           std::string* error = nullptr);

} // namespace oxlin::kite::a3d
