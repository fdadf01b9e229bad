/*
 * Loads an animation through the installed file functions, keeps it together with a watch on its
 * file, and hands it out by shared pointer. The functions have to be installed before a resource
 * is constructed, because one made without them stays empty; the watch is set only after the load
 * has succeeded.
 */
#include "oxlin_kite/resources/resource_a3d.h"

#include <atomic>

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include "appframework/resources/resource_host.h"
#include "resources/registry/resource_manager.h"

namespace oxlin::kite {

namespace {

std::atomic<A3dAnimationFiles*> g_files{nullptr};

} // namespace

A3dAnimationFiles* get_a3d_animation_files() { return g_files.load(); }

void set_a3d_animation_files(A3dAnimationFiles* files) { g_files.store(files); }

ResourceA3d::ResourceA3d(const std::string& path, const std::string& extra) : Resource(path, extra)
{
    A3dAnimationFiles* files = get_a3d_animation_files();
    if (files == nullptr)
        return;
    animation_ = files->create_animation_default(path, load_flags);
    if (!animation_)
        return;
    animation_watch_.set_path(path);
    // The functions are looked up again at each reload, as they may have been taken out since the
    // first load.
    animation_watch_.set_callback([this] {
        if (A3dAnimationFiles* reloader = get_a3d_animation_files())
            reloader->load_animation_default(*animation_, this->path(), load_flags);
    });
}

ResourceA3d::~ResourceA3d()
{
    // The callback uses this object and its animation, so the watch goes first.
    animation_watch_.clear();
    animation_.reset();
}

std::uint32_t ResourceA3d::memory_size() const
{
    A3dAnimationFiles* files = get_a3d_animation_files();
    return animation_ && files != nullptr ? files->memory_size(*animation_) : 0;
}

bool ResourceA3d::is_unloaded() const { return !animation_; }

// The resource's own pointer counts as one, so a count of 2 or more means that someone else holds
// the animation.
bool ResourceA3d::is_in_use() const { return animation_ && animation_.use_count() > 1; }

void ResourceA3d::refresh() { animation_watch_.check(); }

boost::shared_ptr<oxlin::resources::Resource> ResourceA3dLoader::load(const std::string& path, const std::string& extra)
{
    return boost::make_shared<ResourceA3d>(path, extra);
}

boost::shared_ptr<a3d::Animation> load_a3d_animation(const std::string& path)
{
    oxlin::resources::ResourceManager* registry = Kite::GetGlobalResourceHost()->GetResourceRegistry();
    const auto resource = boost::dynamic_pointer_cast<ResourceA3d>(registry->load("a3d::animation", path, ""));
    if (!resource)
        return boost::shared_ptr<a3d::Animation>();
    return resource->animation();
}

} // namespace oxlin::kite
