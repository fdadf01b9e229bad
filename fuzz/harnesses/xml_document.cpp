// XML documents as the framework's node reader loads them (the document's own encoding, the overlays), then read
// and edited by path and saved.
// Links: kite_base
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/refusals.h"
#include "kite_base/xml/pugi_xml_node_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ox_fuzz::write_input(data, size, "document.xml");
    ox_fuzz::refusing([&] {
        oxlin::kite::xml::PugiXmlNodeReader reader;
        reader.load(path);
        std::wstring value;
        reader.read_attribute("root/item", "name", value);
        reader.write_attribute("root/item", "name", L"fuzzed \x0416");
        reader.remove_attribute("root", "id");
        reader.select_or_create_node("root/new/node");
        reader.save(path);
    });
    return 0;
}
