#pragma once
// The textures that animations share, and the loader through which the animation system asks the application for
// an image.
//
// Many animations use one texture; the process-wide TextureCache hands every map that asks for it the same image,
// and holds it only weakly, so that a texture no animation uses any more is loaded again when it is next needed.
// Animations are loaded on the resource manager's threads too: every touch of the table happens under the cache's
// one lock, and the loader always runs outside it, so a slow load never blocks another thread's hit and a loader
// that itself asks the cache does not deadlock.
//
// flags say how a missing texture is reported: 0 logs "File :<key> not found!" under the channel name
// "animationA3d", 1 shows that text in a message box captioned "Error", anything else says nothing.
#include <map>
#include <memory>
#include <string>

#include "appframework/image/image.h"
#include "oxlin/core/critical_section.h"

namespace oxlin::kite::a3d {

class AnimationLoaderBase {
public:
    virtual ~AnimationLoaderBase() = 0;
    // The image for a texture path without extension; null when there is none.
    virtual std::shared_ptr<Kite::Image> load_image(const std::string& path) = 0;
};

// Asks the application's image resources (the global font host's GetImageByPath), which choose the file.
class DefaultAnimationLoader : public AnimationLoaderBase {
public:
    std::shared_ptr<Kite::Image> load_image(const std::string& path) override;
};

class TextureCache {
public:
    // The cache, made on first use (a function-local static, so two threads cannot make two).
    static TextureCache& instance();

    TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The image of a texture name in a folder: the one cached for its key while it lives, else the loader's.
    // The key is folder + "/" + name with "\" turned into "/", ASCII letters in lower case and the name's last
    // extension (from its last ".") removed. An empty name answers null and reports nothing.
    std::shared_ptr<Kite::Image> get(const std::string& name, const std::string& folder, AnimationLoaderBase& loader,
                                     int flags);
    // Forgets every entry (the application does it when it is destroyed).
    void clear();

    // The key get uses for a name in a folder; empty for an empty name.
    static std::string key_of(const std::string& name, const std::string& folder);

private:
    Kite::CriticalSection lock_;
    std::map<std::string, std::weak_ptr<Kite::Image>> entries_;
};

} // namespace oxlin::kite::a3d
