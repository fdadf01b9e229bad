// The sound API as the animations' sound service, installed before main: animation cues load and play their
// sounds through it.
#include "animation/file/animation_sounds.h"
#include "oxlin_kite/sound/sound_api.h"

namespace oxlin::kite {

namespace {

class SoundApiForAnimations final : public a3d::AnimationSounds {
public:
    boost::shared_ptr<int> load_sound_by_path(const std::string& path, bool placeholder) override
    {
        return get_sound_id(path, placeholder);
    }
    int play_sound_source(int sound_id, bool loop) override { return kite::play_sound_source(sound_id, loop); }
    void stop_sound(int instance_id) override { kite::stop_sound(instance_id); }
    void fade_in_sound(int instance_id, double speed) override { kite::fade_in_sound(instance_id, speed); }
    void fade_out_sound(int instance_id, bool stop_at_zero, double speed) override
    {
        kite::fade_out_sound(instance_id, stop_at_zero, speed);
    }
    float get_sound_length(int sound_id) override { return sound_length(sound_id); }
    void set_sound_position(int instance_id, float seconds) override { kite::set_sound_position(instance_id, seconds); }
};

SoundApiForAnimations g_sounds;
const bool g_installed = (a3d::set_animation_sounds(&g_sounds), true);

} // namespace

} // namespace oxlin::kite
