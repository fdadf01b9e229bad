// a3d animation files loaded by path as the game loads them (the object stream through the pak layer, the
// registered animation factories, the textures through the default loader, silently), then played a little.
// Links: animation
#include <cstddef>
#include <cstdint>
#include <string>

#include "animation/file/animation_loading.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/refusals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ox_fuzz::write_input(data, size, "anims/input.a3d");
    ox_fuzz::refusing([&] {
        oxlin::kite::a3d::Animation animation;
        oxlin::kite::a3d::load_animation_default(animation, path, 2);
    });
    return 0;
}
