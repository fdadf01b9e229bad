/*
 * Makes image fonts available as registry resources. load_font_resource asks the registry for a
 * "kite::font", the loader constructs a ResourceFont, and the caller receives a share of its
 * ImageFont. refresh polls the descriptor's watch, whose callback reloads that same ImageFont, so
 * callers holding it need not fetch it again.
 */
#include "appframework/resources/resource_font.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include "appframework/fonts/image_font.h"
#include "appframework/resources/linked_textures.h"
#include "appframework/resources/resource_host.h"
#include "resources/registry/resource_manager.h"

namespace Kite {

ResourceFont::ResourceFont(const std::string& path, const std::string& extra) : Resource(path, extra)
{
    if (!ResourceFileExists(path))
        return;
    font_ = std::make_shared<ImageFont>(GetGlobalResourceHost()->GetFontHost(), path);
    font_watch_.set_path(path);
    // The callback holds a bare this pointer, which is why the destructor clears the watch before
    // it lets the font go.
    font_watch_.set_callback([this] {
        if (font_)
            font_->Reload();
        notify_listeners();
    });
}

ResourceFont::~ResourceFont()
{
    font_watch_.clear();
    font_.reset();
}

std::uint32_t ResourceFont::memory_size() const
{
    return font_ ? static_cast<std::uint32_t>(font_->GetMemorySize()) : 0;
}

bool ResourceFont::is_unloaded() const { return !font_; }

// The resource's own share counts as one, so a count of 2 or more means someone else holds the
// font.
bool ResourceFont::is_in_use() const { return font_ && font_.use_count() > 1; }

void ResourceFont::refresh() { font_watch_.check(); }

boost::shared_ptr<oxlin::resources::Resource> ResourceFontLoader::load(const std::string& path,
                                                                       const std::string& extra)
{
    return boost::make_shared<ResourceFont>(path, extra);
}

std::shared_ptr<Font> load_font_resource(const std::string& path)
{
    return load_font_resource(*GetGlobalResourceHost()->GetResourceRegistry(), path);
}

std::shared_ptr<Font> load_font_resource(oxlin::resources::ResourceManager& registry, const std::string& path)
{
    // The cast gives null both for a null resource and for one of another type.
    const auto resource = boost::dynamic_pointer_cast<ResourceFont>(registry.load("kite::font", path, ""));
    if (!resource)
        return nullptr;
    return resource->font();
}

} // namespace Kite
