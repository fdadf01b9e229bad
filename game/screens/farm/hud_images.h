#pragma once
// Where the farm HUD takes its pictures from: the skin's images by id (a missing one throws the skin's "Image
// resource not found" error, since a HUD without its frame is a broken data set) and the images of the "common"
// group by file path (empty when missing, so optional decorations simply do not draw).
#include <memory>
#include <string>

namespace Kite {
class Image;
}

namespace oxlin::brackenfold {

// The skin image of the id; throws when the skin has none.
std::shared_ptr<Kite::Image> skin_image(const std::string& id);
// The image of the "common" group at the path from the game's image cache; empty when there is none.
std::shared_ptr<Kite::Image> common_image(const std::string& path);

} // namespace oxlin::brackenfold
