// The framework's XML property files: the input is loaded into a property manager, its nodes looked up, one value
// changed, and the file saved back the way the program keeps it.
// Links: kite_base
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/refusals.h"
#include "kite_base/properties/kite_property_manager.h"
#include "kite_base/properties/property_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ox_fuzz::write_input(data, size, "properties.xml");
    ox_fuzz::refusing([&] {
        oxlin::kite::KitePropertyManager manager;
        manager.load(path);
        if (oxlin::properties::Properties* node = manager.find_node("root/waves/wave.00001"))
            node->property("count");
        manager.create_node("root/fuzzed");
        manager.save();
    });
    return 0;
}
