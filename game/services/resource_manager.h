#pragma once
// The game's picture and image-font cache. Screens, controls, shop items and the farm's creatures ask for their
// pictures by group and path, so a picture used by many controls is loaded once and a whole group (a screen's,
// "cursor" for the game cursors) can be dropped when nothing needs it any more. A picture that fails to load is
// not remembered, so the next request tries again.
//
// One cache per process behind a shared handle: the bug loading screen takes a copy of the handle and its worker
// installs that same one, so both threads work on one cache. The maps take one lock; loading runs outside it.
//
// Beside the cache: the button pictures by base name, the opaque-pixel test and the fit of a control to its
// children, which the screens share.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "oxlin/utils/math.h"

namespace Kite {
class Font;
class Image;
class ImageFont;
class KiteAppBase;
class MemoryImage;
} // namespace Kite

namespace oxlin::kite {
class Control;
class ImagePushButton;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class ResourceManager {
public:
    using Handle = std::shared_ptr<ResourceManager>;

    ResourceManager() = default;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // The process-wide cache, made on first use.
    static ResourceManager& instance();
    // A copy of the process-wide handle (empty before the cache exists), and the installation of one.
    static Handle current();
    static void set_instance(const Handle& handle);

    // Null for an empty path or a picture that cannot be loaded.
    std::shared_ptr<Kite::Image> get_image(const std::string& group, const std::string& path);
    // A font the main skin knows comes from the skin and is never cached; otherwise the image font of the
    // descriptor (its localised copy when one exists). Null for an empty path.
    std::shared_ptr<Kite::Font> get_font(const std::string& group, const std::string& path);
    // The pictures stay alive while other owners hold them.
    void remove_group(const std::string& group);
    void clear();

    // The application the pictures are loaded through (the process-wide one unless set).
    void set_application(Kite::KiteAppBase* app);

private:
    Kite::KiteAppBase* application();

    std::mutex mutex_;
    std::map<std::string, std::map<std::string, std::shared_ptr<Kite::Image>>> images_;
    std::map<std::string, std::map<std::string, std::shared_ptr<Kite::ImageFont>>> fonts_;
    Kite::KiteAppBase* application_ = nullptr;
};

// base + "_normal" (or base itself) for the normal state; "_active", "_selected" and "_disabled" for the others,
// each falling back to the normal picture.
void set_button_images(kite::ImagePushButton& button, const std::string& group, const std::string& base);
// True outside the picture (negative coordinates included) and wherever alpha is below 255.
bool is_pixel_transparent(Kite::MemoryImage& image, const math::Point2<int>& point);
// The control's size becomes the furthest right and bottom edge of its children (0 x 0 without children).
void fit_control_to_children(kite::Control& control);

} // namespace oxlin::brackenfold
