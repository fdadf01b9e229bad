/*
 * Passes each image request on to the skin or to the shared resource manager and keeps no images
 * itself.
 */
#include "game/screens/farm/hud_images.h"

#include "game/services/resource_manager.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

std::shared_ptr<Kite::Image> skin_image(const std::string& id) { return kite::get_skin().image(id); }

std::shared_ptr<Kite::Image> common_image(const std::string& path)
{
    return ResourceManager::instance().get_image("common", path);
}

} // namespace oxlin::brackenfold
