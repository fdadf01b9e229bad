// The recording backend's Direct3D object: the configured adapters, their modes and what their device types
// accept.
#include <algorithm>

#include "platform/d3d/null/null_device.h"

namespace platform::d3d::null {

namespace {
// Answers Direct3D 9 adapter and device queries from a fixed configuration instead of hardware. A
// public method takes the shared lock, passes its name and arguments to enter, and only then looks
// at them, so an error coming back from enter outranks the method's own checks. Queries reach
// their data through adapter() and device_type(), whose null result becomes D3DERR_INVALIDCALL, or
// 0 for a mode count. CreateDevice is where the paths meet: it resolves the device type, checks
// the behaviour flags, has complete_parameters fill and judge a copy of the presentation
// parameters, and builds a NullDevice from the result.
bool contains(const std::vector<D3DFORMAT>& formats, D3DFORMAT format)
{
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}
} // namespace

// Fills defaults into p first and judges the completed values afterwards, so the later checks see
// the sizes and formats the device will get. On false, p may already hold some of those defaults,
// so a caller that must leave its input untouched passes a copy, as CreateDevice does.
bool complete_parameters(const testing::AdapterConfig& adapter, const testing::DeviceTypeConfig& type,
                         D3DPRESENT_PARAMETERS& p)
{
    if (p.BackBufferCount == 0)
        p.BackBufferCount = 1;
    // The range test on SwapEffect also refuses a structure that was only zeroed, because
    // D3DSWAPEFFECT_DISCARD is 1.
    if (p.BackBufferCount > 3 || p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY)
        return false;
    if (p.Windowed) {
        // The window's client area stands in for a zero size; this backend knows no windows, so the desktop's.
        if (p.BackBufferWidth == 0)
            p.BackBufferWidth = adapter.desktop.Width;
        if (p.BackBufferHeight == 0)
            p.BackBufferHeight = adapter.desktop.Height;
        if (p.BackBufferFormat == D3DFMT_UNKNOWN)
            p.BackBufferFormat = adapter.desktop.Format;
        // A window runs at the desktop's rate, so a windowed request must leave the refresh rate
        // at 0.
        if (p.FullScreen_RefreshRateInHz != 0)
            return false;
    } else {
        // Full screen gets no size or format defaults: the request has to match a listed mode
        // exactly, and only the refresh rate may be 0 for any. With the default adapter, 800 by
        // 600 in D3DFMT_X8R8G8B8 passes at 0 or 60 and fails at 75.
        const bool listed = std::any_of(adapter.modes.begin(), adapter.modes.end(), [&](const D3DDISPLAYMODE& m) {
            return m.Width == p.BackBufferWidth && m.Height == p.BackBufferHeight && m.Format == p.BackBufferFormat &&
                   (p.FullScreen_RefreshRateInHz == 0 || m.RefreshRate == p.FullScreen_RefreshRateInHz);
        });
        if (!listed)
            return false;
    }
    // This runs for both branches, since a configured desktop or mode may itself be empty or use a
    // format the device type does not list.
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0 || !contains(type.formats, p.BackBufferFormat) ||
        is_depth_format(p.BackBufferFormat))
        return false;
    // The depth format is looked at only when the automatic depth buffer is requested; otherwise
    // its value does not matter.
    if (p.EnableAutoDepthStencil &&
        (!is_depth_format(p.AutoDepthStencilFormat) || !contains(type.formats, p.AutoDepthStencilFormat)))
        return false;
    // D3DMULTISAMPLE_NONE passes even when the device type's list leaves it out.
    if (std::find(type.multisample_types.begin(), type.multisample_types.end(), p.MultiSampleType) ==
            type.multisample_types.end() &&
        p.MultiSampleType != D3DMULTISAMPLE_NONE)
        return false;
    return true;
}

NullDirect3D::NullDirect3D(testing::Config config)
    : Counted(Kind::direct3d, D3DPOOL_DEFAULT), config_(std::move(config))
{
}

// The pointer leads into config_, so it lasts only as long as this object.
const testing::AdapterConfig* NullDirect3D::adapter(UINT adapter) const
{
    return adapter < config_.adapters.size() ? &config_.adapters[adapter] : nullptr;
}

// Gives null for an adapter number out of range and for device types other than HAL and REF. A
// non-null result therefore also proves that adapter(adapter_number) is not null.
const testing::DeviceTypeConfig* NullDirect3D::device_type(UINT adapter_number, D3DDEVTYPE type) const
{
    const testing::AdapterConfig* a = adapter(adapter_number);
    if (!a)
        return nullptr;
    if (type == D3DDEVTYPE_HAL)
        return &a->hal;
    if (type == D3DDEVTYPE_REF)
        return &a->ref;
    return nullptr;
}

