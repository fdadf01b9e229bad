// The Direct3D object and the enumeration of every adapter's capabilities into the records of device_mode.h.
// The query results of the enumeration are not checked as failures: a failing query leaves its record as it was,
// and a failing Check call leaves the format out.
#include <algorithm>

#include "d3d/core/d3d_log.h"
#include "d3d/core/device_mode.h"
#include "oxlin/core/exception.h"

namespace oxlin::g::d3d {

namespace {

// Holds the single Direct3D 9 object and the tree of capability records read from it. init()
// creates the object and has each adapter record its display modes and devices; each device then
// records its back buffer formats, and each of those its depth formats and multisampling types.
// The enumerate methods use the object unchecked, so they may run only between init() and exit().
// The find methods and accessors return pointers into this tree, which exit() invalidates.
IDirect3D9* d3d_p = nullptr;

std::vector<AdapterCaps*>& adapter_list()
{
    // Created on first use and never deleted, so the list remains usable while other static
    // objects are being destroyed.
    static auto* list = new std::vector<AdapterCaps*>;
    return *list;
}

const D3DFORMAT display_mode_formats[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A2R10G10B10,
                                          D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5};

// Formats are tried in this order, and the accepted ones keep it in back_buffers.
const D3DFORMAT back_buffer_formats[] = {D3DFMT_R8G8B8,   D3DFMT_X8R8G8B8,    D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5,
                                         D3DFMT_X4R4G4B4, D3DFMT_R3G3B2,      D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4,
                                         D3DFMT_A8R3G3B2, D3DFMT_A2B10G10R10, D3DFMT_A1R5G5B5};

const D3DFORMAT depth_candidates[] = {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D16, D3DFMT_D15S1};

} // namespace

// The range test relies on the HAL kinds having values from HAL_SOFTWARE_VP to HAL_HARDWARE_VP;
// any other value becomes the reference device.
D3DDEVTYPE device_type_of(std::int32_t kind)
{
    return kind >= HAL_SOFTWARE_VP && kind <= HAL_HARDWARE_VP ? D3DDEVTYPE_HAL : D3DDEVTYPE_REF;
}

// Null before init() and after exit(). The caller gets no reference of its own.
IDirect3D9* direct3d() { return d3d_p; }

const std::vector<AdapterCaps*>& adapters() { return adapter_list(); }

// Searches by adapter number, because the list is in reverse order and a position isn't the
// number. Returns null when no record matches.
AdapterCaps* find_adapter(UINT adapter)
{
    for (AdapterCaps* a : adapter_list())
        if (a->adapter == adapter)
            return a;
    return nullptr;
}

// Answers false while there is no Direct3D object, so it may be called before init().
bool check_device_format(UINT adapter, std::int32_t kind, D3DFORMAT adapter_format, DWORD usage,
                         D3DRESOURCETYPE resource_type, D3DFORMAT format)
{
    return d3d_p && SUCCEEDED(d3d_p->CheckDeviceFormat(adapter, device_type_of(kind), adapter_format, usage,
                                                       resource_type, format));
}

void init()
{
    // A repeated init() starts afresh: the old records and object go first, which invalidates
    // pointers handed out earlier.
    if (d3d_p)
        exit();
    log("--- begin d3d::init() ---\n");
    log("calling Direct3DCreate9()...\n");
    d3d_p = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d_p)
        OX_THROW_AT((SourceLocation{"src/d3d/d3d", 41, "oxlin::g::d3d::init"}),
                    oxlin::Exception("d3d::init. Direct3D 9 is not available."));
    log("calling d3d_p->GetAdapterCount()...\n");
    const UINT count = d3d_p->GetAdapterCount();
    log("found %d adapters\n", static_cast<int>(count));
    // The object is already stored when this throws; a later exit() or init() releases it.
    if (count == 0)
        OX_THROW_AT((SourceLocation{"src/d3d/d3d", 45, "oxlin::g::d3d::init"}),
                    oxlin::Exception("d3d::init. No one adapters can be found."));
    log("geting adapters capabilities...\n");
    for (UINT i = 0; i < count; ++i) {
        log("\n- examining adapter %d...\n", static_cast<int>(i));
        auto* caps = new AdapterCaps;
        // Each record goes to the front, so adapters 0, 1 and 2 end up listed as 2, 1, 0.
        adapter_list().insert(adapter_list().begin(), caps);
        caps->enumerate(i);
    }
    log("\n--- end d3d::init() ---\n\n");
}

