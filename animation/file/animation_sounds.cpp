/*
 * Keeps one program-wide pointer to the installed sound service and answers with a silent one
 * while it is null, so callers get a usable reference either way. The pointer is not owned.
 */
#include "animation/file/animation_sounds.h"

#include <atomic>

#include <boost/make_shared.hpp>

namespace oxlin::kite::a3d {

namespace {

class SilentSounds : public AnimationSounds {
public:
    // The -1 handle makes find_cue_sounds leave the variant out.
    boost::shared_ptr<int> load_sound_by_path(const std::string&, bool) override { return boost::make_shared<int>(-1); }
    int play_sound_source(int, bool) override { return 0; }
    void stop_sound(int) override {}
    void fade_in_sound(int, double) override {}
    void fade_out_sound(int, bool, double) override {}
    float get_sound_length(int) override { return 0; }
    void set_sound_position(int, float) override {}
};

SilentSounds silent;
std::atomic<AnimationSounds*> installed{nullptr};

} // namespace

AnimationSounds& animation_sounds()
{
    // Read once, so the test and the result agree.
    AnimationSounds* sounds = installed.load();
    return sounds ? *sounds : silent;
}

AnimationSounds* set_animation_sounds(AnimationSounds* sounds) { return installed.exchange(sounds); }

} // namespace oxlin::kite::a3d
