#pragma once
// What the machine's Direct3D can do, enumerated once, and the choice of a device mode from a request.
//
// init builds a tree of capability records: per adapter its identifier, desktop mode and display modes, and the
// device kinds that work, in order of preference (HAL_MIXED_VP, HAL_HARDWARE_VP, HAL_SOFTWARE_VP, REF, or a
// tail of that list); per device kind its caps and usable back-buffer formats; per back-buffer format its depth
// formats, multisampling types and texture-format substitute tables. DeviceMode::create turns a request (size,
// full screen, pixel-format class, device type, multisampling, depth) into a concrete mode, and
// present_parameters turns the mode into what CreateDevice takes. Every step is traced in "d3d.log".
#include <cstdint>
#include <map>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "platform/d3d9/d3d9.h"

namespace oxlin::g::d3d {

enum DeviceKind : std::int32_t { REF = 0, HAL_SOFTWARE_VP = 1, HAL_MIXED_VP = 2, HAL_HARDWARE_VP = 3 };

// D3DDEVTYPE_HAL for the three HAL kinds, D3DDEVTYPE_REF for anything else.
D3DDEVTYPE device_type_of(std::int32_t kind);

// One display mode, in D3DDISPLAYMODE order.
struct AdapterMode {
    UINT width = 0;
    UINT height = 0;
    UINT refresh_rate = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
};

class BackBufferCaps {
public:
    D3DFORMAT format = D3DFMT_UNKNOWN;
    std::vector<D3DMULTISAMPLE_TYPE> multisample_types;
    std::vector<D3DFORMAT> depth_formats;
    // The substitute tables, wanted format to the format the device takes; filled when a device is created.
    std::map<D3DFORMAT, D3DFORMAT> texture_formats;
    std::map<D3DFORMAT, D3DFORMAT> render_target_texture_formats;
    std::map<D3DFORMAT, D3DFORMAT> depth_stencil_texture_formats;
    std::map<D3DFORMAT, D3DFORMAT> cube_texture_formats;
    std::map<D3DFORMAT, D3DFORMAT> render_target_cube_texture_formats;
    std::map<D3DFORMAT, D3DFORMAT> depth_stencil_cube_texture_formats;
    std::map<D3DFORMAT, D3DFORMAT> volume_texture_formats;
    UINT adapter = 0;
    DeviceKind kind = REF;

    // Enumerates the depth formats and multisampling types of the format.
    void enumerate(UINT adapter, DeviceKind kind, D3DFORMAT format);
};

class DeviceCaps {
public:
    DeviceKind kind = REF;
    D3DCAPS9 caps{};
    std::vector<boost::shared_ptr<BackBufferCaps>> back_buffers;

    // Reads the caps (a software-processing HAL loses its hardware transform and lighting) and enumerates the
    // usable back-buffer formats.
    void enumerate(UINT adapter, DeviceKind kind);
    // The record of a back-buffer format; null when the format is not usable.
    BackBufferCaps* find(D3DFORMAT format) const;
};

class AdapterCaps {
public:
    UINT adapter = 0;
    D3DADAPTER_IDENTIFIER9 identifier{};
    std::vector<boost::shared_ptr<AdapterMode>> modes;
    // In order of preference.
    std::vector<boost::shared_ptr<DeviceCaps>> devices;
    AdapterMode desktop;

    void enumerate(UINT adapter);
    DeviceCaps* find(DeviceKind kind) const;
};

// The Direct3D object (null when not initialised) and the adapter records, in reverse adapter order.
IDirect3D9* direct3d();
const std::vector<AdapterCaps*>& adapters();
AdapterCaps* find_adapter(UINT adapter);

// Builds the tree (after an exit when it exists). Throws oxlin::Exception when Direct3D is not there or has no
// adapter.
void init();
// Deletes the tree and releases the Direct3D object; safe when nothing is initialised.
void exit();

// IDirect3D9::CheckDeviceFormat with the device type of the kind; true on success.
bool check_device_format(UINT adapter, std::int32_t kind, D3DFORMAT adapter_format, DWORD usage,
                         D3DRESOURCETYPE resource_type, D3DFORMAT format);

struct DeviceModeRequest {
    HWND window = nullptr;
    UINT adapter = 0;
    std::int32_t width = 640;
    std::int32_t height = 480;
    // 0 to 3: the row of full-screen formats to try.
    std::int32_t pixel_format_class = 2;
    // 0 the adapter's default, 1 the highest refresh rate of the mode.
    std::int32_t refresh_choice = 0;
    std::int32_t full_screen = 1;
    // 0 any kind; 1 HAL_SOFTWARE_VP, 2 HAL_MIXED_VP, 3 HAL_HARDWARE_VP, 4 REF.
    std::int32_t device_type = 0;
    std::int32_t back_buffer_count = 2;
    std::int32_t lockable_back_buffer = 0;
    // 1 the highest type available, anything else none.
    std::int32_t multisampling = 0;
    // 0 no depth buffer, 1 the rows 6 to 11 of the depth table; higher classes have no rows.
    std::int32_t depth_class = 2;
    std::int32_t depth_index = 0;
    std::int32_t reserved[6] = {};
    std::int32_t pure_device = 0;
};

class DeviceMode {
public:
    HWND window = nullptr;
    // Not filled by create: the caller sets it.
    UINT adapter = 0;
    std::int32_t width = 640;
    std::int32_t height = 480;
    UINT refresh_rate = 0;
    D3DFORMAT format = D3DFMT_R5G6B5;
    std::int32_t full_screen = 1;
    DeviceKind kind = HAL_SOFTWARE_VP;
    std::int32_t back_buffer_count = 2;
    std::int32_t lockable_back_buffer = 0;
    D3DMULTISAMPLE_TYPE multisample_type = D3DMULTISAMPLE_NONE;
    D3DFORMAT depth_format = D3DFMT_UNKNOWN;
    std::int32_t reserved = 1;
    std::int32_t multithreaded = 0;
    bool pure_device = false;

    // Fills this mode from the request with the first device kind of the adapter that accepts it; throws
    // oxlin::Exception for an unknown adapter or when no kind accepts.
    void create(const DeviceModeRequest& request);
    bool check_device(const DeviceModeRequest& request, const AdapterCaps& adapter, const DeviceCaps& device);
    D3DFORMAT choose_pixel_format(const DeviceModeRequest& request, const AdapterCaps& adapter,
                                  const DeviceCaps& device);
    D3DMULTISAMPLE_TYPE choose_multisample(const DeviceModeRequest& request, const BackBufferCaps& caps);
    D3DFORMAT choose_depth_format(const DeviceModeRequest& request, const BackBufferCaps& caps);
};

// The present parameters and behaviour flags for a mode; a windowed mode takes its adapter's desktop format and
// no refresh rate.
void present_parameters(DeviceMode& mode, D3DPRESENT_PARAMETERS& parameters, DWORD& behavior_flags);

} // namespace oxlin::g::d3d
