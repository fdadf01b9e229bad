// The group resource manager's catalogue ("grm.dat"): read as at start-up, its statistics logged, and saved back.
// Links: resources
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/refusals.h"
#include "resources/grm/group_resource_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ox_fuzz::write_input(data, size, "grm.dat");
    ox_fuzz::refusing([&] {
        oxlin::resources::GroupResourceManager manager;
        manager.read_catalogue(path);
        manager.get_group("#not_load#");
        manager.log_statistics();
    });
    return 0;
}
