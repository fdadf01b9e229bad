// Picks the backend for the process-wide output.
#include "platform/audio/backend.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/audio/audio_testing.h"
#include "platform/audio/output.h"
#include "platform/files/paths.h"

namespace platform::audio {

std::unique_ptr<Backend> choose_backend()
{
    std::string wanted = backend_override();
    if (wanted.empty()) {
        if (const char* env = std::getenv("BRACKENFOLD_AUDIO"))
            wanted = env;
    }
    if (wanted.empty())
        wanted = headless() ? "null" : "openal";
    if (wanted != "null") {
        if (auto device = make_openal_backend())
            return device;
    }
    return make_null_backend();
}

} // namespace platform::audio
