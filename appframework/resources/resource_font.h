#pragma once
// The font resource the registry makes under "kite::font": an image font read from its descriptor file, watched
// on the disk so that an edited descriptor is read again into the same font.
//
// A missing descriptor gives a resource without a font (is_unloaded); a descriptor that cannot be read gives a
// font whose data is not loaded, which the manifest catalogue reports.
#include <cstdint>
#include <memory>
#include <string>

#include "appframework/resources/file_change_watch.h"
#include "resources/registry/resource.h"

namespace oxlin::resources {
class ResourceManager;
} // namespace oxlin::resources

namespace Kite {

class Font;
class ImageFont;

class ResourceFont : public oxlin::resources::Resource {
public:
    ResourceFont(const std::string& path, const std::string& extra);
    ~ResourceFont() override;

    std::uint32_t memory_size() const override;
    bool is_unloaded() const override;
    bool is_in_use() const override;
    void refresh() override;

    const std::shared_ptr<ImageFont>& font() const { return font_; }
    const FileChangeWatch& font_watch() const { return font_watch_; }

private:
    std::shared_ptr<ImageFont> font_;
    FileChangeWatch font_watch_;
};

class ResourceFontLoader : public oxlin::resources::ResourceLoader {
public:
    boost::shared_ptr<oxlin::resources::Resource> load(const std::string& path, const std::string& extra) override;
};

// The font of a descriptor path through the application's registry; null when there is none.
std::shared_ptr<Font> load_font_resource(const std::string& path);
// The same through the given registry.
std::shared_ptr<Font> load_font_resource(oxlin::resources::ResourceManager& registry, const std::string& path);

} // namespace Kite
