/*
 * Keeps pictures and image fonts in two maps, by group and then by path, in a cache reached
 * through one process-wide handle. Two locks are at work: a file-level mutex guards the handle,
 * and the cache's own mutex_ guards its maps and its application pointer. A request looks in the
 * map under the lock, lets go of it to load, and takes it again to store the result. The free
 * functions at the end set up button pictures from the cache, test a pixel and size a control.
 */
#include "game/services/resource_manager.h"

#include <algorithm>

#include "appframework/app/kite_app_base.h"
#include "appframework/fonts/image_font.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget.h"
#include "oxlin_kite/app/app_paths.h"
#include "kite_base/files/application_paths.h"
#include "oxlin_kite/gui/controls/control.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/skins/missing_lookups.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

namespace {

// Made on first call, as the handle below is, so code that runs during the static initialisation
// of another file finds it ready.
std::mutex& handle_mutex()
{
    static std::mutex mutex;
    return mutex;
}

ResourceManager::Handle& handle()
{
    static ResourceManager::Handle instance;
    return instance;
}

} // namespace

// The returned reference does not own the cache. Code that must keep it across a set_instance
// should hold a copy of the handle from current() instead.
ResourceManager& ResourceManager::instance()
{
    std::lock_guard<std::mutex> lock(handle_mutex());
    if (!handle())
        handle() = std::make_shared<ResourceManager>();
    return *handle();
}

ResourceManager::Handle ResourceManager::current()
{
    std::lock_guard<std::mutex> lock(handle_mutex());
    return handle();
}

void ResourceManager::set_instance(const Handle& replacement)
{
    Handle previous;
    {
        std::lock_guard<std::mutex> lock(handle_mutex());
        previous = handle();
        handle() = replacement;
    }
    // The previous cache, when this was its last owner, goes outside the lock.
}

void ResourceManager::set_application(Kite::KiteAppBase* app)
{
    std::lock_guard<std::mutex> lock(mutex_);
    application_ = app;
}

// Takes mutex_, which is not recursive, so a caller must not hold it already: both getters call
// this between their two locked sections. While no application is known, each call asks for the
// process-wide one again.
Kite::KiteAppBase* ResourceManager::application()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (application_ == nullptr)
        application_ = Kite::GetKiteApp();
    return application_;
}

std::shared_ptr<Kite::Image> ResourceManager::get_image(const std::string& group, const std::string& path)
{
    if (path.empty())
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto g = images_.find(group);
        if (g != images_.end()) {
            const auto it = g->second.find(path);
            if (it != g->second.end())
                return it->second;
        }
    }
    Kite::KiteAppBase* app = application();
    if (app == nullptr)
        return nullptr;
    // Loaded outside the lock: a picture takes long, and the other thread may want another one meanwhile.
    std::shared_ptr<Kite::Image> image = app->GetImage(path, nullptr);
    if (!image) {
        kite::note_missing_lookup("cached image", path);
        return nullptr;
    }
    // The group is made here if it is not in the map, so a picture whose load overlaps
    // remove_group of its group is stored after the removal and stays until the next one.
    std::lock_guard<std::mutex> lock(mutex_);
    // Another thread may have loaded the same picture meanwhile: the first one stored is the shared one.
    auto inserted = images_[group].emplace(path, image);
    return inserted.first->second;
}

std::shared_ptr<Kite::Font> ResourceManager::get_font(const std::string& group, const std::string& path)
{
    if (path.empty())
        return nullptr;
    // Asked on each call and before the map, so a font the skin comes to know later takes the
    // place of an image font already cached under that path.
    if (std::shared_ptr<Kite::Font> skin_font = kite::get_skin().find_font(path))
        return skin_font;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto g = fonts_.find(group);
        if (g != fonts_.end()) {
            const auto it = g->second.find(path);
            if (it != g->second.end())
                return it->second;
        }
    }
    Kite::KiteAppBase* app = application();
    if (app == nullptr)
        return nullptr;
    const std::string local = resource_local_path(path);
    // Only the file that is read changes with the language. The map key below stays the requested
    // path, so a cached font is handed out unchanged until its group is removed.
    const std::string file = local != path && kite::pak_file_exists(local) ? local : path;
    auto font = std::make_shared<Kite::ImageFont>(app, file);
    std::lock_guard<std::mutex> lock(mutex_);
    auto inserted = fonts_[group].emplace(path, font);
    return inserted.first->second;
}

