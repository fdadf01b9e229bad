#pragma once
// Test hooks of the recording Direct3D 9 backend: what its adapters offer, the log of every call, failures and
// device-loss scripts to inject, and a census of the objects alive.
//
// The backend draws nothing. Textures, surfaces and vertex buffers keep their bytes in CPU memory (a row pitch is
// the row's bytes rounded up to 64, plus 64, so code that assumes pitch == width * bytes shows), and Clear,
// UpdateTexture, UpdateSurface, GetRenderTargetData and StretchRect act on those bytes. Everything here is guarded
// by the backend's one lock, so tests may read it while other threads call the device.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace platform::d3d::testing {

// What one device type (HAL or REF) of an adapter can do.
struct DeviceTypeConfig {
    D3DCAPS9 caps{};
    // The formats that pass CheckDeviceType (as display and back-buffer format), CheckDeviceFormat (depth formats
    // only with D3DUSAGE_DEPTHSTENCIL, others only without it) and CheckDepthStencilMatch. Empty: the device type
    // is not there at all.
    std::vector<D3DFORMAT> formats;
    // The types that pass CheckDeviceMultiSampleType.
    std::vector<D3DMULTISAMPLE_TYPE> multisample_types;
};

struct AdapterConfig {
    D3DADAPTER_IDENTIFIER9 identifier{};
    D3DDISPLAYMODE desktop{};
    std::vector<D3DDISPLAYMODE> modes;
    DeviceTypeConfig hal;
    DeviceTypeConfig ref;
};

struct Config {
    // False: Direct3DCreate9 answers null, as on a machine without Direct3D 9.
    bool available = true;
    std::vector<AdapterConfig> adapters;
};

// The defaults: one adapter "Null Direct3D adapter" with a 1024 x 768 X8R8G8B8 desktop at 60 Hz and the modes
// 640 x 480, 800 x 600 and 1024 x 768 in X8R8G8B8 and R5G6B5; HAL and REF alike: POW2 textures up to 2048 without
// an aspect limit, hardware transform and lighting and a pure device, 8 blend stages, 16 streams, vertex shaders
// 2.0, every format of the renderer's tables but DXT1 to DXT5, no multisampling.
D3DCAPS9 default_caps(D3DDEVTYPE type, UINT adapter);
std::vector<D3DFORMAT> default_formats();
AdapterConfig default_adapter(UINT adapter = 0);
Config default_config();

// The configuration for Direct3D objects made from now on (each object keeps the one it was made with).
void configure(const Config& config);
const Config& configuration();

// Back to the defaults: configuration, call log, injected failures and scripts. Live objects stay as they are.
void reset();

// One call on a Direct3D object, in the order made. The text is the method with its arguments, such as
// "SetRenderState(27, 1)": numbers in decimal (floats in %g), objects as "#<id>" (see object_id) or "null",
// rectangles as "{left, top, right, bottom}", viewports as "{x, y, width, height, minz, maxz}".
struct Call {
    std::string method;
    std::string text;
    // A draw's vertices: DrawPrimitiveUP's from its pointer, DrawPrimitive's from stream 0.
    std::vector<std::uint8_t> vertices;
    UINT stride = 0;
    // SetTexture: a hash of the texture's first level as it is at the call (0 for none), so that a log can be
    // compared with another run's whatever order the objects were made in.
    std::uint64_t texture_hash = 0;
};
std::vector<Call> calls();
// The texts of the calls of one method (all calls when method is empty).
std::vector<std::string> call_texts(const std::string& method = std::string());
void clear_calls();

// The nth call (1: the next one) of the method from now on answers result and does nothing else.
void fail_call(const std::string& method, int nth, HRESULT result);

// The answers of the coming Present and TestCooperativeLevel calls, in order. Once a script is used up: Present
// answers D3DERR_DEVICELOST while the device is lost and D3D_OK otherwise; TestCooperativeLevel answers
// D3DERR_DEVICENOTRESET while lost and D3D_OK otherwise. A Present that answers D3DERR_DEVICELOST loses the
// device; while lost every other call succeeds; a successful Reset ends the loss. Reset answers
// D3DERR_INVALIDCALL (and the device stays lost) while a default-pool resource made on the device lives.
void script_present(std::vector<HRESULT> results);
void script_cooperative_level(std::vector<HRESULT> results);

// The census of live objects. Surfaces are the stand-alone ones (back buffers, depth buffers, render targets,
// offscreen surfaces); the levels of a texture live and die with it and are not counted.
enum class Kind { direct3d, device, texture, surface, vertex_buffer };
int live(Kind kind);
int live(Kind kind, D3DPOOL pool);

// The number that call texts show for an object; 0 for null or an object of another backend.
unsigned object_id(IUnknown* object);

} // namespace platform::d3d::testing
