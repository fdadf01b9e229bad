#pragma once
// The sound service as the animation system sees it: loading a sound by path and playing, fading, positioning and
// stopping its instances.
//
// The sound service lives with the application's resources, above this layer, so the animation system reaches it
// through AnimationSounds, which the sound service installs (set_animation_sounds). With none installed every
// sound is silent: loading gives the id -1 and playing gives instance 0.
#include <string>

#include <boost/shared_ptr.hpp>

namespace oxlin::kite::a3d {

class AnimationSounds {
public:
    virtual ~AnimationSounds() = default;

    // The shared sound-id handle of the sound resource of a path without extension; the id is -1 when the sound
    // cannot be loaded. With placeholder set, a missing sound leaves a silent path + ".wav" behind.
    virtual boost::shared_ptr<int> load_sound_by_path(const std::string& path, bool placeholder) = 0;
    // A new playing instance of a loaded sound; 0 when it cannot play.
    virtual int play_sound_source(int sound_id, bool loop) = 0;
    virtual void stop_sound(int instance_id) = 0;
    virtual void fade_in_sound(int instance_id, double speed) = 0;
    virtual void fade_out_sound(int instance_id, bool stop_at_zero, double speed) = 0;
    // Seconds.
    virtual float get_sound_length(int sound_id) = 0;
    virtual void set_sound_position(int instance_id, float seconds) = 0;
};

// The installed service, or the silent one.
AnimationSounds& animation_sounds();
// Installs a service (null: the silent one); it must outlive its use. Answers the one installed before, or null.
AnimationSounds* set_animation_sounds(AnimationSounds* sounds);

} // namespace oxlin::kite::a3d
