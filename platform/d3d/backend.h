#pragma once
// The Direct3D 9 implementations behind Direct3DCreate9, and the one chooser that picks among them.
//
// Two backends: `null`, which records every call and keeps CPU copies of textures, surfaces and vertex buffers
// without drawing (tests and headless runs; configured through null/null_testing.h), and `gl`, which draws with
// OpenGL 3.3 core through SDL (gl/gl_testing.h). The environment variable BRACKENFOLD_D3D ("null" or "gl")
// overrides the choice; without it a desktop gets gl and a headless run (platform::headless()) gets null.
#include "platform/d3d9/d3d9.h"

namespace platform::d3d {

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    // A new Direct3D object with one reference; null when the backend has no adapter layer to offer.
    virtual IDirect3D9* create_direct3d() = 0;
};

enum class BackendKind { null, gl };

// The choice for an override value (null or unrecognised: no override) and whether the run is headless.
BackendKind choose_backend(const char* override_value, bool headless);
// The choice for this process now: BRACKENFOLD_D3D and platform::headless(), read on every call.
BackendKind chosen_backend();

// Tells once a run, on the log and on standard error, that the recording device was chosen on a desktop, where
// nothing will be drawn (Direct3DCreate9 calls it).
void tell_recording_device_on_desktop();

// The backend that serves the current choice.
Backend& backend();
Backend& null_backend();
Backend& gl_backend();

} // namespace platform::d3d
