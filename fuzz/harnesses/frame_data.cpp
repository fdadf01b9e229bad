// The frame data of cell-animated images ("_anim.dat"): loaded, every frame looked up, and saved back.
// Links: oxlin_kite
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/refusals.h"
#include "oxlin_kite/resources/animation_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ox_fuzz::write_input(data, size, "images/input_anim.dat");
    ox_fuzz::refusing([&] {
        oxlin::kite::AnimationOptimizedData frames;
        // Leaves only the lambda; a refused file still ends in the normal return 0.
        if (!frames.load(path))
            return;
        // Widened before adding, so extreme values from the input cannot overflow a 32-bit sum.
        std::int64_t sum = std::int64_t(frames.frame_size()[0]) + frames.frame_size()[1];
        for (std::int32_t i = 0; i < frames.frame_count(); ++i)
            if (const oxlin::kite::FrameRecord* frame = frames.frame(static_cast<unsigned>(i)))
                sum += std::int64_t(frame->left) + frame->right;
        // One past the last index: with 3 frames the loop asks for 0 to 2, and this asks for 3.
        frames.frame(static_cast<unsigned>(frames.frame_count()));
        frames.save(path);
        // The volatile store keeps the optimiser from dropping the sum and the field reads behind
        // it.
        volatile std::int64_t keep = sum;
        (void)keep;
    });
    return 0;
}
