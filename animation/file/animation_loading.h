#pragma once
// Loading an animation by path: the file, its textures through a loader and the shared texture cache, its sound
// list (the file's folder, its base name, ".snd") and the sound files of every cue.
//
// A file is read into a fresh animation and moved into the given one only when it was read whole, so a damaged
// file leaves the given animation as it was ("Cannot read animation file <path>" on the error log under the name
// "animationA3d"). A missing sound list gives no cues; a damaged one is logged ("Cannot read sound list <path>")
// and gives none either; the load goes on.
//
// The sound files of a cue lie beside the animation: name + "_" + n for n = 0, 1, 2 ... without gaps, with the
// ending ".wav", ".ogg", ".mp3" or ".au", else the cue's name alone. A cue name that is an absolute path or has a
// ".." component names no file and stays silent.
#include <string>

#include <boost/shared_ptr.hpp>

#include "animation/file/animation.h"
#include "animation/scene/texture_cache.h"
#include "oxlin/io/stream.h"

namespace oxlin::kite::a3d {

// flags go to the texture cache: 0 logs a missing texture, 1 shows a message box, anything else says nothing.
bool load_animation(Animation& animation, const std::string& path, int flags, AnimationLoaderBase& loader);
// Empty when load_animation fails.
boost::shared_ptr<Animation> create_animation(const std::string& path, int flags, AnimationLoaderBase& loader);
bool load_animation_default(Animation& animation, const std::string& path, int flags);
boost::shared_ptr<Animation> create_animation_default(const std::string& path, int flags);

// Called, after the refusal is logged, with the path of an animation file or sound list that is there but cannot
// be read whole and what is wrong with it. Without one (the default) the load goes on as above; the game sets one
// that stops on the damaged data, since a spot without its animation or a scene without its cues would otherwise
// pass in silence. Set before any loader thread runs.
using DamagedFileHandler = void (*)(const std::string& path, const std::string& symptom);
void set_damaged_file_handler(DamagedFileHandler handler);

// Appends the cues of a sound list to the animation's and reads its looping flag.
io::IStream& read_sound_list(io::IStream& stream, Animation& animation);
// One cue record (versions 1 to 3).
io::IStream& read_sound_info(io::IStream& stream, Animation::SoundInfo& info);

} // namespace oxlin::kite::a3d
