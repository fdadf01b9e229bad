#pragma once
// Where the sound goes. Two backends stand behind the DirectSound layer: `openal/` plays through the machine's
// default output device, and `null/` is OpenAL Soft's loopback device, which renders into memory on demand and
// is what tests and headless runs use. Both hand the layer an OpenAL context; the layer never asks which one runs.
//
// The null device renders float stereo at 44100 Hz, without HRTF and without the output limiter, so that what
// is heard is exactly the sum of the sources. It renders only when asked (catch_up), up to the replaceable
// clock's now (platform/core/clock.h): with a manual clock, tests decide exactly how much has been heard.
#include <AL/alc.h>

#include <memory>

namespace platform::audio {

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    virtual ALCcontext* context() const = 0;
    // Brings the output up to the clock's now. A real device plays by itself and does nothing here.
    virtual void catch_up() {}
};

// The default output device, or null when none opens.
std::unique_ptr<Backend> make_openal_backend();
// The loopback device, or null when OpenAL Soft lacks the loopback extension.
std::unique_ptr<Backend> make_null_backend();

// The backend to use: `null` when headless, with BRACKENFOLD_AUDIO=null, or when no device opens; else the
// default device. A name set through the testing hook wins over the environment.
std::unique_ptr<Backend> choose_backend();

} // namespace platform::audio
