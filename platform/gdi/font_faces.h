#pragma once
// How the GDI fonts of platform/win32/gdi.h find their faces: "Arial" and "Tahoma" are Liberation Sans, "Times New
// Roman" Liberation Serif, "Courier New" Liberation Mono, "Comfortaa" itself (names compared without regard to
// case), and every other face DejaVu Sans. fontconfig picks the installed file of that family nearest to the asked weight and slant; a
// style the file lacks is made by slanting or emboldening the outlines.
#include <string>
#include <string_view>

#include "platform/win32/gdi.h"

namespace platform {

// The font family that stands for a Windows face name.
std::string gdi_family_for_face(std::wstring_view face);

// The file a font was made from ("" for a handle that is not a font, or a font with no face found).
std::string gdi_font_file(HFONT font);

} // namespace platform
