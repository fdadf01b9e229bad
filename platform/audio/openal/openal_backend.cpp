// The machine's output device through OpenAL Soft, among the sound systems a desktop has.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/audio/backend.h"
#include "platform/core/notices.h"

namespace platform::audio {

namespace {

// What ALSA reports (a machine without a sound card draws nine lines on every start) is ours to log, not the
// terminal's: it goes to the log at debug level.
extern "C" void alsa_error(const char* file, int line, const char* function, int error, const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::string entry = std::string("ALSA: ") + (function ? function : "") + ": " + text;
    if (error != 0)
        entry += std::string(" (") + snd_strerror(error) + ")";
    (void)file;
    (void)line;
    debug_notice(entry);
}

// Before OpenAL Soft first starts (it reads its settings once): the desktop's sound servers first, PipeWire and
// PulseAudio (which PipeWire also serves), then ALSA; and its own error lines off the terminal. A user's own
// ALSOFT_DRIVERS or ALSOFT_LOGLEVEL wins. ALSA's error printer is the process's own, which OpenAL Soft's ALSA
// backend shares when it loads the library.
void prepare_desktop_devices()
{
    static std::once_flag once;
    std::call_once(once, [] {
        setenv("ALSOFT_DRIVERS", "pipewire,pulse,alsa", 0);
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        snd_lib_error_set_handler(&alsa_error);
    });
}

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
    prepare_desktop_devices();
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        debug_notice("OpenAL: no output device opens");
        return nullptr;
    }
    // OpenAL Soft's own null output ("No Output") plays nothing: the game is as silent there as on ours.
    const char* name = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
    const std::string device_name = name != nullptr ? name : "";
    if (device_name == "No Output") {
        debug_notice("OpenAL: only its null output opens");
        alcCloseDevice(device);
        return nullptr;
    }
    // No effect sends: the layer plays no effects (EFX), and each of the context's voices keeps mixing state for
    // every send it may have.
    const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (context == nullptr) {
        debug_notice("OpenAL: the device \"" + device_name + "\" opens but takes no context");
        alcCloseDevice(device);
        return nullptr;
    }
    debug_notice("OpenAL: playing on \"" + device_name + "\"");
    return std::make_unique<OpenAlBackend>(device, context);
}

} // namespace platform::audio