// Copes with an empty list and a null object, so it may be called without init() or twice.
// Clearing the list and the pointer afterwards keeps the second call from freeing anything again.
void exit()
{
    log("--- begin d3d::exit() ---\n");
    log("deleting adapter capabilities structures...\n");
    for (AdapterCaps* a : adapter_list())
        delete a;
    adapter_list().clear();
    log("calling d3d_p->Release()...\n");
    if (d3d_p)
        d3d_p->Release();
    d3d_p = nullptr;
    log("--- end d3d::exit() ---\n");
}

void AdapterCaps::enumerate(UINT number)
{
    adapter = number;
    log("calling d3d_p->GetAdapterIdentifier()...\n");
    d3d_p->GetAdapterIdentifier(adapter, 0, &identifier);
    log("Adapter Description = %s\n", identifier.Description);
    log("Adapter DeviceId = %d\n", static_cast<int>(identifier.DeviceId));
    log("Driver = %s\n", identifier.Driver);
    log("Driver Version = 0x0%08X\n", static_cast<unsigned>(identifier.DriverVersion.LowPart));

    // The desktop record is replaced only when the query succeeds.
    D3DDISPLAYMODE mode{};
    if (SUCCEEDED(d3d_p->GetAdapterDisplayMode(adapter, &mode)))
        desktop = {mode.Width, mode.Height, mode.RefreshRate, mode.Format};

    log("calling d3d_p->GetAdapterModeCount()...\n");
    // Modes are gathered format by format, so they come out grouped in the order of
    // display_mode_formats.
    for (D3DFORMAT format : display_mode_formats) {
        const UINT count = d3d_p->GetAdapterModeCount(adapter, format);
        log("found %d adapter modes...\n", static_cast<int>(count));
        for (UINT i = 0; i < count; ++i) {
            D3DDISPLAYMODE m{};
            d3d_p->EnumAdapterModes(adapter, format, i, &m);
            auto record = boost::shared_ptr<AdapterMode>(new AdapterMode{m.Width, m.Height, m.RefreshRate, m.Format});
            log("mode %d: %dx%dx%s@%d\n", static_cast<int>(i), static_cast<int>(m.Width), static_cast<int>(m.Height),
                format_name(m.Format).c_str(), static_cast<int>(m.RefreshRate));
            modes.push_back(record);
        }
    }

    auto examine = [&](const char* line, DeviceKind kind) {
        log("%s", line);
        auto record = boost::shared_ptr<DeviceCaps>(new DeviceCaps);
        record->enumerate(adapter, kind);
        return record;
    };
    // The reference device is kept whatever its queries yield. Every later device goes in front of
    // it, so a full list reads mixed, hardware, software, REF.
    devices.insert(devices.begin(), examine("\n-- examining REF device...\n", REF));
    auto software = examine("\n-- examining HAL_SOFTWARE_VP device...\n", HAL_SOFTWARE_VP);
    // Without a usable back buffer format in the software HAL the other HAL kinds aren't tried,
    // and REF is the only device.
    if (software->back_buffers.empty())
        return;
    devices.insert(devices.begin(), software);
    auto hardware = examine("\n-- examining HAL_HARDWARE_VP device...\n", HAL_HARDWARE_VP);
    // Tests the caps of the hardware record, since DeviceCaps::enumerate clears this bit in the
    // software one. Without the bit the list ends as software, REF, and the mixed device isn't
    // examined.
    if (!(hardware->caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return;
    devices.insert(devices.begin(), hardware);
    devices.insert(devices.begin(), examine("\n-- examining HAL_MIXED_VP device...\n", HAL_MIXED_VP));
}

// Returns null for a kind that was not kept. The record stays owned by this adapter.
DeviceCaps* AdapterCaps::find(DeviceKind wanted) const
{
    for (const auto& d : devices)
        if (d->kind == wanted)
            return d.get();
    return nullptr;
}

void DeviceCaps::enumerate(UINT adapter, DeviceKind device_kind)
{
    kind = device_kind;
    const D3DDEVTYPE type = device_type_of(kind);
    log("calling d3d_p->GetDeviceCaps()...\n");
    d3d_p->GetDeviceCaps(adapter, type, &caps);
    // A HAL that processes vertices in software has no hardware transform and lighting to offer.
    if (kind == HAL_SOFTWARE_VP && (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)) {
        // Clears the limits along with the flag, so that the record doesn't advertise lights, clip
        // planes or blend matrices of the hardware path.
        caps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        caps.VertexProcessingCaps = 0;
        caps.MaxActiveLights = 0;
        caps.MaxUserClipPlanes = 0;
        caps.MaxVertexBlendMatrices = 0;
        caps.MaxVertexBlendMatrixIndex = 0;
    }
    log("Texture caps:\n");
    log((caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) ? " +cube_map\n" : " -cube_map\n");
    log((caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP) ? " +volume_map\n" : " -volume_map\n");
    log("enumerating back buffers...\n");
    for (D3DFORMAT format : back_buffer_formats) {
        // The same format stands for display and back buffer, and FALSE asks about full-screen
        // use. A rejected format gets no record, so find() returns null for it.
        if (FAILED(d3d_p->CheckDeviceType(adapter, type, format, format, FALSE)))
            continue;
        log("\nfound valid backbuffer format %s\n", format_name(format).c_str());
        log("--- examining backbuffer capabilities...\n");
        auto record = boost::shared_ptr<BackBufferCaps>(new BackBufferCaps);
        record->enumerate(adapter, kind, format);
        back_buffers.push_back(record);
    }
}

BackBufferCaps* DeviceCaps::find(D3DFORMAT format) const
{
    for (const auto& b : back_buffers)
        if (b->format == format)
            return b.get();
    return nullptr;
}

void BackBufferCaps::enumerate(UINT adapter_number, DeviceKind device_kind, D3DFORMAT back_buffer_format)
{
    format = back_buffer_format;
    adapter = adapter_number;
    kind = device_kind;
    const D3DDEVTYPE type = device_type_of(kind);
    log("enumerating depth buffers...\n");
    for (D3DFORMAT depth : depth_candidates) {
        // Two conditions must hold: the device offers the depth format at all, and it can be
        // paired with a render target of this back buffer format.
        if (check_device_format(adapter, kind, format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depth) &&
            SUCCEEDED(d3d_p->CheckDepthStencilMatch(adapter, type, format, format, depth))) {
            log("found valid depth buffer format %s\n", format_name(depth).c_str());
            depth_formats.push_back(depth);
        }
    }
    log("enumerating multisampling types...\n");
    // Covers D3DMULTISAMPLE_NONE (0) and the sample counts 2 to 15. Value 1,
    // D3DMULTISAMPLE_NONMASKABLE, is skipped because it stands for quality levels and not for a
    // number of samples.
    for (DWORD t = 0; t <= 15; ++t) {
        if (t == D3DMULTISAMPLE_NONMASKABLE)
            continue;
        const auto sample = static_cast<D3DMULTISAMPLE_TYPE>(t);
        if (SUCCEEDED(d3d_p->CheckDeviceMultiSampleType(adapter, type, format, FALSE, sample, nullptr))) {
            log("found valid multisampling type %d\n", static_cast<int>(t));
            multisample_types.push_back(sample);
        }
    }
}

} // namespace oxlin::g::d3d
