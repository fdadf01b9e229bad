// The configuration store: the input is a configuration file, loaded, read back by the paths the framework asks
// for, changed and saved.
// Links: kite_base
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/refusals.h"
#include "kite_base/config/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ox_fuzz::write_input(data, size, "config/config.xml");
    oxlin::kite::Config config;
    if (!config.load(path.c_str()))
        return 0;
    ox_fuzz::refusing([&] {
        config.get_bool("video/fullscreen", false);
        config.get_int("sound/volume", 0);
        config.get_float("game/speed", 1.0f);
        if (oxlin::kite::ConfigAttribute* attribute = config.find_attribute("video/width")) {
            int value = 0;
            attribute->to_int(value);
            (void)static_cast<int>(*attribute);
        }
        config.set_int("fuzz/count", 1);
        config.save(path.c_str());
    });
    return 0;
}
