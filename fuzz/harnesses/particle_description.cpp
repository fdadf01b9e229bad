// Particle descriptions (".psi" records), read as the particle control reads them and run for a few steps.
// Links: oxlin_kite
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/refusals.h"
#include "oxlin_kite/gui/controls/particles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ox_fuzz::write_input(data, size, "data/fx/input.psi");
    ox_fuzz::refusing([&] {
        oxlin::kite::ParticleEffectInfo info;
        info.load(path);
        oxlin::kite::ParticleEmitter emitter(info, 100.0f);
        emitter.fire_at(10, 10);
        for (int i = 0; i < 20; ++i)
            emitter.advance(0.05f);
        volatile int count = emitter.count();
        (void)count;
    });
    return 0;
}
