// The sound list beside an animation (".snd"): the input is read by loading a small valid animation of the same
// name, which reads the list and looks up each cue's sound files as the game does.
// Links: animation
#include <cstddef>
#include <cstdint>
#include <string>

#include "animation/file/a3d_writer.h"
#include "animation/file/animation_loading.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/refusals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace a3d = oxlin::kite::a3d;
    static const std::string animation_path = [] {
        const std::string path = ox_fuzz::scratch_folder() + "/anims/input.a3d";
        ox_fuzz::write_input(nullptr, 0, "anims/input.a3d");
        a3d::write_animation_file(path, a3d::Animation(), a3d::A3dWriteOptions());
        return path;
    }();
    ox_fuzz::write_input(data, size, "anims/input.snd");
    ox_fuzz::refusing([&] {
        a3d::Animation animation;
        a3d::load_animation_default(animation, animation_path, 2);
    });
    return 0;
}
