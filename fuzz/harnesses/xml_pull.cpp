// The XML pull parser over a document read through the pak layer, element by element to the end or the first
// error, as the framework's document readers drive it.
// Links: appframework
#include <cstddef>
#include <cstdint>

#include "appframework/xml/xml_parser.h"
#include "fuzz/support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ox_fuzz::write_input(data, size, "doc.xml");
    Kite::XMLParser parser;
    if (!parser.OpenDocument(path))
        return 0;
    Kite::XMLElement element;
    while (parser.NextElement(&element)) {
    }
    (void)parser.ErrorText();
    return 0;
}