void ResourceManager::remove_group(const std::string& group)
{
    std::map<std::string, std::shared_ptr<Kite::Image>> images;
    std::map<std::string, std::shared_ptr<Kite::ImageFont>> fonts;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto g = images_.find(group);
        if (g != images_.end()) {
            // The swap moves the whole group out without releasing a single picture, which leaves
            // the erase an empty map to destroy under the lock.
            images.swap(g->second);
            images_.erase(g);
        }
        const auto f = fonts_.find(group);
        if (f != fonts_.end()) {
            fonts.swap(f->second);
            fonts_.erase(f);
        }
    }
    // The last references, if these are, are dropped outside the lock: an image's destructor reaches the
    // drawing interface.
}

// Works like remove_group for both maps at once: the locals outlive the inner block, so their
// contents are released after the unlock. The application pointer is kept.
void ResourceManager::clear()
{
    decltype(images_) images;
    decltype(fonts_) fonts;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        images.swap(images_);
        fonts.swap(fonts_);
    }
}

// For base "ok" the normal state tries "ok_normal" and then "ok". If "ok_active" does not load,
// the active state shows the normal picture, and get_image notes the miss. When no normal picture
// loads either, the states without a picture of their own are set to null.
void set_button_images(kite::ImagePushButton& button, const std::string& group, const std::string& base)
{
    ResourceManager& cache = ResourceManager::instance();
    std::shared_ptr<Kite::Image> normal = cache.get_image(group, base + "_normal");
    if (!normal)
        normal = cache.get_image(group, base);
    const std::shared_ptr<Kite::Image> active = cache.get_image(group, base + "_active");
    const std::shared_ptr<Kite::Image> selected = cache.get_image(group, base + "_selected");
    const std::shared_ptr<Kite::Image> disabled = cache.get_image(group, base + "_disabled");
    button.set_normal_image(normal);
    button.set_active_image(active ? active : normal);
    button.set_selected_image(selected ? selected : normal);
    button.set_disabled_image(disabled ? disabled : normal);
}

bool is_pixel_transparent(Kite::MemoryImage& image, const math::Point2<int>& point)
{
    // A negative coordinate wraps to a huge unsigned value (-1 becomes 4294967295), so the single
    // comparison with the size below rejects both sides.
    const auto x = static_cast<unsigned>(point.x);
    const auto y = static_cast<unsigned>(point.y);
    if (x >= static_cast<unsigned>(image.GetWidth()) || y >= static_cast<unsigned>(image.GetHeight()))
        return true;
    const std::uint32_t* bits = image.GetBits();
    if (bits == nullptr)
        return true;
    // Rows follow one another without padding, and alpha is the top byte of each pixel.
    // 0xFF000000, opaque black, is the lowest value with full alpha, so 0xFEFFFFFF still counts as
    // transparent.
    return bits[static_cast<std::size_t>(image.GetWidth()) * y + x] < 0xFF000000u;
}

void fit_control_to_children(kite::Control& control)
{
    int width = 0;
    int height = 0;
    // Edges are measured from the origin, so a gap before the first child counts: a child at 10
    // that is 50 wide gives 60. Starting at 0 keeps children that lie wholly at negative positions
    // from making the size negative.
    for (const Kite::Widget* child : control.widget()->mWidgets) {
        width = std::max(width, child->mX + child->mWidth);
        height = std::max(height, child->mY + child->mHeight);
    }
    control.set_dimensions(math::Dimensions2<int>(width, height));
}

} // namespace oxlin::brackenfold
