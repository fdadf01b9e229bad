#include "kite_base/properties/font_lookup.h"

namespace oxlin::properties {

namespace {

FontLookup& installed_lookup()
{
    static FontLookup lookup;
    return lookup;
}

} // namespace

void set_font_lookup(FontLookup lookup) { installed_lookup() = std::move(lookup); }

FontPtr find_font_by_id(const std::string& id)
{
    const FontLookup& lookup = installed_lookup();
    if (!lookup)
        return FontPtr();
    try {
        return lookup(id);
    } catch (...) {
        // A lookup that fails finds nothing: a control without its font draws no text rather than ending.
        return FontPtr();
    }
}

} // namespace oxlin::properties
