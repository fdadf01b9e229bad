/*
 * Drives adapter enumeration and device-mode selection on the null Direct3D backend, whose
 * adapters, modes, formats and caps come from a t::Config. A test configures the backend, lets
 * d3d::init build the global adapter records from it, then has DeviceMode::create match a request
 * against those records; present_parameters turns the result into what CreateDevice takes. The
 * configuration and the records are global, so a changed configuration counts only after another
 * init. Refusals are checked by the exception's text and by the position that the log gives for
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "d3d/core/device_mode.h"
#include "platform/d3d/null/null_testing.h"
#include "tests/d3d/core/d3d_log_tail.h"
#include "tests/oxlin/core/log_capture.h"

namespace d3d = oxlin::g::d3d;
namespace t = platform::d3d::testing;

namespace {

// The backend configuration and the adapter records outlive a test body, so the fixture resets the
// backend on both sides of a test and ends with d3d::exit, whatever state the test left.
class DeviceModes : public ::testing::Test {
protected:
    void SetUp() override { t::reset(); }
    void TearDown() override
    {
        d3d::exit();
        // Counted after exit, which has to give back the object that init made, and before reset,
        // so that the number still describes the test.
        EXPECT_EQ(t::live(t::Kind::direct3d), 0);
        t::reset();
    }

    // configure has to come first, because init reads the adapters while it runs. A test may call
    // this again to switch to another configuration.
    static void start(const t::Config& config)
    {
        t::configure(config);
        d3d::init();
    }

    // The kinds in the order the adapter record holds them. The lookup result is dereferenced
    // unchecked, so init must have run and found this adapter number.
    static std::vector<d3d::DeviceKind> kinds(UINT adapter = 0)
    {
        std::vector<d3d::DeviceKind> out;
        for (const auto& d : d3d::find_adapter(adapter)->devices)
            out.push_back(d->kind);
        return out;
    }

    // A windowed request without a depth buffer, as the interface makes it.
    static d3d::DeviceModeRequest windowed(std::int32_t type = 0)
    {
        d3d::DeviceModeRequest r;
        r.full_screen = 0;
        // Has to be set: the default class matches no depth row, and create would refuse the
        // request. 0 asks for no depth buffer.
        r.depth_class = 0;
        r.device_type = type;
        return r;
    }
};

// Returns the exception's text and hands the log gained during create to log_text. The tail is
// built before create, so earlier entries stay out. Without an exception a fixed text comes back,
// which fails the caller's comparison, and log_text keeps its old value.
std::string thrown_text(const d3d::DeviceModeRequest& request, std::string* log_text)
{
    ox_test::DefaultLogTail log;
    try {
        d3d::DeviceMode mode;
        mode.create(request);
    } catch (const oxlin::Exception& e) {
        *log_text = log.text();
        // Becomes a std::string here, while the exception that owns the characters is still alive.
        return e.what();
    }
    return "no exception";
}

} // namespace

TEST_F(DeviceModes, DeviceListsInOrderOfPreference)
{
    using d3d::DeviceKind;
    start(t::default_config());
    // The order matters to create: a request of type 0 takes the first kind that accepts, which is
    // HAL_MIXED_VP with the default configuration.
    EXPECT_EQ(kinds(),
              (std::vector<DeviceKind>{d3d::HAL_MIXED_VP, d3d::HAL_HARDWARE_VP, d3d::HAL_SOFTWARE_VP, d3d::REF}));

    // The software-processing record loses hardware transform and lighting; the hardware record keeps them.
    const D3DCAPS9& sw = d3d::find_adapter(0)->find(d3d::HAL_SOFTWARE_VP)->caps;
    const D3DCAPS9& hw = d3d::find_adapter(0)->find(d3d::HAL_HARDWARE_VP)->caps;
    // The whole word is compared: the pure-device bit stays, so the software record loses the
    // transform bit and not the entire field.
    EXPECT_EQ(sw.DevCaps, static_cast<DWORD>(D3DDEVCAPS_PUREDEVICE));
    EXPECT_EQ(sw.VertexProcessingCaps, 0u);
    EXPECT_EQ(sw.MaxActiveLights, 0u);
    EXPECT_EQ(sw.MaxUserClipPlanes, 0u);
    EXPECT_EQ(sw.MaxVertexBlendMatrices, 0u);
    EXPECT_EQ(sw.MaxVertexShaderConst, 256u); // untouched
    EXPECT_NE(hw.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
    EXPECT_EQ(hw.MaxActiveLights, 8u);
    // Depth formats and multisample types hang on a back buffer format of one device kind, so the
    // lookup goes adapter, kind, format.
    const d3d::BackBufferCaps* bb = d3d::find_adapter(0)->find(d3d::REF)->find(D3DFMT_X8R8G8B8);
    ASSERT_NE(bb, nullptr);
    EXPECT_EQ(bb->depth_formats.size(), 6u);
    EXPECT_EQ(bb->multisample_types, std::vector<D3DMULTISAMPLE_TYPE>{D3DMULTISAMPLE_NONE});
    EXPECT_EQ(d3d::find_adapter(0)->modes.size(), 6u);
    EXPECT_EQ(d3d::find_adapter(0)->desktop.width, 1024u);

    t::Config no_tl = t::default_config();
    // Without the hardware transform bit the mixed and hardware kinds drop out; software
    // processing and REF do not need it.
    no_tl.adapters[0].hal.caps.DevCaps = 0;
    start(no_tl); // init runs exit first
    EXPECT_EQ(kinds(), (std::vector<DeviceKind>{d3d::HAL_SOFTWARE_VP, d3d::REF}));

    t::Config no_hal_back_buffer = t::default_config();
    // D24S8 is a depth format and cannot serve as a back buffer, so no HAL kind of adapter 0 is
    // kept. Adapter 1 has the default formats and still gets its four kinds.
    no_hal_back_buffer.adapters[0].hal.formats = {D3DFMT_D24S8};
    no_hal_back_buffer.adapters.push_back(t::default_adapter(1));
    start(no_hal_back_buffer);
    EXPECT_EQ(kinds(0), std::vector<DeviceKind>{d3d::REF});
    EXPECT_EQ(kinds(1).size(), 4u);
    // Position and adapter number therefore differ: with two adapters, number 1 is in front. Code
    // that wants a certain adapter has to go through find_adapter.
    EXPECT_EQ(d3d::adapters().front()->adapter, 1u); // the vector ends in reverse adapter order
}

// Type 0 leaves the choice to create, which takes the head of the preference list; 1, 3 and 4 each
// name one kind.
TEST_F(DeviceModes, RequestedTypes)
{
    start(t::default_config());
    const struct {
        std::int32_t type;
        d3d::DeviceKind kind;
    } cases[] = {{0, d3d::HAL_MIXED_VP}, {1, d3d::HAL_SOFTWARE_VP}, {3, d3d::HAL_HARDWARE_VP}, {4, d3d::REF}};
    for (const auto& c : cases) {
        d3d::DeviceMode mode;
        mode.create(windowed(c.type));
        EXPECT_EQ(mode.kind, c.kind) << c.type;
    }
}

// In a window the format comes from the desktop and the size from the request. Class 2 would mean
// R5G6B5 in full screen, but here the result is the desktop's X8R8G8B8, with refresh rate 0.
TEST_F(DeviceModes, WindowedTakesTheDesktop)
{
    start(t::default_config());
    d3d::DeviceModeRequest request = windowed();
    request.pixel_format_class = 2; // ignored windowed
    request.refresh_choice = 1;     // ignored windowed
    request.width = 800;
    request.height = 600;
    d3d::DeviceMode mode;
    mode.create(request);
    EXPECT_EQ(mode.format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(mode.refresh_rate, 0u);
    EXPECT_EQ(mode.width, 800);
    EXPECT_EQ(mode.full_screen, 0);
    D3DPRESENT_PARAMETERS p;
    DWORD flags = 0;
    d3d::present_parameters(mode, p, flags);
    // One back buffer in a window, against two for the full-screen flip chain. Direct3D 9 requires
    // a refresh rate of 0 for windowed devices.
    EXPECT_EQ(p.BackBufferCount, 1u);
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(p.Windowed, TRUE);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);

    // A desktop mode the adapter does not list refuses every kind.
    t::Config odd = t::default_config();
    // The request is the one that just succeeded, so the refusal comes from the desktop alone:
    // 1280x1024 is looked up in the mode list, not the requested 800x600.
    odd.adapters[0].desktop = {1280, 1024, 60, D3DFMT_X8R8G8B8};
    start(odd);
    d3d::DeviceMode refused;
    EXPECT_THROW(refused.create(request), oxlin::Exception);
}

TEST_F(DeviceModes, FullScreenClassAndRefreshChoice)
{
    t::Config config = t::default_config();
    // The rates are out of order on purpose: 85 is neither the first nor the last of the X8R8G8B8
    // modes, so taking either end of the list would fail. The 100 Hz mode has another format and
    // must not win for X8R8G8B8.
    config.adapters[0].modes = {{800, 600, 60, D3DFMT_X8R8G8B8},
                                {800, 600, 85, D3DFMT_X8R8G8B8},
                                {800, 600, 75, D3DFMT_X8R8G8B8},
                                {800, 600, 100, D3DFMT_R5G6B5},
                                {640, 480, 60, D3DFMT_R5G6B5}};
    start(config);
    d3d::DeviceModeRequest request;
    request.width = 800;
    request.height = 600;
    request.depth_class = 0;
    request.pixel_format_class = 3;
    // Choice 1 takes the highest rate among the modes of the chosen size and format, here 85 out
    // of 60, 85 and 75. Choices 0 and 2 give 0, which leaves the rate to the adapter's default.
    for (auto [choice, refresh] : {std::pair{1, 85u}, {0, 0u}, {2, 0u}}) {
        request.refresh_choice = choice;
        d3d::DeviceMode mode;
        mode.create(request);
        EXPECT_EQ(mode.format, D3DFMT_X8R8G8B8);
        EXPECT_EQ(mode.refresh_rate, refresh) << choice;
    }
    request.pixel_format_class = 2;
    // Set again, since the loop left 2 here. The one 800x600 mode in R5G6B5 runs at 100 Hz, so
    // that is the highest rate now.
    request.refresh_choice = 1;
    d3d::DeviceMode sixteen;
    sixteen.create(request);
    EXPECT_EQ(sixteen.format, D3DFMT_R5G6B5);
    EXPECT_EQ(sixteen.refresh_rate, 100u);
    request.pixel_format_class = 0; // X1R5G5B5 has no mode; R5G6B5 is next
    d3d::DeviceMode first;
    first.create(request);
    EXPECT_EQ(first.format, D3DFMT_R5G6B5);
}

TEST_F(DeviceModes, DepthAndMultisampling)
{
    t::Config config = t::default_config();
    // Two real sample counts, so that choice 1 has to show which it takes: the higher one, 4, and
    // not the first after NONE.
    config.adapters[0].hal.multisample_types = {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES,
                                                D3DMULTISAMPLE_4_SAMPLES};
    start(config);
    d3d::DeviceModeRequest request = windowed();
    request.depth_class = 1;
    // Row 3 of depth class 1 asks for D24S8, while row 0 begins with D32. Index 6 below is already
    // past the end of the class.
    request.depth_index = 3;
    request.multisampling = 1;
    d3d::DeviceMode mode;
    mode.create(request);
    EXPECT_EQ(mode.depth_format, D3DFMT_D24S8);
    EXPECT_EQ(mode.multisample_type, D3DMULTISAMPLE_4_SAMPLES);
    request.multisampling = 2; // like 0
    d3d::DeviceMode none;
    none.create(request);
    EXPECT_EQ(none.multisample_type, D3DMULTISAMPLE_NONE);

    // Class 2 (the request's default) and an index past the class's rows find no row.
    std::string log;
    // The rest of the request has just been accepted, so the refusal comes from the depth class
    // alone.
    request.depth_class = 2;
    EXPECT_EQ(thrown_text(request, &log), "d3d::DeviceMode::create. No one valid Direct3D devices can be found.");
    request.depth_class = 1;
    request.depth_index = 6;
    EXPECT_EQ(thrown_text(request, &log), "d3d::DeviceMode::create. No one valid Direct3D devices can be found.");

    // Without D24S8 the row of class 1 index 3 finds nothing, and every kind is refused.
    t::Config no_d24s8 = t::default_config();
    // REF has to lose the format too, or it could still accept the request after the HAL kinds
    // refused. erase needs an existing element, so the default formats of both types must contain
    // D24S8.
    for (auto* type : {&no_d24s8.adapters[0].hal, &no_d24s8.adapters[0].ref})
        type->formats.erase(std::find(type->formats.begin(), type->formats.end(), D3DFMT_D24S8));
    // The depth formats were collected by the earlier init, so the changed configuration needs a
    // new one.
    start(no_d24s8);
    request.depth_index = 3;
    EXPECT_EQ(thrown_text(request, &log), "d3d::DeviceMode::create. No one valid Direct3D devices can be found.");
    EXPECT_NE(log.find("src/d3d/DeviceMode(107) : oxlin::g::d3d::DeviceMode::create : "), std::string::npos) << log;
    request.depth_index = 0; // D32 first
    d3d::DeviceMode d32;
    d32.create(request);
    EXPECT_EQ(d32.depth_format, D3DFMT_D32);
}

TEST_F(DeviceModes, InitAndCreateErrors)
{
    std::string log;
    t::Config unavailable = t::default_config();
    unavailable.available = false;
    // configure alone instead of start: init has to throw inside the check, with the log tail
    // already in place.
    t::configure(unavailable);
    {
        ox_test::DefaultLogTail tail;
        EXPECT_THROW(d3d::init(), oxlin::Exception);
        EXPECT_NE(tail.text().find("src/d3d/d3d(41) : oxlin::g::d3d::init : "), std::string::npos);
    }
    // A failed init leaves no Direct3D object behind for callers to pick up.
    EXPECT_EQ(d3d::direct3d(), nullptr);

    t::Config empty = t::default_config();
    // Direct3D itself is available here, so init gets past creating it and fails on the adapter
    // count. TearDown's live count would show an object lost on this path.
    empty.adapters.clear();
    t::configure(empty);
    {
        ox_test::DefaultLogTail tail;
        try {
            d3d::init();
            FAIL() << "no exception";
        } catch (const oxlin::Exception& e) {
            EXPECT_STREQ(e.what(), "d3d::init. No one adapters can be found.");
        }
        EXPECT_NE(tail.text().find("src/d3d/d3d(45) : oxlin::g::d3d::init : "), std::string::npos);
    }

    // Succeeds after two failed attempts, so a throwing init does not block a later one.
    start(t::default_config());
    d3d::DeviceModeRequest request = windowed();
    // The default configuration has one adapter, number 0. A wrong number gets its own message,
    // not the one for finding no valid device.
    request.adapter = 5;
    EXPECT_EQ(thrown_text(request, &log), "d3d::DeviceMode::create. Invalid adapter number.");
    EXPECT_NE(log.find("src/d3d/DeviceMode(75) : oxlin::g::d3d::DeviceMode::create : "), std::string::npos) << log;

    // TearDown calls exit once more after these two, so exit must cope with having nothing to
    // release.
    d3d::exit();
    d3d::exit(); // twice is harmless
    EXPECT_EQ(d3d::direct3d(), nullptr);
    EXPECT_TRUE(d3d::adapters().empty());
}

TEST_F(DeviceModes, FlagsPresentParametersAndADevice)
{
    start(t::default_config());
    // The flags are sums of D3DCREATE bits: 0x20 software, 0x40 hardware and 0x80 mixed vertex
    // processing, 0x10 pure device, 0x4 multithreaded. The fourth case is 0x40 + 0x10 + 0x4 =
    // 0x54. REF runs with software processing, hence 0x20.
    const struct {
        d3d::DeviceKind kind;
        std::int32_t multithreaded;
        bool pure;
        DWORD flags;
    } cases[] = {{d3d::HAL_SOFTWARE_VP, 0, false, 0x20},
                 {d3d::HAL_MIXED_VP, 0, false, 0x80},
                 {d3d::HAL_HARDWARE_VP, 1, false, 0x44},
                 {d3d::HAL_HARDWARE_VP, 1, true, 0x54},
                 {d3d::REF, 0, false, 0x20}};
    for (const auto& c : cases) {
        // Filled by hand without create: present_parameters works from the mode's fields, so a
        // kind can be tried without a matching request.
        d3d::DeviceMode mode;
        mode.kind = c.kind;
        mode.multithreaded = c.multithreaded;
        mode.pure_device = c.pure;
        D3DPRESENT_PARAMETERS p;
        DWORD flags = 0;
        d3d::present_parameters(mode, p, flags);
        EXPECT_EQ(flags, c.flags) << c.kind;
    }

    d3d::DeviceModeRequest request;
    request.width = 800;
    request.height = 600;
    request.pixel_format_class = 3;
    request.depth_class = 1;
    request.depth_index = 3;
    request.lockable_back_buffer = 1;
    request.pure_device = 1;
    // A pure device goes with hardware vertex processing in Direct3D 9, so the request names the
    // hardware kind instead of leaving the choice open with 0.
    request.device_type = 3;
    d3d::DeviceMode mode;
    mode.create(request);
    EXPECT_TRUE(mode.pure_device);
    D3DPRESENT_PARAMETERS p;
    DWORD flags = 0;
    d3d::present_parameters(mode, p, flags);
    EXPECT_EQ(flags, static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE));
    EXPECT_EQ(p.BackBufferWidth, 800u);
    EXPECT_EQ(p.BackBufferHeight, 600u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(p.BackBufferCount, 2u);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_FLIP);
    EXPECT_EQ(p.Windowed, FALSE);
    EXPECT_EQ(p.EnableAutoDepthStencil, TRUE);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(p.Flags, static_cast<DWORD>(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER));
    EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);

    // The recording device takes what the mode asks for.
    IDirect3DDevice9* device = nullptr;
    // Gets the very flags and parameters checked above, so they are also tried together as one
    // set.
    ASSERT_EQ(d3d::direct3d()->CreateDevice(mode.adapter, d3d::device_type_of(mode.kind), nullptr, flags, &p, &device),
              D3D_OK);
    IDirect3DSurface9* depth = nullptr;
    EXPECT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    // GetDepthStencilSurface hands out a reference. It goes back before the device's own, so that
    // the device's count can end at 0.
    depth->Release();
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(d3d::device_type_of(4), D3DDEVTYPE_REF);
    EXPECT_EQ(d3d::device_type_of(2), D3DDEVTYPE_HAL);
}

// Compares the whole log of one init, line by line and in order. The configuration is cut down to
// one mode and two formats to keep the expected text short.
TEST_F(DeviceModes, LogOfAOneModeEnumeration)
{
    t::Config config = t::default_config();
    t::AdapterConfig& a = config.adapters[0];
    a.desktop = {640, 480, 60, D3DFMT_X8R8G8B8};
    a.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}};
    a.hal.caps.DevCaps = 0;
    // Set on the HAL alone, so the same caps line has to come out as "+cube_map" for the HAL kinds
    // and "-cube_map" for REF.
    a.hal.caps.TextureCaps |= D3DPTEXTURECAPS_CUBEMAP;
    a.hal.formats = {D3DFMT_X8R8G8B8, D3DFMT_D24S8};
    a.ref.formats = a.hal.formats;
    t::configure(config);
    // Must be built before init, since text() returns what the file gained after this point.
    ox_test::D3dLogTail tail;
    d3d::init();

    // Shared by the three device blocks below, which works because REF was given the same two
    // formats as the HAL.
    const std::vector<std::string> back_buffer = {
        "enumerating back buffers...\n",
        "\nfound valid backbuffer format D3DFMT_X8R8G8B8\n",
        "--- examining backbuffer capabilities...\n",
        "enumerating depth buffers...\n",
        "found valid depth buffer format D3DFMT_D24S8\n",
        "enumerating multisampling types...\n",
        "found valid multisampling type 0\n",
    };
    // These texts bring their own line break and the entry adds another. "found 1 adapters\n" thus
    // appears as "[] found 1 adapters", followed by a line of three blanks.
    std::vector<std::string> lines = {
        "--- begin d3d::init() ---\n",
        "calling Direct3DCreate9()...\n",
        "calling d3d_p->GetAdapterCount()...\n",
        "found 1 adapters\n",
        "geting adapters capabilities...\n",
        "\n- examining adapter 0...\n",
        "calling d3d_p->GetAdapterIdentifier()...\n",
        "Adapter Description = Null Direct3D adapter\n",
        "Adapter DeviceId = 0\n",
        "Driver = null\n",
        "Driver Version = 0x000000001\n",
        "calling d3d_p->GetAdapterModeCount()...\n",
        "found 1 adapter modes...\n",
        "mode 0: 640x480xD3DFMT_X8R8G8B8@60\n",
    };
    // GetAdapterModeCount counts the modes of one format, so the line comes once per format tried:
    // one format has the single mode, five have none.
    for (int i = 0; i < 5; ++i)
        lines.push_back("found 0 adapter modes...\n");
    // The devices are examined in the reverse of the order of preference: REF comes first here and
    // last in kinds().
    for (const char* device : {"REF", "HAL_SOFTWARE_VP", "HAL_HARDWARE_VP"}) {
        lines.push_back(std::string("\n-- examining ") + device + " device...\n");
        lines.push_back("calling d3d_p->GetDeviceCaps()...\n");
        lines.push_back("Texture caps:\n");
        lines.push_back(std::string(device) == "REF" ? " -cube_map\n" : " +cube_map\n");
        lines.push_back(" -volume_map\n");
        lines.insert(lines.end(), back_buffer.begin(), back_buffer.end());
    }
    lines.push_back("\n--- end d3d::init() ---\n\n");
    EXPECT_EQ(tail.text(), ox_test::d3d_log_lines(lines));
    // The hardware kind was examined and logged in full, yet it is not kept, because DevCaps is 0.
    EXPECT_EQ(kinds(), (std::vector<d3d::DeviceKind>{d3d::HAL_SOFTWARE_VP, d3d::REF}));
}