UINT NullDirect3D::GetAdapterCount()
{
    Guard guard(lock());
    // The return type has no room for an HRESULT, so the result of enter is dropped and the count
    // is returned regardless.
    enter("GetAdapterCount");
    return static_cast<UINT>(config_.adapters.size());
}

HRESULT NullDirect3D::GetAdapterIdentifier(UINT adapter_number, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier)
{
    Guard guard(lock());
    // An error here returns before the output is touched, so the caller's structure keeps its old
    // contents.
    if (const HRESULT hr = enter("GetAdapterIdentifier", adapter_number, flags); FAILED(hr))
        return hr;
    const testing::AdapterConfig* a = adapter(adapter_number);
    if (!a || !identifier)
        return D3DERR_INVALIDCALL;
    *identifier = a->identifier;
    return D3D_OK;
}

// Counts only modes of the given format, which makes the result the upper bound for the mode index
// of EnumAdapterModes with that same format.
UINT NullDirect3D::GetAdapterModeCount(UINT adapter_number, D3DFORMAT format)
{
    Guard guard(lock());
    enter("GetAdapterModeCount", adapter_number, format);
    const testing::AdapterConfig* a = adapter(adapter_number);
    if (!a)
        return 0;
    return static_cast<UINT>(
        std::count_if(a->modes.begin(), a->modes.end(), [&](const D3DDISPLAYMODE& m) { return m.Format == format; }));
}

HRESULT NullDirect3D::EnumAdapterModes(UINT adapter_number, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* display_mode)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("EnumAdapterModes", adapter_number, format, mode); FAILED(hr))
        return hr;
    const testing::AdapterConfig* a = adapter(adapter_number);
    if (!a || !display_mode)
        return D3DERR_INVALIDCALL;
    // The index counts matching modes, not positions in the list. In the default adapter,
    // D3DFMT_R5G6B5 with mode 1 skips the three D3DFMT_X8R8G8B8 entries, passes 640 by 480 at
    // index 0 and returns 800 by 600; mode 3 runs off the end and fails.
    UINT index = 0;
    for (const D3DDISPLAYMODE& m : a->modes) {
        if (m.Format != format)
            continue;
        if (index++ == mode) {
            *display_mode = m;
            return D3D_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

HRESULT NullDirect3D::GetAdapterDisplayMode(UINT adapter_number, D3DDISPLAYMODE* display_mode)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetAdapterDisplayMode", adapter_number); FAILED(hr))
        return hr;
    const testing::AdapterConfig* a = adapter(adapter_number);
    if (!a || !display_mode)
        return D3DERR_INVALIDCALL;
    *display_mode = a->desktop;
    return D3D_OK;
}

HRESULT NullDirect3D::CheckDeviceType(UINT adapter_number, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                      D3DFORMAT back_buffer_format, BOOL windowed)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("CheckDeviceType", adapter_number, type, adapter_format, back_buffer_format, windowed);
        FAILED(hr))
        return hr;
    const testing::DeviceTypeConfig* t = device_type(adapter_number, type);
    if (!t)
        return D3DERR_INVALIDCALL;
    // Only a windowed query may leave the back buffer format open. Full screen, D3DFMT_UNKNOWN
    // stays as it is and must pass the list test below.
    if (windowed && back_buffer_format == D3DFMT_UNKNOWN)
        back_buffer_format = adapter_format;
    if (!contains(t->formats, adapter_format) || !contains(t->formats, back_buffer_format) ||
        is_depth_format(back_buffer_format))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT NullDirect3D::CheckDeviceFormat(UINT adapter_number, D3DDEVTYPE type, D3DFORMAT adapter_format, DWORD usage,
                                        D3DRESOURCETYPE resource_type, D3DFORMAT check_format)
{
    Guard guard(lock());
    if (const HRESULT hr =
            enter("CheckDeviceFormat", adapter_number, type, adapter_format, usage, resource_type, check_format);
        FAILED(hr))
        return hr;
    const testing::DeviceTypeConfig* t = device_type(adapter_number, type);
    if (!t)
        return D3DERR_INVALIDCALL;
    // Usage and format have to agree in both directions: D3DFMT_D24S8 without
    // D3DUSAGE_DEPTHSTENCIL is refused, and so is D3DFMT_A8R8G8B8 with it. The adapter format and
    // resource type go to enter but do not affect the answer.
    const bool depth_usage = (usage & D3DUSAGE_DEPTHSTENCIL) != 0;
    if (!contains(t->formats, check_format) || depth_usage != is_depth_format(check_format))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT NullDirect3D::CheckDeviceMultiSampleType(UINT adapter_number, D3DDEVTYPE type, D3DFORMAT surface_format,
                                                 BOOL windowed, D3DMULTISAMPLE_TYPE multisample, DWORD* quality_levels)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("CheckDeviceMultiSampleType", adapter_number, type, surface_format, windowed,
                                 multisample, static_cast<const void*>(quality_levels));
        FAILED(hr))
        return hr;
    const testing::DeviceTypeConfig* t = device_type(adapter_number, type);
    if (!t)
        return D3DERR_INVALIDCALL;
    // Zeroed before the format test so that D3DERR_NOTAVAILABLE comes with 0 levels. Success
    // reports 1, meaning quality 0 is the only one.
    if (quality_levels)
        *quality_levels = 0;
    if (!contains(t->formats, surface_format) ||
        std::find(t->multisample_types.begin(), t->multisample_types.end(), multisample) == t->multisample_types.end())
        return D3DERR_NOTAVAILABLE;
    if (quality_levels)
        *quality_levels = 1;
    return D3D_OK;
}

