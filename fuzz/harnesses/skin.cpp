// Skin and text documents: the first byte picks which one the input is (the other is absent); the main skin is made
// from it without a catalogue, and layout values and texts are looked up by path.
// Links: oxlin_kite
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/refusals.h"
#include "oxlin_kite/gui/skins/skin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool text_document = data[0] & 1;
    const std::string path = ox_fuzz::write_input(data + 1, size - 1, text_document ? "text.xml" : "skin.xml");
    ox_fuzz::refusing([&] {
        oxlin::kite::Skin skin(nullptr, text_document ? "" : path.c_str(), "en", text_document ? path.c_str() : "");
        skin.get_position("main/button");
        skin.get_dimensions("main/button");
        skin.get_color("main/label");
        skin.get_int_or("main/list", "count", 3);
        skin.get_float_or("main/list", "speed", 1.0f);
        skin.get_string("main/label", "font", "default");
        skin.get_bool("main/label", "visible", true);
        skin.get_text("menu/title");
        skin.value_exist("main/button/@position");
    });
    return 0;
}
