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

Backend& backend() { return chosen_backend() == BackendKind::gl ? gl_backend() : null_backend(); }

} // namespace platform::d3d

IDirect3D9* Direct3DCreate9(UINT sdk_version)
{
    if (sdk_version != D3D_SDK_VERSION)
        return nullptr;
    return platform::d3d::backend().create_direct3d();
}
