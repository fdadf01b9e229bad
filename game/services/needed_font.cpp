/*
 * Asks the current skin for a font and records each miss, putting words in place of an empty id so
 * the note stays readable.
 */
#include "game/services/needed_font.h"

#include "oxlin_kite/gui/skins/missing_lookups.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

std::shared_ptr<Kite::Font> needed_font(const std::string& id)
{
    std::shared_ptr<Kite::Font> found = kite::get_skin().find_font(id);
    if (!found)
        kite::note_missing_lookup("font", id.empty() ? std::string("(no font named)") : id);
    return found;
}

} // namespace oxlin::brackenfold
