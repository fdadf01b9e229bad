/*
 * Drives the recording Direct3D 9 device, which needs no display, through the ordinary interface
 * and checks what comes back: result codes, reference counts, locked bytes and the log of calls.
 * The fixture makes a Direct3D object and a device for a test and afterwards requires every count
 * to be back at zero, so a test must release the textures, surfaces and buffers it makes. The log,
 * the census of live objects, and the scripted or injected failures are read and set through the
 * testing namespace rather than the device, and are reset around tests so that one does not leak
 * into the next. The tests without the fixture cover creation, backend choice, default render
 * states and error names.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d/backend.h"
#include "platform/files/paths_testing.h"
#include "platform/d3d/null/null_testing.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9defaults.h"
#include "platform/d3d9/dxerr.h"
#include "platform/files/paths.h"

namespace t = platform::d3d::testing;
using t::Kind;

namespace {

// Fields not set here stay zero through the braces, the window handle among them. The 64 by 32
// default is what later tests expect as the viewport and scissor size once the back buffer is the
// target.
D3DPRESENT_PARAMETERS windowed_parameters(UINT width = 64, UINT height = 32)
{
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    return p;
}

// Owns one reference on the Direct3D object and one on the device. A test borrows both and must
// leave their counts as it found them.
class NullDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before creation, because a configuration left behind could make
        // Direct3DCreate9 return null.
        t::reset();
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        D3DPRESENT_PARAMETERS p = windowed_parameters();
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device_),
                  D3D_OK);
        // Whatever creation logged is dropped, so a test may compare the whole log with just its
        // own calls.
        t::clear_calls();
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp stopped at a failed assertion, and device_ is then still
        // null.
        if (device_) {
            EXPECT_EQ(device_->Release(), 0u);
        }
        // The device goes first, so that any reference it has on this object is given back before
        // the count is expected to reach zero.
        EXPECT_EQ(d3d_->Release(), 0u);
        // The census is taken after both releases. The back buffer counts as a live surface while
        // the device exists, so the surface count can reach zero only now.
        EXPECT_EQ(t::live(Kind::device), 0);
        EXPECT_EQ(t::live(Kind::texture), 0);
        EXPECT_EQ(t::live(Kind::surface), 0);
        EXPECT_EQ(t::live(Kind::vertex_buffer), 0);
        t::reset();
    }

    // Hands the caller the one reference it must release. The check is non-fatal because the
    // function returns a value, so a refused creation shows up as a failure here and the pointer
    // is returned as it stands. Zero levels asks for the full chain.
    IDirect3DTexture9* texture(UINT w, UINT h, UINT levels, DWORD usage, D3DPOOL pool,
                               D3DFORMAT format = D3DFMT_A8R8G8B8)
    {
        IDirect3DTexture9* tex = nullptr;
        EXPECT_EQ(device_->CreateTexture(w, h, levels, usage, format, pool, &tex, nullptr), D3D_OK);
        return tex;
    }

    // Reads one 32-bit pixel, so the surface must be lockable and have four bytes a pixel. Rows
    // are stepped by Pitch, not by the width: (15, 3) is found at 3 * Pitch + 60.
    DWORD pixel(IDirect3DSurface9* surface, int x, int y)
    {
        D3DLOCKED_RECT r{};
        EXPECT_EQ(surface->LockRect(&r, nullptr, D3DLOCK_READONLY), D3D_OK);
        DWORD v;
        std::memcpy(&v, static_cast<BYTE*>(r.pBits) + y * r.Pitch + x * 4, 4);
        surface->UnlockRect();
        return v;
    }

    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
};

} // namespace

TEST(Direct3DCreate9, OnlyTheDirect3D9SdkVersion)
{
    t::reset();
    // Any version but 32 is refused, and the refusal must not leave a counted object behind.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    EXPECT_EQ(t::live(Kind::direct3d), 0);
    IDirect3D9* d3d = Direct3DCreate9(32);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(t::live(Kind::direct3d), 1);
    D3DADAPTER_IDENTIFIER9 id{};
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    EXPECT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_STREQ(id.Description, "Null Direct3D adapter");
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_R5G6B5), 3u);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->Release(), 0u);

    // With the adapter configured as unavailable, even the right SDK version gives null. The reset
    // at the end puts the configuration back, without which later tests could not create anything.
    t::Config unavailable = t::default_config();
    unavailable.available = false;
    t::configure(unavailable);
    EXPECT_EQ(Direct3DCreate9(32), nullptr);
    t::reset();
}

// The second argument tells that there is no display: with no override it picks null when true and
// gl when false. A recognised override wins over it both ways.
TEST(Chooser, OverrideThenDisplay)
{
    using platform::d3d::BackendKind;
    using platform::d3d::choose_backend;
    EXPECT_EQ(choose_backend(nullptr, true), BackendKind::null);
    EXPECT_EQ(choose_backend(nullptr, false), BackendKind::gl);
    EXPECT_EQ(choose_backend("null", false), BackendKind::null);
    EXPECT_EQ(choose_backend("gl", true), BackendKind::gl);
    EXPECT_EQ(choose_backend("vulkan", true), BackendKind::null); // not a backend: no override

    const char* before = std::getenv("BRACKENFOLD_D3D");
    // The value is copied because the pointer from getenv may not survive the setenv and unsetenv
    // calls below.
    const std::string saved = before ? before : "";
    platform::testing::set_headless(true);
    unsetenv("BRACKENFOLD_D3D");
    EXPECT_EQ(platform::d3d::chosen_backend(), BackendKind::null);
    EXPECT_STREQ(platform::d3d::backend().name(), "null");
    // The variable changes after backend() has already answered once, so this also checks that the
    // choice is made anew and not kept from the first call.
    setenv("BRACKENFOLD_D3D", "gl", 1);
    EXPECT_EQ(platform::d3d::chosen_backend(), BackendKind::gl);
    EXPECT_STREQ(platform::d3d::backend().name(), "gl");
    // The environment belongs to the whole process, so the variable goes back to its old value, or
    // to being unset if it was unset.
    if (before)
        setenv("BRACKENFOLD_D3D", saved.c_str(), 1);
    else
        unsetenv("BRACKENFOLD_D3D");
    platform::testing::set_headless(std::nullopt);
}

TEST(RenderStateDefaults, DocumentedValues)
{
    using platform::d3d::default_render_state;
    EXPECT_EQ(default_render_state(D3DRS_SRCBLEND), 2u);
    EXPECT_EQ(default_render_state(D3DRS_DESTBLEND), 1u);
    EXPECT_EQ(default_render_state(D3DRS_CULLMODE), 3u);
    EXPECT_EQ(default_render_state(D3DRS_ALPHAFUNC), 8u);
    EXPECT_EQ(default_render_state(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(default_render_state(D3DRS_BLENDOPALPHA), 1u);
    // Float states are kept as their bit pattern in a DWORD: 64 is 2 to the 6th, so the exponent
    // field is 127 + 6 = 133, which gives 0x42800000.
    EXPECT_EQ(default_render_state(D3DRS_POINTSIZE_MAX), 0x42800000u); // 64.0f
    EXPECT_EQ(default_render_state(10), 0u);                           // not a state
    // Starting from 0 and demanding a strictly larger state at each step proves the table sorted
    // and free of duplicates. After the loop, previous holds the last state, which is compared
    // below.
    DWORD previous = 0;
    for (const auto& d : platform::d3d::render_state_defaults) {
        EXPECT_GT(static_cast<DWORD>(d.state), previous);
        previous = d.state;
    }
    EXPECT_EQ(platform::d3d::render_state_defaults[0].state, D3DRS_ZENABLE);
    EXPECT_EQ(previous, static_cast<DWORD>(D3DRS_BLENDOPALPHA));
}

TEST(DXGetErrorString, NamesAndHex)
{
    EXPECT_STREQ(DXGetErrorString(static_cast<HRESULT>(0x8876086C)), "D3DERR_INVALIDCALL");
    EXPECT_STREQ(DXGetErrorString(D3DERR_DEVICELOST), "D3DERR_DEVICELOST");
    EXPECT_STREQ(DXGetErrorString(D3D_OK), "D3D_OK");
    // A code without a name comes back as eight upper-case hex digits. The second case has its top
    // bit set, so it is negative as an HRESULT and must still print as its unsigned bits.
    EXPECT_STREQ(DXGetErrorString(0x12345678), "0x12345678");
    EXPECT_STREQ(DXGetErrorString(static_cast<HRESULT>(0x8876ABCDu)), "0x8876ABCD");
}

TEST_F(NullDevice, CountsAndCensus)
{
    EXPECT_EQ(t::live(Kind::direct3d), 1);
    EXPECT_EQ(t::live(Kind::device), 1);
    EXPECT_EQ(t::live(Kind::surface, D3DPOOL_DEFAULT), 1); // the back buffer

    IDirect3DTexture9* managed = texture(16, 16, 1, 0, D3DPOOL_MANAGED);
    IDirect3DTexture9* video = texture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(400, D3DUSAGE_DYNAMIC, 0, D3DPOOL_SYSTEMMEM, &vb, nullptr), D3D_OK);
    EXPECT_EQ(t::live(Kind::texture, D3DPOOL_MANAGED), 1);
    EXPECT_EQ(t::live(Kind::texture, D3DPOOL_DEFAULT), 1);
    EXPECT_EQ(t::live(Kind::texture), 2);
    EXPECT_EQ(t::live(Kind::vertex_buffer, D3DPOOL_SYSTEMMEM), 1);

    // A level surface shares its texture's count; a binding holds a reference.
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(video->GetSurfaceLevel(0, &level), D3D_OK);
    // The level is not counted as a surface of its own: the one live surface is still the back
    // buffer.
    EXPECT_EQ(t::live(Kind::surface), 1);
    EXPECT_EQ(device_->SetTexture(0, managed), D3D_OK);
    // Creation and the binding to stage 0 make two references, so this release leaves one. The
    // texture lives on until the stage is set to null.
    EXPECT_EQ(managed->Release(), 1u);
    // The level took a second reference on the shared count, so releasing the texture leaves 1,
    // and releasing the level is what destroys it.
    EXPECT_EQ(video->Release(), 1u);
    EXPECT_EQ(t::live(Kind::texture), 2);
    EXPECT_EQ(level->Release(), 0u);
    EXPECT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    EXPECT_EQ(t::live(Kind::texture), 0);

    // Counting is atomic.
    std::vector<std::thread> threads;
    // Each thread adds its 1000 references before it drops them, and the test keeps its own, so
    // the count cannot touch zero in between. A lost update would make the final Release return
    // something other than 0.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([vb] {
            for (int n = 0; n < 1000; ++n)
                vb->AddRef();
            for (int n = 0; n < 1000; ++n)
                vb->Release();
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_EQ(t::live(Kind::vertex_buffer), 0);
}

TEST_F(NullDevice, FullChainOfLevelsWithPaddedPitch)
{
    // Halving 256 down to 1 takes eight steps, hence nine levels. The height reaches 1 at level 6
    // and stays there while the width goes on shrinking.
    IDirect3DTexture9* tex = texture(256, 64, 0, 0, D3DPOOL_MANAGED);
    ASSERT_EQ(tex->GetLevelCount(), 9u);
    const UINT sizes[9][2] = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (UINT i = 0; i < 9; ++i) {
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(tex->GetLevelDesc(i, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, sizes[i][0]) << i;
        EXPECT_EQ(desc.Height, sizes[i][1]) << i;
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    }
    D3DSURFACE_DESC none{};
    EXPECT_EQ(tex->GetLevelDesc(9, &none), D3DERR_INVALIDCALL);
    D3DLOCKED_RECT r{};
    ASSERT_EQ(tex->LockRect(0, &r, nullptr, 0), D3D_OK);
    // The pitch is larger than the row: 256 * 4 = 1024 bytes plus 64. The 1 by 1 level has 4 bytes
    // a row and still gets 64 + 64, so code that steps by width instead of Pitch reads the wrong
    // bytes.
    EXPECT_EQ(r.Pitch, 1024 + 64);
    tex->UnlockRect(0);
    ASSERT_EQ(tex->LockRect(8, &r, nullptr, 0), D3D_OK);
    EXPECT_EQ(r.Pitch, 64 + 64);
    tex->UnlockRect(8);
    tex->Release();

    IDirect3DTexture9* bad = nullptr;
    // The full chain of 256 by 64 has nine levels, so ten are refused, as is a width of 4096. A
    // refused creation leaves the pointer null.
    EXPECT_EQ(device_->CreateTexture(256, 64, 10, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &bad, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateTexture(4096, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &bad, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(bad, nullptr);
}

TEST_F(NullDevice, LockFailuresAsInDirect3D9)
{
    IDirect3DTexture9* video = texture(8, 8, 1, 0, D3DPOOL_DEFAULT);
    IDirect3DTexture9* target = texture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    IDirect3DTexture9* dynamic = texture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT);
    IDirect3DTexture9* managed = texture(8, 8, 1, 0, D3DPOOL_MANAGED);
    D3DLOCKED_RECT r{};
    // A default-pool texture can be locked only when it is dynamic: the plain one and the render
    // target are refused, while the dynamic one below locks.
    EXPECT_EQ(video->LockRect(0, &r, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(target->LockRect(0, &r, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(managed->UnlockRect(0), D3DERR_INVALIDCALL); // never locked
    // The right edge 9 lies past the width of 8. Edges are exclusive, so the next rectangle,
    // ending at 8, just fits.
    const RECT past{4, 4, 9, 8};
    EXPECT_EQ(managed->LockRect(0, &r, &past, 0), D3DERR_INVALIDCALL);
    const RECT inner{4, 2, 8, 8};
    ASSERT_EQ(managed->LockRect(0, &r, &inner, 0), D3D_OK);
    // A level takes one lock at a time, even where the open one covers only part of it.
    EXPECT_EQ(managed->LockRect(0, &r, nullptr, 0), D3DERR_INVALIDCALL); // second lock
    EXPECT_EQ(managed->UnlockRect(0), D3D_OK);
    ASSERT_EQ(dynamic->LockRect(0, &r, nullptr, D3DLOCK_DISCARD), D3D_OK);
    EXPECT_EQ(static_cast<BYTE*>(r.pBits)[0], 0xCD);
    EXPECT_EQ(dynamic->UnlockRect(0), D3D_OK);
    for (auto* tex : {video, target, dynamic, managed})
        tex->Release();

    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(100, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    void* data = nullptr;
    // 50 + 51 = 101 runs one byte past the buffer. The refused lock leaves nothing locked, so the
    // Unlock after it fails too, while 50 + 50 ends exactly at 100 and is accepted.
    EXPECT_EQ(vb->Lock(50, 51, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(50, 50, &data, 0), D3D_OK);
    // The second lock is refused without disturbing the first, which the next Unlock still closes
    // successfully.
    EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    vb->Release();
}

TEST_F(NullDevice, DiscardAgainstNoOverwrite)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vb, nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 16, &data, D3DLOCK_DISCARD), D3D_OK);
    std::memset(data, 0x11, 16);
    vb->Unlock();
    ASSERT_EQ(vb->Lock(16, 16, &data, D3DLOCK_NOOVERWRITE), D3D_OK);
    std::memset(data, 0x22, 16);
    vb->Unlock();
    // NOOVERWRITE kept what was written before it; DISCARD hands out fresh 0xCD bytes.
    ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_NOOVERWRITE | D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<BYTE*>(data)[0], 0x11);
    EXPECT_EQ(static_cast<BYTE*>(data)[16], 0x22);
    // Byte 40 was written by neither lock, so it still shows the fill from the first discard.
    // Offset and size 0 lock the whole buffer.
    EXPECT_EQ(static_cast<BYTE*>(data)[40], 0xCD);
    vb->Unlock();
    ASSERT_EQ(vb->Lock(0, 16, &data, D3DLOCK_DISCARD), D3D_OK);
    EXPECT_EQ(static_cast<BYTE*>(data)[0], 0xCD);
    // Byte 20 held 0x22 and lies outside the 16 bytes locked here: a discard renews the whole
    // buffer, not just the range asked for.
    EXPECT_EQ(static_cast<BYTE*>(data)[20], 0xCD);
    vb->Unlock();
    vb->Release();
}

TEST_F(NullDevice, CallLogTextsAndVertexCopies)
{
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    const RECT scissor{1, 2, 30, 40};
    device_->SetScissorRect(&scissor);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // Enumerators are logged as their numbers, colours as unsigned decimals (0xFF000000 is
    // 4278190080), rectangles by value and a null pointer as null.
    const std::vector<std::string> expected = {"SetRenderState(27, 1)", "SetSamplerState(1, 5, 2)",
                                               "SetScissorRect({1, 2, 30, 40})", "Clear(0, null, 1, 4278190080, 1, 0)"};
    EXPECT_EQ(t::call_texts(), expected);

    const float up[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    // The 16 floats fill all 64 bytes, and each equals its own index, so a value found in a logged
    // copy tells where it was read from.
    for (int i = 0; i < 16; ++i)
        static_cast<float*>(data)[i] = static_cast<float>(i);
    vb->Unlock();
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, up, 8), D3DERR_INVALIDCALL); // outside a scene
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->SetStreamSource(0, vb, 8, 8), D3D_OK);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_LINESTRIP, 1, 2), D3D_OK);                // vertices 1 to 3, after 8 bytes
    // Three triangles need nine vertices of 8 bytes: with the stream offset of 8 that ends at byte
    // 80, past the 64 of the buffer.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 3), D3DERR_INVALIDCALL); // past the end
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, up, 8), D3D_OK);
    EXPECT_EQ(device_->EndScene(), D3D_OK);

    std::vector<t::Call> draws;
    for (const t::Call& c : t::calls())
        if (c.method == "DrawPrimitive" || c.method == "DrawPrimitiveUP")
            draws.push_back(c);
    // Refused draws are logged as well, so the one outside the scene is entry 0 and the one past
    // the end is entry 2. The two that succeeded are entries 1 and 3.
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[1].text, "DrawPrimitive(3, 1, 2)");
    // A strip of two lines uses three vertices of 8 bytes, and the log keeps just those 24 bytes
    // rather than the whole buffer.
    ASSERT_EQ(draws[1].vertices.size(), 24u);
    float first;
    std::memcpy(&first, draws[1].vertices.data(), 4);
    EXPECT_EQ(first, 4.0f); // float 4 starts at byte 8 + 1 * 8
    EXPECT_EQ(draws[3].stride, 8u);
    ASSERT_EQ(draws[3].vertices.size(), sizeof up);
    EXPECT_EQ(std::memcmp(draws[3].vertices.data(), up, sizeof up), 0);

    // A user-pointer draw leaves stream 0 unbound.
    IDirect3DVertexBuffer9* bound = vb;
    // The variables start out non-null and non-zero, so the checks below show that the call wrote
    // them. The last Release returning 0 confirms that the stream gave up its reference too.
    UINT offset = 1, stride = 1;
    EXPECT_EQ(device_->GetStreamSource(0, &bound, &offset, &stride), D3D_OK);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(stride, 0u);
    EXPECT_EQ(vb->Release(), 0u);
}

// A texture set is logged with a hash of what it holds, so that two runs compare whatever order their objects
// were made in: equal contents give equal hashes, and a change through a lock gives a new one.
// The recording device logs a rectangle as the strip it stands for, bytes and all, and refuses it where it
// refuses the strip.
TEST_F(NullDevice, ARectangleIsLoggedAsItsStrip)
{
    // The first u, 0.25, is larger than the second, 0, so the picture is mirrored and a mix-up of
    // left and right would show in the bytes.
    const D3DTLRECT r{1.5f, 2.5f, 11.5f, 7.5f, 0.25f, 0.0f, 0.0f, 0.75f, 0x80FF2010};
    EXPECT_EQ(device_->DrawRectangleUP(&r), D3DERR_INVALIDCALL); // outside a scene
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->DrawRectangleUP(nullptr), D3DERR_INVALIDCALL);
    // The refused calls are cleared away so that the log starts with the rectangle. The three
    // entries expected below are the rectangle, the strip and EndScene.
    t::clear_calls();
    ASSERT_EQ(device_->DrawRectangleUP(&r), D3D_OK);
    // The 40-byte vertex the rectangle is expected to turn into: top left, top right, bottom left,
    // bottom right, with z 0, rhw 1, no specular, and the second texture coordinates repeating the
    // first.
    const struct {
        float x, y, z, rhw;
        DWORD diffuse, specular;
        float u, v, u2, v2;
    } strip[4] = {{1.5f, 2.5f, 0, 1, r.diffuse, 0, 0.25f, 0.0f, 0.25f, 0.0f},
                  {11.5f, 2.5f, 0, 1, r.diffuse, 0, 0.0f, 0.0f, 0.0f, 0.0f},
                  {1.5f, 7.5f, 0, 1, r.diffuse, 0, 0.25f, 0.75f, 0.25f, 0.75f},
                  {11.5f, 7.5f, 0, 1, r.diffuse, 0, 0.0f, 0.75f, 0.0f, 0.75f}};
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof strip[0]), D3D_OK);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    const std::vector<t::Call> calls = t::calls();
    ASSERT_EQ(calls.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(calls[i].text, "DrawPrimitiveUP(5, 2, ptr, 40)");
        EXPECT_EQ(calls[i].stride, 40u);
        ASSERT_EQ(calls[i].vertices.size(), sizeof strip);
        EXPECT_EQ(std::memcmp(calls[i].vertices.data(), strip, sizeof strip), 0) << i;
    }
}

TEST_F(NullDevice, SetTextureLogsTheHashOfTheContent)
{
    IDirect3DTexture9* a = texture(4, 4, 1, 0, D3DPOOL_MANAGED);
    IDirect3DTexture9* b = texture(4, 4, 1, 0, D3DPOOL_MANAGED);
    // Writes the texels alone and leaves any padding between rows untouched. The lambda returns
    // nothing, which the fatal assertion inside it requires.
    auto fill = [](IDirect3DTexture9* tex, DWORD colour) {
        D3DLOCKED_RECT r{};
        ASSERT_EQ(tex->LockRect(0, &r, nullptr, 0), D3D_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                std::memcpy(static_cast<BYTE*>(r.pBits) + y * r.Pitch + x * 4, &colour, 4);
        tex->UnlockRect(0);
    };
    // The log is cleared first, so its last entry is the SetTexture made here. The texture stays
    // bound afterwards, until the next call replaces it.
    auto logged = [this](IDirect3DTexture9* tex) {
        t::clear_calls();
        device_->SetTexture(0, tex);
        const std::vector<t::Call> calls = t::calls();
        return calls.empty() ? 0 : calls.back().texture_hash;
    };
    fill(a, 0xFF102030u);
    fill(b, 0xFF102030u);
    const std::uint64_t first = logged(a);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(logged(b), first);
    fill(b, 0xFF405060u);
    EXPECT_NE(logged(b), first);
    EXPECT_EQ(logged(a), first);
    // Besides checking that no texture hashes to 0, this unbinds a. The releases below can then
    // return 0, since b was already replaced on the stage by a.
    EXPECT_EQ(logged(nullptr), 0u);
    EXPECT_EQ(a->Release(), 0u);
    EXPECT_EQ(b->Release(), 0u);
}

TEST_F(NullDevice, InjectedFailure)
{
    // The number counts calls from here on: the second fails, and the third succeeds again because
    // the failure is used up. A 1, as further down, fails the very next call.
    t::fail_call("SetRenderState", 2, E_FAIL);
    EXPECT_EQ(device_->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    EXPECT_EQ(device_->SetRenderState(D3DRS_LIGHTING, TRUE), E_FAIL);
    EXPECT_EQ(device_->SetRenderState(D3DRS_ZENABLE, FALSE), D3D_OK);
    DWORD v = 0;
    device_->GetRenderState(D3DRS_LIGHTING, &v);
    EXPECT_EQ(v, 0u); // the failed call changed nothing
    IDirect3DTexture9* tex = nullptr;
    t::fail_call("CreateTexture", 1, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(t::live(Kind::texture), 0);
}

TEST_F(NullDevice, LossScriptAndRefusedReset)
{
    IDirect3DTexture9* video = texture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    IDirect3DTexture9* managed = texture(8, 8, 1, 0, D3DPOOL_MANAGED);
    // Scripted results are used up one per call. Once a loss has been returned the device stays
    // lost, so Present still fails at its third call, although the script has run out.
    t::script_present({D3D_OK, D3DERR_DEVICELOST});
    t::script_cooperative_level({D3DERR_DEVICELOST});
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
    // While lost, everything else goes on succeeding.
    EXPECT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // With its one scripted answer spent, the level moves from lost to ready for a reset, and
    // stays there until a Reset succeeds.
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    D3DPRESENT_PARAMETERS p = windowed_parameters(32, 16);
    // The refused Reset changes nothing about the loss. Only the default-pool texture stands in
    // the way: once it is released, the same parameters are accepted while the managed one is
    // still alive.
    EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL); // a default-pool texture lives
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    video->Release();
    EXPECT_EQ(device_->Reset(&p), D3D_OK); // managed resources may stay
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    DWORD cull = 0;
    device_->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW)); // Reset restores the defaults
    D3DVIEWPORT9 vp{};
    device_->GetViewport(&vp);
    // The viewport follows the new 32 by 16 back buffer instead of keeping the 64 of the old one.
    EXPECT_EQ(vp.Width, 32u);
    managed->Release();
}

TEST_F(NullDevice, ClearFollowsViewportAndScissor)
{
    IDirect3DSurface9* target = nullptr;
    // The TRUE asks for a lockable target, which pixel() needs to read it directly.
    ASSERT_EQ(device_->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, target), D3D_OK);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    // The viewport covers columns and rows 2 to 5, so (2, 2) and (5, 5) lie just inside, and (1,
    // 1) and (6, 6) just outside.
    const D3DVIEWPORT9 vp{2, 2, 4, 4, 0.0f, 1.0f};
    ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
    const RECT scissor{0, 0, 3, 8};
    device_->SetScissorRect(&scissor);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    EXPECT_EQ(pixel(target, 2, 2), 0xFF0000FFu); // no scissor test yet: the whole viewport
    EXPECT_EQ(pixel(target, 5, 5), 0xFF0000FFu);
    EXPECT_EQ(pixel(target, 1, 1), 0u);
    EXPECT_EQ(pixel(target, 6, 6), 0u);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device_->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    const D3DRECT rects[] = {{0, 0, 8, 3}, {0, 5, 8, 8}};
    device_->Clear(2, rects, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Viewport, scissor and rectangles are intersected. The scissor ends at column 3,
            // leaving column 2 of the viewport; the rectangles cover rows 0 to 2 and 5 to 7,
            // leaving rows 2 and 5. Just (2, 2) and (2, 5) turn green.
            const bool inside = x >= 2 && x < 3 && ((y >= 2 && y < 3) || (y >= 5 && y < 6));
            EXPECT_EQ(pixel(target, x, y), inside ? 0xFF00FF00u : 0u) << x << "," << y;
        }
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL); // no depth buffer

    // A new render target resets the viewport and the scissor rectangle to the whole of it.
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
    D3DVIEWPORT9 now{};
    RECT now_scissor{};
    device_->GetViewport(&now);
    device_->GetScissorRect(&now_scissor);
    EXPECT_EQ(now.X, 0u);
    EXPECT_EQ(now.Width, 64u);
    EXPECT_EQ(now.Height, 32u);
    EXPECT_EQ(now_scissor.right, 64);
    EXPECT_EQ(now_scissor.bottom, 32);
    // 60 + 8 = 68 reaches past the 64 columns of the back buffer, and the viewport is refused
    // rather than trimmed.
    const D3DVIEWPORT9 outside{60, 0, 8, 8, 0.0f, 1.0f};
    EXPECT_EQ(device_->SetViewport(&outside), D3DERR_INVALIDCALL);
    back->Release();
    target->Release();
}

TEST_F(NullDevice, RenderTargetDataRoundTrip)
{
    IDirect3DTexture9* rt = texture(16, 4, 1, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(rt->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, level), D3D_OK);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80402010, 1.0f, 0);
    // Right and bottom are exclusive, so this marks the single pixel (15, 3), whose position is
    // followed through the copies below.
    const D3DRECT corner{15, 3, 16, 4};
    device_->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);

    IDirect3DSurface9* copy = nullptr;
    // The render-target texture was not created lockable, so its pixels are read through this
    // system-memory copy, which must match it in size and format.
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(16, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    ASSERT_EQ(device_->GetRenderTargetData(level, copy), D3D_OK);
    EXPECT_EQ(pixel(copy, 0, 0), 0x80402010u);
    EXPECT_EQ(pixel(copy, 14, 3), 0x80402010u);
    EXPECT_EQ(pixel(copy, 15, 3), 0xFFFFFFFFu);

    // Back again through UpdateSurface (system memory to default pool only), then stretched, nearest.
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(16, 4, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &plain, nullptr), D3D_OK);
    EXPECT_EQ(device_->UpdateSurface(copy, nullptr, plain, nullptr), D3D_OK);
    EXPECT_EQ(device_->UpdateSurface(plain, nullptr, copy, nullptr), D3DERR_INVALIDCALL);
    // The 8 by 2 part is doubled to 16 by 4, so destination column x reads source column 8 + x /
    // 2: 14 and 15 both read 15, while 13 reads 14. The colours come out unmixed although a linear
    // filter is asked for.
    const RECT source{8, 2, 16, 4};
    EXPECT_EQ(device_->StretchRect(plain, &source, level, nullptr, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(device_->GetRenderTargetData(level, copy), D3D_OK);
    EXPECT_EQ(pixel(copy, 0, 0), 0x80402010u);
    EXPECT_EQ(pixel(copy, 15, 3), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(copy, 14, 3), 0xFFFFFFFFu); // source column 15 covers the last two destination columns
    EXPECT_EQ(pixel(copy, 13, 3), 0x80402010u);

    IDirect3DSurface9* back = nullptr;
    device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    // Binding the back buffer makes the device let go of the level, so the releases below drop the
    // last references to it and its texture.
    device_->SetRenderTarget(0, back);
    back->Release();
    plain->Release();
    copy->Release();
    level->Release();
    rt->Release();
}
