/*
 * Finds a font through two nested maps, by face and then by point size. The slot is taken by
 * reference, so assigning a font made on a miss also stores it.
 */
#include "oxlin_kite/gui/controls/sys_font_cache.h"

#include "appframework/fonts/font_host.h"
#include "appframework/fonts/system_font.h"

namespace oxlin::kite {

SysFontCache& SysFontCache::instance()
{
    static SysFontCache cache;
    return cache;
}

std::shared_ptr<Kite::SysFont> SysFontCache::get(const std::string& face, int point_size)
{
    std::shared_ptr<Kite::SysFont>& slot = fonts_[face][point_size];
    if (!slot)
        slot = std::make_shared<Kite::SysFont>(Kite::GetGlobalFontHost(), face, point_size, 0, false, false, false);
    return slot;
}

} // namespace oxlin::kite
