#include <cstdlib>
#include <cstring>

#include "platform/d3d/backend.h"
#include "platform/files/paths.h"

namespace platform::d3d {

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

Backend& backend()
{
    // The OpenGL backend is not built yet: every choice is served by the recording device.
    (void)chosen_backend();
    return null_backend();
}

} // namespace platform::d3d

IDirect3D9* Direct3DCreate9(UINT sdk_version)
{
    if (sdk_version != D3D_SDK_VERSION)
        return nullptr;
    return platform::d3d::backend().create_direct3d();
}
