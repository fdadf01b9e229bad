#pragma once
// Fonts named in properties. A font property holds a resource id; the font itself lives in the main skin's
// resources, which belong to a layer above this one. That layer installs the lookup when it makes the main skin;
// until then (and for an id the resources do not know) a font property reads as no font.
#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "appframework/fonts/font.h"

namespace oxlin::properties {

using FontPtr = boost::shared_ptr<Kite::Font>;
// The font registered under a resource id, or an empty pointer; it throws nothing.
using FontLookup = boost::function<FontPtr(const std::string& id)>;

// Installs the lookup (empty: none). Called on the main thread, before holders read fonts.
void set_font_lookup(FontLookup lookup);
// The font of a resource id through the installed lookup; empty without one or when it has none.
FontPtr find_font_by_id(const std::string& id);

} // namespace oxlin::properties
