/*
 * Makes pictures available as registry resources. The constructor first tries a link into a shared
 * texture and otherwise decodes the file and watches its colour and alpha files. refresh polls
 * both watches, and a change runs reload, which puts the new pixels into the same MemoryImage and
 * notifies the listeners. load_image_resource hands callers a share of that image, and is_in_use
 * reads the share count.
 */
#include "appframework/resources/resource_image.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include "appframework/codecs/image_files.h"
#include "appframework/image/memory_image.h"
#include "appframework/resources/linked_textures.h"
#include "appframework/resources/resource_host.h"
#include "resources/registry/resource_manager.h"

namespace Kite {

namespace {

std::unique_ptr<ImageLib::Image> decode(const std::string& path)
{
    std::unique_ptr<ImageLib::Image> picture(ImageLib::GetImage(path, true));
    if (!picture || picture->pixels == nullptr || picture->width <= 0 || picture->height <= 0)
        return nullptr;
    return picture;
}

} // namespace

ResourceImage::ResourceImage(const std::string& path, const std::string& extra) : Resource(path, extra)
{
    // A link file takes precedence over the picture's own file; only when no view can be made is
    // the path itself decoded.
    image_ = link_image(path, true);
    if (image_)
        return; // views of a shared texture are not watched

    std::unique_ptr<ImageLib::Image> picture = decode(path);
    if (!picture)
        return;
    image_ = std::make_shared<MemoryImage>(GetGlobalResourceHost()->GetMemoryImageHost());
    image_->mPath = path;
    image_->SetBits(picture->pixels, picture->width, picture->height, true);
    apply_purge_setting();

    const auto [colour_file, alpha_file] = ImageLib::ResolveImageFiles(path, true);
    // set_path records the current write times as the baseline. If a path is empty, its watch
    // stays idle, as check returns at once.
    image_watch_.set_path(colour_file);
    alpha_watch_.set_path(alpha_file);
    image_watch_.set_callback([this] { reload(); });
    alpha_watch_.set_callback([this] { reload(); });
}

ResourceImage::~ResourceImage()
{
    // Both callbacks hold a bare this pointer, so they go before the image does.
    image_watch_.clear();
    alpha_watch_.clear();
    image_.reset();
}

void ResourceImage::apply_purge_setting()
{
    if (GetGlobalResourceHost()->GetPurgeImageBits())
        image_->PurgeBits();
    else
        image_->SetPurgeAfterTexture(false);
}

std::uint32_t ResourceImage::memory_size() const
{
    return image_ ? static_cast<std::uint32_t>(image_->GetMemorySize()) : 0;
}

bool ResourceImage::is_unloaded() const { return !image_; }

bool ResourceImage::is_in_use() const { return !image_ || image_.use_count() > 1; }

void ResourceImage::refresh()
{
    // Each watch calls reload by itself, so when both files have changed the picture is read
    // twice.
    image_watch_.check();
    alpha_watch_.check();
}

void ResourceImage::reload()
{
    // A view has no pixels of its own to replace, so reload leaves it alone even when called
    // directly.
    if (!image_ || image_->GetParent())
        return;
    std::unique_ptr<ImageLib::Image> picture = decode(path());
    // A file that cannot be decoded leaves the old pixels in place, and the listeners are not
    // told.
    if (!picture)
        return;
    image_->SetBits(picture->pixels, picture->width, picture->height, true);
    // Applied again because SetBits has just supplied new bits, which the purge setting must cover
    // as well.
    apply_purge_setting();
    notify_listeners();
}

boost::shared_ptr<oxlin::resources::Resource> ResourceImageLoader::load(const std::string& path,
                                                                        const std::string& extra)
{
    return boost::make_shared<ResourceImage>(path, extra);
}

std::shared_ptr<Image> load_image_resource(const std::string& path)
{
    return load_image_resource(*GetGlobalResourceHost()->GetResourceRegistry(), path);
}

std::shared_ptr<Image> load_image_resource(oxlin::resources::ResourceManager& registry, const std::string& path)
{
    const auto resource = boost::dynamic_pointer_cast<ResourceImage>(registry.load("kite::image", path, ""));
    if (!resource)
        return nullptr;
    return resource->image();
}

} // namespace Kite
