#include <cstdlib>
#include <cstring>

#include <atomic>

#include "platform/core/notices.h"
#include "platform/d3d/backend.h"
#include "platform/d3d/chooser_testing.h"
#include "platform/files/paths.h"

namespace platform::d3d {

namespace {
std::atomic<bool> g_recording_told{false};
} // namespace

namespace testing {
void reset_recording_device_notice() { g_recording_told = false; }
} // namespace testing

// The recording device asked for on a desktop leaves the window black: a person who set the variable once and
// forgot it is told why, once a run.
void tell_recording_device_on_desktop()
{
    if (chosen_backend() != BackendKind::null || platform::headless() || g_recording_told.exchange(true))
        return;
    user_notice("BRACKENFOLD_D3D=null chooses the recording device, which draws nothing: the window stays black. "
                "Unset BRACKENFOLD_D3D to draw with OpenGL.");
}

BackendKind choose_backend(const char* override_value, bool headless)
{
    if (override_value) {
        if (std::strcmp(override_value, "null") == 0)
            return BackendKind::null;
        if (std::strcmp(override_value, "gl") == 0)
            return BackendKind::gl;
    }
    return headless ? BackendKind::null : BackendKind::gl;
}

BackendKind chosen_backend() { return choose_backend(std::getenv("BRACKENFOLD_D3D"), platform::headless()); }

Backend& backend() { return chosen_backend() == BackendKind::gl ? gl_backend() : null_backend(); }

} // namespace platform::d3d

IDirect3D9* Direct3DCreate9(UINT sdk_version)
{
    if (sdk_version != D3D_SDK_VERSION)
        return nullptr;
    platform::d3d::tell_recording_device_on_desktop();
    return platform::d3d::backend().create_direct3d();
}
