// The application as the host of the resources and of the sound services: the lower rooms ask their host for the
// registry, the managers and the volumes, and the application answers while it lives.
#include "appframework/app/kite_app_base.h"
#include "appframework/resources/resource_host.h"
#include "appframework/sound/sound_host.h"
#include "resources/registry/resource_manager.h"

namespace Kite {

namespace {

class AppResourceHost final : public ResourceHost {
public:
    explicit AppResourceHost(KiteAppBase* app) : app_(app) {}
    oxlin::resources::ResourceManager* GetResourceRegistry() override { return app_->mLoaderRegistry; }
    bool GetPurgeImageBits() override { return app_->mPurgeImageBits; }
    SoundManager* GetSoundManager() override { return app_->mSoundManager; }
    MemoryImageHost* GetMemoryImageHost() override { return app_; }
    FontHost* GetFontHost() override { return app_; }

private:
    KiteAppBase* app_;
};

class AppSoundHost final : public SoundHost {
public:
    explicit AppSoundHost(KiteAppBase* app) : app_(app) {}
    HMODULE DSoundLibrary() override { return app_->DSoundLibrary(); }
    SoundManager* GetSoundManager() override { return app_->mSoundManager; }
    MusicInterface* GetMusicInterface() override { return app_->mMusicInterface; }
    oxlin::resources::ResourceManager* GetResourceRegistry() override { return app_->mLoaderRegistry; }
    // The application keeps the volumes, the mutes and the registry values.
    void SetSfxVolume(double volume) override { app_->SetSfxVolume(volume); }
    void SetMusicVolume(double volume) override { app_->SetMusicVolume(volume); }

private:
    KiteAppBase* app_;
};

} // namespace

void KiteAppBase::CreateResourceManager()
{
    delete mLoaderRegistry;
    mLoaderRegistry = new oxlin::resources::ResourceManager();
}

void KiteAppBase::RegisterResourceLoaders() { RegisterKiteResourceLoaders(*mLoaderRegistry); }

void KiteAppBase::install_hosts()
{
    CreateResourceManager();
    RegisterResourceLoaders();
    mResourceHost = std::make_unique<AppResourceHost>(this);
    mSoundHost = std::make_unique<AppSoundHost>(this);
    SetGlobalResourceHost(mResourceHost.get());
    SetSoundHost(mSoundHost.get());
}

void KiteAppBase::remove_hosts()
{
    if (GetGlobalResourceHost() == mResourceHost.get())
        SetGlobalResourceHost(nullptr);
    if (&GetSoundHost() == mSoundHost.get())
        SetSoundHost(nullptr);
    mResourceHost.reset();
    mSoundHost.reset();
    delete mLoaderRegistry;
    mLoaderRegistry = nullptr;
}

} // namespace Kite