HRESULT NullDirect3D::CheckDepthStencilMatch(UINT adapter_number, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                             D3DFORMAT render_target_format, D3DFORMAT depth_stencil_format)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("CheckDepthStencilMatch", adapter_number, type, adapter_format, render_target_format,
                                 depth_stencil_format);
        FAILED(hr))
        return hr;
    const testing::DeviceTypeConfig* t = device_type(adapter_number, type);
    if (!t)
        return D3DERR_INVALIDCALL;
    // Any listed depth format matches any listed render target format; no pairing is modelled, and
    // the adapter format plays no part.
    if (!contains(t->formats, depth_stencil_format) || !is_depth_format(depth_stencil_format) ||
        !contains(t->formats, render_target_format))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT NullDirect3D::GetDeviceCaps(UINT adapter_number, D3DDEVTYPE type, D3DCAPS9* caps)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("GetDeviceCaps", adapter_number, type); FAILED(hr))
        return hr;
    const testing::DeviceTypeConfig* t = device_type(adapter_number, type);
    if (!t || !caps)
        return D3DERR_INVALIDCALL;
    *caps = t->caps;
    return D3D_OK;
}

HRESULT NullDirect3D::CreateDevice(UINT adapter_number, D3DDEVTYPE type, HWND focus_window, DWORD behavior_flags,
                                   D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("CreateDevice", adapter_number, type, static_cast<const void*>(focus_window),
                                 behavior_flags, static_cast<const void*>(parameters));
        FAILED(hr))
        return hr;
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    const testing::DeviceTypeConfig* t = device_type(adapter_number, type);
    if (!t || !parameters)
        return D3DERR_INVALIDCALL;
    // An empty format list marks a device type the adapter does not offer, which is told apart
    // from a bad argument.
    if (t->formats.empty())
        return D3DERR_NOTAVAILABLE;
    // Exactly one vertex processing flag must be set. Masking and comparing with each single flag
    // catches both mistakes: none leaves 0, and two leave a combined value that equals none of the
    // three.
    const DWORD processing = behavior_flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                               D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    // Hardware and mixed processing both need the transform and light capability; software
    // processing works without it.
    const bool hardware_tl = (t->caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !hardware_tl)
        return D3DERR_INVALIDCALL;
    // A pure device must be asked for together with hardware processing, not mixed, and the caps
    // must offer it.
    if ((behavior_flags & D3DCREATE_PUREDEVICE) &&
        (processing != D3DCREATE_HARDWARE_VERTEXPROCESSING || !(t->caps.DevCaps & D3DDEVCAPS_PUREDEVICE)))
        return D3DERR_INVALIDCALL;
    // Work on a copy, so that a refused request leaves the caller's parameters as they were.
    D3DPRESENT_PARAMETERS completed = *parameters;
    if (!complete_parameters(*adapter(adapter_number), *t, completed))
        return D3DERR_INVALIDCALL;
    // Direct3D fills the defaults it chose into the caller's parameters.
    *parameters = completed;
    *device = new NullDevice(this, adapter_number, type, behavior_flags, completed, *t);
    return D3D_OK;
}

} // namespace platform::d3d::null
