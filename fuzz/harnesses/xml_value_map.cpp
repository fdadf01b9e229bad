// The small XML documents read into a flat map of attribute paths (the language and publisher documents).
// Links: kite_base
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/refusals.h"
#include "kite_base/xml/xml_value_map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ox_fuzz::write_input(data, size, "values.xml");
    ox_fuzz::refusing([&] {
        oxlin::kite::XmlValueMap map(path.c_str());
        volatile std::size_t n = map.values().size() + map.get_string("language/@lang").size();
        (void)n;
    });
    return 0;
}
