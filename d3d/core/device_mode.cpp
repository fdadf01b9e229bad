// The choice of a device mode from a request, over the enumerated records, and the present parameters of a mode.
#include <algorithm>

#include "d3d/core/d3d_log.h"
#include "d3d/core/device_mode.h"
#include "oxlin/core/exception.h"

namespace oxlin::g::d3d {

namespace {

// Full-screen formats per pixel-format class, first usable wins.
const std::vector<D3DFORMAT> pixel_format_classes[] = {
    {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8},
    {D3DFMT_X8R8G8B8, D3DFMT_R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5},
    {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5},
    {D3DFMT_X8R8G8B8, D3DFMT_R8G8B8},
};

// Depth formats per row 6 x class + index. Rows 0 to 5 belong to class 0, which means no depth buffer, and are
// never read.
const std::vector<D3DFORMAT> depth_table[12] = {
    {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D15S1, D3DFMT_D24X4S4, D3DFMT_D24S8},
    {D3DFMT_D15S1, D3DFMT_D24X4S4, D3DFMT_D24S8},
    {D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D24X4S4},
    {D3DFMT_D24S8},
    {D3DFMT_D24X4S4, D3DFMT_D24S8},
    {D3DFMT_D15S1, D3DFMT_D24X4S4, D3DFMT_D24S8},
    {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D16, D3DFMT_D15S1},
    {D3DFMT_D24X4S4, D3DFMT_D24S8, D3DFMT_D15S1},
    {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1},
    {D3DFMT_D24S8},
    {D3DFMT_D24X4S4, D3DFMT_D24S8},
    {D3DFMT_D24X4S4, D3DFMT_D24S8, D3DFMT_D15S1},
};

// Width, height and format must all match one enumerated mode exactly; the refresh rate is not
// compared.
bool has_mode(const AdapterCaps& adapter, UINT width, UINT height, D3DFORMAT format)
{
    return std::any_of(adapter.modes.begin(), adapter.modes.end(),
                       [&](const auto& m) { return m->width == width && m->height == height && m->format == format; });
}

} // namespace

void DeviceMode::create(const DeviceModeRequest& request)
{
    log("--- begin DeviceMode::create() ---");
    log("askable adapter is %d", static_cast<int>(request.adapter));
    log("searching for ascable adapter...");
    // The record supplies both the display modes and the device kinds tried below, so an unknown
    // adapter number ends the search at once.
    const AdapterCaps* adapter_caps = find_adapter(request.adapter);
    if (!adapter_caps)
        OX_THROW_AT((SourceLocation{"src/d3d/DeviceMode", 75, "oxlin::g::d3d::DeviceMode::create"}),
                    oxlin::Exception("d3d::DeviceMode::create. Invalid adapter number."));
    log("ascable adapter was found");
    log("- searching for best valid device...");
    // The list is in order of preference, so the first kind that passes wins and later ones are
    // not looked at. A refused kind may already have written some members; the next check_device
    // writes them again from the same request.
    for (const auto& device : adapter_caps->devices) {
        log("checking next device...");
        if (check_device(request, *adapter_caps, *device)) {
            kind = device->kind;
            // Needs both the request and the capability bit of the accepted kind. The flag is only
            // ever raised here, so a mode object that is used again keeps an earlier true.
            if (request.pure_device && (device->caps.DevCaps & D3DDEVCAPS_PUREDEVICE))
                pure_device = true;
            log("valid device was founded");
            log("--- end DeviceMode::create() ---");
            return;
        }
        log("invalid device. skipping...");
    }
    OX_THROW_AT((SourceLocation{"src/d3d/DeviceMode", 107, "oxlin::g::d3d::DeviceMode::create"}),
                oxlin::Exception("d3d::DeviceMode::create. No one valid Direct3D devices can be found."));
}

// Fills the members step by step and returns false at the first thing the kind cannot offer. The
// order matters: the pixel format decides which refresh rates qualify and which back-buffer record
// supplies the multisampling types and depth formats.
bool DeviceMode::check_device(const DeviceModeRequest& request, const AdapterCaps& adapter_caps,
                              const DeviceCaps& device)
{
    log("checking device type...");
    // Requests 1 to 3 equal the DeviceKind values. REF is 0, which in a request means any kind, so
    // it is asked for with 4. Values outside 1 to 4 also accept any kind.
    const std::int32_t wanted = request.device_type;
    if ((wanted >= 1 && wanted <= 3 && device.kind != wanted) || (wanted == 4 && device.kind != REF))
        return false;
    log("device type (%d) valid", static_cast<int>(device.kind));
    window = request.window;

    log("searching for valid adapter pixel format...");
    const D3DFORMAT pixel_format = choose_pixel_format(request, adapter_caps, device);
    if (pixel_format == D3DFMT_UNKNOWN)
        return false;
    format = pixel_format;
    log("selected pixel format is %s", format_name(format).c_str());

    log("searching for valid adapter mode...");
    width = request.width;
    height = request.height;
    // Only a full-screen request for the highest rate picks one; every other choice leaves the default, 0.
    refresh_rate = 0;
    // Takes the maximum over the modes of exactly this size and format: rates of 60, 85 and 75
    // give 85. When nothing matches, the 0 above stays.
    if (request.full_screen && request.refresh_choice == 1)
        for (const auto& m : adapter_caps.modes)
            if (m->width == static_cast<UINT>(width) && m->height == static_cast<UINT>(height) && m->format == format)
                refresh_rate = std::max(refresh_rate, m->refresh_rate);
    log("selected adapter mode is %dx%dx%s@%d", static_cast<int>(width), static_cast<int>(height),
        format_name(format).c_str(), static_cast<int>(refresh_rate));
    full_screen = request.full_screen;
    back_buffer_count = request.back_buffer_count;

    log("getting capabilities for selected pixel format");
    // choose_pixel_format returns only formats this device has a record for, so the null test
    // merely guards the dereference below.
    const BackBufferCaps* caps = device.find(format);
    if (!caps)
        return false;
    log("searching for valid multisampling type...");
    multisample_type = choose_multisample(request, *caps);
    log("selected multisampling type is %d", static_cast<int>(multisample_type));

    log("searching for valid depth buffer format...");
    depth_format = choose_depth_format(request, *caps);
    // D3DFMT_UNKNOWN has two meanings here: no depth buffer was wanted (class 0), which is fine,
    // or none of the wanted formats is available, which refuses the kind.
    if (depth_format == D3DFMT_UNKNOWN && request.depth_class != 0)
        return false;
    log("selected depth buffer type is %s", format_name(depth_format).c_str());
    lockable_back_buffer = request.lockable_back_buffer;
    return true;
}

// Returns D3DFMT_UNKNOWN when nothing fits, which check_device takes as a refusal. A window must
// live with the desktop's format, so there is no choice in that case; full screen walks a
// preference row.
D3DFORMAT DeviceMode::choose_pixel_format(const DeviceModeRequest& request, const AdapterCaps& adapter_caps,
                                          const DeviceCaps& device)
{
    if (!request.full_screen) {
        log("running in windowed mode...");
        log("checking adapter mode...");
        const AdapterMode& desktop = adapter_caps.desktop;
        // The size tested is the desktop's, not the request's: a window may have a size that is no
        // display mode.
        if (device.find(desktop.format) && has_mode(adapter_caps, desktop.width, desktop.height, desktop.format))
            return desktop.format;
        return D3DFMT_UNKNOWN;
    }
    log("running in fullscreen mode...");
    log("enumerating pixel formats...");
    // Keeps the index inside the four rows of pixel_format_classes.
    if (request.pixel_format_class < 0 || request.pixel_format_class > 3)
        return D3DFMT_UNKNOWN;
    // A candidate needs both a back-buffer record and a display mode of the requested size. Class
    // 2 tries R5G6B5 first and falls back to X1R5G5B5 when either test fails.
    for (D3DFORMAT candidate : pixel_format_classes[request.pixel_format_class])
        if (device.find(candidate) &&
            has_mode(adapter_caps, static_cast<UINT>(request.width), static_cast<UINT>(request.height), candidate))
            return candidate;
    return D3DFMT_UNKNOWN;
}

D3DMULTISAMPLE_TYPE DeviceMode::choose_multisample(const DeviceModeRequest& request, const BackBufferCaps& caps)
{
    log("enumerating multisampling types...");
    // The empty test also protects the dereference below, since max_element of an empty range
    // returns its end.
    if (request.multisampling != 1 || caps.multisample_types.empty())
        return D3DMULTISAMPLE_NONE;
    // The enumerators rise with the sample count, so from none, 2 and 4 samples this picks 4.
    return *std::max_element(caps.multisample_types.begin(), caps.multisample_types.end());
}

D3DFORMAT DeviceMode::choose_depth_format(const DeviceModeRequest& request, const BackBufferCaps& caps)
{
    log("enumerating depth buffer formats...");
    if (request.depth_class == 0)
        return D3DFMT_UNKNOWN;
    // Only class 1 has rows; any other class or an index past its six rows finds none, so the kind is refused
    // instead of reading beyond the table.
    if (request.depth_class != 1 || request.depth_index < 0 || request.depth_index > 5)
        return D3DFMT_UNKNOWN;
    // The row order is the preference. Class 1 with index 0 reads row 6 and starts with D32; index
    // 3 reads row 9, which accepts D24S8 alone.
    for (D3DFORMAT candidate : depth_table[6 * request.depth_class + request.depth_index])
        if (std::find(caps.depth_formats.begin(), caps.depth_formats.end(), candidate) != caps.depth_formats.end())
            return candidate;
    return D3DFMT_UNKNOWN;
}

// Changes the mode it is given when that is windowed, so a caller must read the format back from
// the mode afterwards; Device::create passes a copy and does so.
void present_parameters(DeviceMode& mode, D3DPRESENT_PARAMETERS& p, DWORD& behavior_flags)
{
    if (mode.full_screen) {
        log("starting in full screen mode");
    } else {
        log("starting in window");
        // The desktop may have changed since the mode was chosen, so the adapter record is asked
        // again. With an unknown adapter the format chosen earlier stays.
        if (const AdapterCaps* adapter = find_adapter(mode.adapter))
            mode.format = adapter->desktop.format;
        // Direct3D 9 accepts only 0 as the refresh rate of a windowed device.
        mode.refresh_rate = 0;
    }
    if (mode.lockable_back_buffer)
        log("need lockable backbuffer");

    // CreateDevice wants exactly one of the three vertex-processing flags, so the kinds replace
    // the value instead of adding to it. HAL_SOFTWARE_VP and REF keep this one.
    behavior_flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    if (mode.kind == HAL_MIXED_VP)
        behavior_flags = D3DCREATE_MIXED_VERTEXPROCESSING;
    else if (mode.kind == HAL_HARDWARE_VP)
        behavior_flags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    if (mode.multithreaded)
        behavior_flags |= D3DCREATE_MULTITHREADED;
    if (mode.pure_device)
        behavior_flags |= D3DCREATE_PUREDEVICE;

    // Clears whatever the caller's structure held, so no field carries over from an earlier
    // device.
    p = D3DPRESENT_PARAMETERS{};
    p.BackBufferWidth = static_cast<UINT>(mode.width);
    p.BackBufferHeight = static_cast<UINT>(mode.height);
    p.BackBufferFormat = mode.format;
    // A window gets one back buffer, whatever count was requested.
    p.BackBufferCount = mode.full_screen ? static_cast<UINT>(mode.back_buffer_count) : 1;
    p.MultiSampleType = mode.multisample_type;
    p.MultiSampleQuality = 0;
    p.SwapEffect = D3DSWAPEFFECT_FLIP;
    p.hDeviceWindow = mode.window;
    p.Windowed = mode.full_screen ? FALSE : TRUE;
    // Direct3D makes and binds the depth buffer itself when this is TRUE. With FALSE the format
    // field is ignored, so passing D3DFMT_UNKNOWN in it does no harm.
    p.EnableAutoDepthStencil = mode.depth_format != D3DFMT_UNKNOWN ? TRUE : FALSE;
    p.AutoDepthStencilFormat = mode.depth_format;
    p.Flags = mode.lockable_back_buffer ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
    p.FullScreen_RefreshRateInHz = mode.refresh_rate;
    // Present does not wait for the vertical retrace.
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
}

} // namespace oxlin::g::d3d
