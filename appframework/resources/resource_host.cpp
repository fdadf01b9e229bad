/*
 * Gives resources one place to reach the application's services. GetGlobalResourceHost returns the
 * installed host or a built-in fallback, whose registry is made, with its loaders, only when first
 * asked for.
 */
#include "appframework/resources/resource_host.h"

#include <atomic>
#include <memory>
#include <mutex>

#include <boost/make_shared.hpp>

#include "appframework/fonts/font_host.h"
#include "appframework/image/memory_image.h"
#include "appframework/resources/resource_font.h"
#include "appframework/resources/resource_image.h"
#include "resources/registry/resource_manager.h"

namespace Kite {

namespace {

class BuiltInResourceHost final : public ResourceHost {
public:
    oxlin::resources::ResourceManager* GetResourceRegistry() override
    {
        // Loader threads may ask at the same time: one of them builds the registry and the others
        // wait until its loaders are registered, so none sees it half made.
        std::call_once(made_, [this] {
            registry_ = std::make_unique<oxlin::resources::ResourceManager>();
            RegisterKiteResourceLoaders(*registry_);
        });
        return registry_.get();
    }
    bool GetPurgeImageBits() override { return false; }
    SoundManager* GetSoundManager() override { return nullptr; }
    MemoryImageHost* GetMemoryImageHost() override { return GetGlobalImageHost(); }
    FontHost* GetFontHost() override { return GetGlobalFontHost(); }

private:
    std::once_flag made_;
    std::unique_ptr<oxlin::resources::ResourceManager> registry_;
};

std::atomic<ResourceHost*> g_resource_host{nullptr};

} // namespace

ResourceHost* GetGlobalResourceHost()
{
    static BuiltInResourceHost built_in;
    // Read once into a local, so the null test and the returned pointer agree even if another
    // thread changes the host in between.
    ResourceHost* host = g_resource_host.load();
    return host != nullptr ? host : &built_in;
}

void SetGlobalResourceHost(ResourceHost* host) { g_resource_host.store(host); }

void RegisterKiteResourceLoaders(oxlin::resources::ResourceManager& registry)
{
    // These names must match the ones load_image_resource and load_font_resource pass to the
    // registry.
    registry.register_loader("kite::image", boost::make_shared<ResourceImageLoader>());
    registry.register_loader("kite::font", boost::make_shared<ResourceFontLoader>());
}

} // namespace Kite
