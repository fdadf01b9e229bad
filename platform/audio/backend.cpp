// Picks the backend for the process-wide output.
#include "platform/audio/backend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/audio/audio_testing.h"
#include "platform/audio/output.h"
#include "platform/core/notices.h"
#include "platform/files/paths.h"

namespace platform::audio {

namespace {
// The fallback is told once a run, however often the output opens again.
std::atomic<bool> g_fallback_told{false};
} // namespace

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
        if (!g_fallback_told.exchange(true))
            user_notice("No sound device could be opened; the game plays silently");
    }
    return make_null_backend();
}

} // namespace platform::audio
