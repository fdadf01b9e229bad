// The machine's default output device through OpenAL Soft.
#include <AL/al.h>
#include <AL/alc.h>

#include "platform/audio/backend.h"

namespace platform::audio {

namespace {

class OpenAlBackend final : public Backend {
public:
    OpenAlBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}
    ~OpenAlBackend() override
    {
        if (alcGetCurrentContext() == context_)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }
    const char* name() const override { return "openal"; }
    ALCcontext* context() const override { return context_; }

private:
    ALCdevice* device_;
    ALCcontext* context_;
};

} // namespace

std::unique_ptr<Backend> make_openal_backend()
{
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr)
        return nullptr;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context == nullptr) {
        alcCloseDevice(device);
        return nullptr;
    }
    return std::make_unique<OpenAlBackend>(device, context);
}

} // namespace platform::audio
