// The default sound host: "dsound.dll" loaded on first use and kept for the run.
#include "appframework/sound/sound_host.h"

#include <atomic>

#include "platform/win32.h"

namespace Kite {

namespace {

class DefaultSoundHost final : public SoundHost {
public:
    HMODULE DSoundLibrary() override
    {
        static const HMODULE library = LoadLibraryA("dsound.dll");
        return library;
    }
};

DefaultSoundHost default_host;
std::atomic<SoundHost*> installed{nullptr};

} // namespace

SoundHost& GetSoundHost()
{
    SoundHost* host = installed.load();
    return host != nullptr ? *host : default_host;
}

void SetSoundHost(SoundHost* host)
{
    installed.store(host);
}

} // namespace Kite
