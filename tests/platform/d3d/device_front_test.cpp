// The checks of the device front end, through the recording backend: every call the device interface refuses,
// with the answer it gets; each is logged as it arrived, and leaves nothing alive behind. The GL backend sits
// behind the same front end.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/d3d/null/null_testing.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/dxerr.h"

namespace t = platform::d3d::testing;

namespace {

// A surface of no backend: what a caller may hand over from another device or from its own code.
class ForeignSurface final : public IDirect3DSurface9 {
public:
    // The out pointer is nulled before the refusal, as COM asks, so a caller that probes this
    // surface for another interface is not left with a stale pointer.
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constant because the surface is a member of Bench and not a heap object: no
    // Release may destroy it, and a reference taken on it needs no giving back.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC*) override { return D3DERR_INVALIDCALL; }
    HRESULT LockRect(D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT UnlockRect() override { return D3DERR_INVALIDCALL; }
};

// A fresh 64 x 32 windowed device and the objects a call needs, all released at the end.
class Bench {
public:
    // The counters and the log are reset before anything is made, so the live counts checked at
    // the end belong to this bench alone. The zeroed parameters matter to the table: no automatic
    // depth buffer is asked for, which the depth rows rely on, and a back buffer count of 0 means
    // one in Direct3D 9, so index 1 is already past the end.
    explicit Bench(DWORD behavior = D3DCREATE_HARDWARE_VERTEXPROCESSING)
    {
        t::reset();
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        EXPECT_NE(d3d_, nullptr);
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = 64;
        p.BackBufferHeight = 32;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = TRUE;
        if (d3d_) {
            EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, behavior, &p, &device), D3D_OK);
        }
    }
    // Teardown is itself a check: resources go first, then the device, then the object that made
    // it, and the last two must reach a count of 0. A reference leaked by a refused call shows up
    // here, in the bench of the row that caused it.
    ~Bench()
    {
        // The device may still hold a reference of its own, as to a buffer set as a stream; these
        // calls give back just the bench's.
        for (IUnknown* o : held_)
            o->Release();
        // These stay null when a creation is refused. Should a call hand something out after all,
        // it is released here, so that one wrong answer does not also show as a leak.
        for (IUnknown* o : std::initializer_list<IUnknown*>{made_texture, made_surface, made_buffer})
            if (o)
                o->Release();
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d_) {
            EXPECT_EQ(d3d_->Release(), 0u);
        }
        // Counted after both releases, because the device's own surfaces live until it goes. The
        // kind's number is printed with a failure, to tell which count was off.
        for (t::Kind kind : {t::Kind::device, t::Kind::texture, t::Kind::surface, t::Kind::vertex_buffer})
            EXPECT_EQ(t::live(kind), 0) << static_cast<int>(kind);
        t::reset();
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // The helpers report a failed creation with EXPECT, since the ASSERT forms return without a
    // value and cannot stand in a function that gives a result. On failure the pointer returned is
    // null.
    IDirect3DTexture9* texture(UINT w, UINT h, UINT levels, DWORD usage, D3DPOOL pool)
    {
        IDirect3DTexture9* made = nullptr;
        EXPECT_EQ(device->CreateTexture(w, h, levels, usage, D3DFMT_A8R8G8B8, pool, &made, nullptr), D3D_OK);
        return hold(made);
    }
    // The default format is the one the other helpers use, so two surfaces match unless a row
    // names another format on purpose.
    IDirect3DSurface9* plain(UINT w, UINT h, D3DPOOL pool, D3DFORMAT format = D3DFMT_A8R8G8B8)
    {
        IDirect3DSurface9* made = nullptr;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(w, h, format, pool, &made, nullptr), D3D_OK);
        return hold(made);
    }
    // The target is made without multisampling and not lockable (the FALSE), which is all that the
    // copies and target calls in the table need.
    IDirect3DSurface9* target(UINT w, UINT h)
    {
        IDirect3DSurface9* made = nullptr;
        EXPECT_EQ(device->CreateRenderTarget(w, h, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &made, nullptr),
                  D3D_OK);
        return hold(made);
    }
    // The surface is handed back still locked, and nothing unlocks it later: it is released in
    // that state by the bench. Being static, it can wrap the result of plain() inside an argument
    // list.
    static IDirect3DSurface9* locked(IDirect3DSurface9* surface)
    {
        D3DLOCKED_RECT r{};
        EXPECT_EQ(surface->LockRect(&r, nullptr, 0), D3D_OK);
        return surface;
    }
    // Usage and vertex format are both 0, so the length alone describes the buffer; what a vertex
    // is comes from the stride given to SetStreamSource.
    IDirect3DVertexBuffer9* buffer(UINT length)
    {
        IDirect3DVertexBuffer9* made = nullptr;
        EXPECT_EQ(device->CreateVertexBuffer(length, 0, 0, D3DPOOL_MANAGED, &made, nullptr), D3D_OK);
        return hold(made);
    }

    IDirect3DDevice9* device = nullptr;
    ForeignSurface foreign;
    // Where the creation calls put what they make, released at the end should one be made.
    IDirect3DTexture9* made_texture = nullptr;
    IDirect3DSurface9* made_surface = nullptr;
    IDirect3DVertexBuffer9* made_buffer = nullptr;
    D3DDISPLAYMODE mode{};

private:
    // Takes over the one reference the creation gave, so a row never releases what it makes
    // through the helpers. A null is passed on but not stored, which lets the destructor release
    // without a test.
    template <class T>
    T* hold(T* object)
    {
        if (object)
            held_.push_back(object);
        return object;
    }

    IDirect3D9* d3d_ = nullptr;
    std::vector<IUnknown*> held_;
};

// One row of the table. The call is a plain function pointer, so its lambda captures nothing and
// reaches the device and its objects through the Bench it is given.
struct Refusal {
    const char* name;
    // GetDeviceCaps alone is written with a class before it, as the interface that creates devices
    // has a method of the same name.
    const char* method; // as the log names it
    HRESULT expected;
    // Makes what the call needs, then makes the call.
    HRESULT (*call)(Bench&);
};

// The answer of nearly all rows. The two that ask for something which is not set, a target at
// index 1 and a depth buffer, expect D3DERR_NOTFOUND instead.
const HRESULT bad = D3DERR_INVALIDCALL;

// A row may make other device calls first, but the refused one must be its last, because the test
// compares the newest entry of the log with the method named here. Helpers used as arguments keep
// to this, since arguments are evaluated before the call. Rows share no state and may stand in any
// order.
const Refusal refusals[] = {
    // queries
    {"GetDirect3D without a pointer", "GetDirect3D", bad, [](Bench& b) { return b.device->GetDirect3D(nullptr); }},
    {"GetDeviceCaps without a pointer", "Device::GetDeviceCaps", bad,
     [](Bench& b) { return b.device->GetDeviceCaps(nullptr); }},
    {"GetDisplayMode of swap chain 1", "GetDisplayMode", bad,
     [](Bench& b) { return b.device->GetDisplayMode(1, &b.mode); }},
    {"GetDisplayMode without a pointer", "GetDisplayMode", bad,
     [](Bench& b) { return b.device->GetDisplayMode(0, nullptr); }},
    {"GetBackBuffer without a pointer", "GetBackBuffer", bad,
     [](Bench& b) { return b.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, nullptr); }},
    {"GetBackBuffer past the count", "GetBackBuffer", bad,
     [](Bench& b) { return b.device->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &b.made_surface); }},
    {"Reset without parameters", "Reset", bad, [](Bench& b) { return b.device->Reset(nullptr); }},
    // resources
    {"CreateTexture without a pointer", "CreateTexture", bad,
     [](Bench& b) { return b.device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr, nullptr); }},
    {"CreateTexture of width 0", "CreateTexture", bad,
     [](Bench& b) {
         return b.device->CreateTexture(0, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &b.made_texture, nullptr);
     }},
    {"CreateTexture past the caps", "CreateTexture", bad,
     [](Bench& b) {
         // A width of 8 is accepted elsewhere in the table, so it is the height that goes too far:
         // each side has to be held against the limit.
         return b.device->CreateTexture(8, 4096, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &b.made_texture, nullptr);
     }},
    {"CreateTexture with more levels than the chain", "CreateTexture", bad,
     [](Bench& b) {
         // A full chain for 8 x 8 is 8, 4, 2 and 1, four levels, so 5 is the smallest count that
         // is too large. A count of 0 would ask for the whole chain.
         return b.device->CreateTexture(8, 8, 5, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &b.made_texture, nullptr);
     }},
    {"CreateTexture of a managed target", "CreateTexture", bad,
     [](Bench& b) {
         // Direct3D 9 allows render targets in the default pool alone; size, levels and format
         // here are all acceptable.
         return b.device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                        &b.made_texture, nullptr);
     }},
    {"CreateTexture dynamic and managed", "CreateTexture", bad,
     [](Bench& b) {
         return b.device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &b.made_texture,
                                        nullptr);
     }},
    {"CreateTexture shared", "CreateTexture", bad,
     [](Bench& b) {
         // The handle's value is null but its address is not, and it is the address that asks for
         // a shared resource.
         HANDLE h = nullptr;
         return b.device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &b.made_texture, &h);
     }},
    {"CreateTexture of a format the adapter lacks", "CreateTexture", bad,
     [](Bench& b) {
         // That a format has a known size does not mean the adapter offers it: this one is refused
         // by the recording adapter.
         return b.device->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &b.made_texture, nullptr);
     }},
    {"CreateVertexBuffer of length 0", "CreateVertexBuffer", bad,
     [](Bench& b) { return b.device->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &b.made_buffer, nullptr); }},
    {"CreateVertexBuffer dynamic and managed", "CreateVertexBuffer", bad,
     [](Bench& b) {
         return b.device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_MANAGED, &b.made_buffer, nullptr);
     }},
    {"CreateRenderTarget of a depth format", "CreateRenderTarget", bad,
     [](Bench& b) {
         return b.device->CreateRenderTarget(8, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &b.made_surface, nullptr);
     }},
    // Multisampling the adapter does not offer (CheckDeviceMultiSampleType refuses it) makes no target.
    {"CreateRenderTarget multisampled", "CreateRenderTarget", bad,
     [](Bench& b) {
         return b.device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_2_SAMPLES, 0, FALSE, &b.made_surface,
                                             nullptr);
     }},
    {"CreateDepthStencilSurface of a colour format", "CreateDepthStencilSurface", bad,
     [](Bench& b) {
         return b.device->CreateDepthStencilSurface(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                    &b.made_surface, nullptr);
     }},
    {"CreateDepthStencilSurface multisampled", "CreateDepthStencilSurface", bad,
     [](Bench& b) {
         return b.device->CreateDepthStencilSurface(8, 8, D3DFMT_D16, D3DMULTISAMPLE_2_SAMPLES, 0, FALSE,
                                                    &b.made_surface, nullptr);
     }},
    {"CreateOffscreenPlainSurface managed", "CreateOffscreenPlainSurface", bad,
     [](Bench& b) {
         return b.device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &b.made_surface, nullptr);
     }},
    {"CreateOffscreenPlainSurface of height 0", "CreateOffscreenPlainSurface", bad,
     [](Bench& b) {
         return b.device->CreateOffscreenPlainSurface(8, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &b.made_surface,
                                                      nullptr);
     }},
    // copies
    {"UpdateSurface into system memory", "UpdateSurface", bad,
     [](Bench& b) {
         // The source is in the right pool; UpdateSurface writes to the default pool, so the
         // destination is what is wrong.
         return b.device->UpdateSurface(b.plain(8, 8, D3DPOOL_SYSTEMMEM), nullptr, b.plain(8, 8, D3DPOOL_SYSTEMMEM),
                                        nullptr);
     }},
    {"UpdateSurface between formats", "UpdateSurface", bad,
     [](Bench& b) {
         // Sizes and pools fit, which leaves the formats as the difference: UpdateSurface copies
         // and does not convert.
         return b.device->UpdateSurface(b.plain(8, 8, D3DPOOL_SYSTEMMEM, D3DFMT_R5G6B5), nullptr,
                                        b.plain(8, 8, D3DPOOL_DEFAULT), nullptr);
     }},
    {"UpdateSurface of a rectangle past the source", "UpdateSurface", bad,
     [](Bench& b) {
         // The right edge, 9, is one past the source's width of 8. The 5 x 4 rectangle would fit
         // the 16 x 16 destination, so the source's bounds have to be checked by themselves.
         const RECT r{4, 4, 9, 8};
         return b.device->UpdateSurface(b.plain(8, 8, D3DPOOL_SYSTEMMEM), &r, b.plain(16, 16, D3DPOOL_DEFAULT),
                                        nullptr);
     }},
    {"UpdateSurface to a point past the destination", "UpdateSurface", bad,
     [](Bench& b) {
         // With no rectangle the whole source is copied, 8 wide, and from x = 1 it would end at 9
         // in a destination of 8.
         const POINT p{1, 0};
         return b.device->UpdateSurface(b.plain(8, 8, D3DPOOL_SYSTEMMEM), nullptr, b.plain(8, 8, D3DPOOL_DEFAULT), &p);
     }},
    {"UpdateSurface from a locked surface", "UpdateSurface", bad,
     [](Bench& b) {
         return b.device->UpdateSurface(Bench::locked(b.plain(8, 8, D3DPOOL_SYSTEMMEM)), nullptr, b.target(8, 8),
                                        nullptr);
     }},
    {"UpdateSurface from a foreign surface", "UpdateSurface", bad,
     [](Bench& b) { return b.device->UpdateSurface(&b.foreign, nullptr, b.target(8, 8), nullptr); }},
    {"UpdateTexture from the default pool", "UpdateTexture", bad,
     [](Bench& b) {
         return b.device->UpdateTexture(b.texture(8, 8, 1, 0, D3DPOOL_DEFAULT), b.texture(8, 8, 1, 0, D3DPOOL_DEFAULT));
     }},
    {"UpdateTexture with fewer source levels", "UpdateTexture", bad,
     [](Bench& b) {
         // The second level of the destination would have no source level to be filled from.
         return b.device->UpdateTexture(b.texture(8, 8, 1, 0, D3DPOOL_SYSTEMMEM),
                                        b.texture(8, 8, 2, 0, D3DPOOL_DEFAULT));
     }},
    {"UpdateTexture between sizes", "UpdateTexture", bad,
     [](Bench& b) {
         return b.device->UpdateTexture(b.texture(8, 8, 1, 0, D3DPOOL_SYSTEMMEM),
                                        b.texture(4, 8, 1, 0, D3DPOOL_DEFAULT));
     }},
    {"UpdateTexture from a locked level", "UpdateTexture", bad,
     [](Bench& b) {
         // Level 1 is locked while level 0 stays free, so a check that looked at the first level
         // alone would let this through.
         IDirect3DTexture9* s = b.texture(8, 8, 2, 0, D3DPOOL_SYSTEMMEM);
         D3DLOCKED_RECT r{};
         EXPECT_EQ(s->LockRect(1, &r, nullptr, 0), D3D_OK);
         return b.device->UpdateTexture(s, b.texture(8, 8, 2, 0, D3DPOOL_DEFAULT));
     }},
    {"GetRenderTargetData of a plain surface", "GetRenderTargetData", bad,
     [](Bench& b) {
         // Both pools are the right ones for a read-back; the source is refused because it is a
         // plain surface and not a render target.
         return b.device->GetRenderTargetData(b.plain(8, 8, D3DPOOL_DEFAULT), b.plain(8, 8, D3DPOOL_SYSTEMMEM));
     }},
    {"GetRenderTargetData into the default pool", "GetRenderTargetData", bad,
     [](Bench& b) { return b.device->GetRenderTargetData(b.target(8, 8), b.plain(8, 8, D3DPOOL_DEFAULT)); }},
    {"GetRenderTargetData between sizes", "GetRenderTargetData", bad,
     [](Bench& b) { return b.device->GetRenderTargetData(b.target(8, 8), b.plain(8, 4, D3DPOOL_SYSTEMMEM)); }},
    {"GetRenderTargetData into a locked surface", "GetRenderTargetData", bad,
     [](Bench& b) {
         return b.device->GetRenderTargetData(b.target(8, 8), Bench::locked(b.plain(8, 8, D3DPOOL_SYSTEMMEM)));
     }},
    {"StretchRect onto itself", "StretchRect", bad,
     [](Bench& b) {
         // The same surface is passed as source and destination, both whole, so that the two
         // pointers are equal.
         IDirect3DSurface9* s = b.target(8, 8);
         return b.device->StretchRect(s, nullptr, s, nullptr, D3DTEXF_NONE);
     }},
    {"StretchRect from system memory", "StretchRect", bad,
     [](Bench& b) {
         return b.device->StretchRect(b.plain(8, 8, D3DPOOL_SYSTEMMEM), nullptr, b.target(8, 8), nullptr, D3DTEXF_NONE);
     }},
    {"StretchRect of a rectangle past the source", "StretchRect", bad,
     [](Bench& b) {
         // One column too wide: the right edge is 9 on a source of 8. The pools and the
         // destination are those a stretch may use.
         const RECT r{0, 0, 9, 8};
         return b.device->StretchRect(b.plain(8, 8, D3DPOOL_DEFAULT), &r, b.target(8, 8), nullptr, D3DTEXF_NONE);
     }},
    // A texture that is not a render target is never drawn into, as in Direct3D 9.
    {"StretchRect onto a texture's level", "StretchRect", bad,
     [](Bench& b) {
         IDirect3DSurface9* level = nullptr;
         EXPECT_EQ(b.texture(8, 8, 1, 0, D3DPOOL_DEFAULT)->GetSurfaceLevel(0, &level), D3D_OK);
         level->Release(); // the level lives as long as its texture
         return b.device->StretchRect(b.target(8, 8), nullptr, level, nullptr, D3DTEXF_NONE);
     }},
    {"StretchRect onto a foreign surface", "StretchRect", bad,
     [](Bench& b) { return b.device->StretchRect(b.target(8, 8), nullptr, &b.foreign, nullptr, D3DTEXF_NONE); }},
    // targets, scenes and Clear
    {"SetRenderTarget at index 1", "SetRenderTarget", bad,
     [](Bench& b) { return b.device->SetRenderTarget(1, b.target(8, 8)); }},
    {"SetRenderTarget to none", "SetRenderTarget", bad, [](Bench& b) { return b.device->SetRenderTarget(0, nullptr); }},
    {"SetRenderTarget to a plain surface", "SetRenderTarget", bad,
     [](Bench& b) { return b.device->SetRenderTarget(0, b.plain(8, 8, D3DPOOL_DEFAULT)); }},
    {"SetRenderTarget to a foreign surface", "SetRenderTarget", bad,
     [](Bench& b) { return b.device->SetRenderTarget(0, &b.foreign); }},
    {"GetRenderTarget at index 1", "GetRenderTarget", D3DERR_NOTFOUND,
     [](Bench& b) { return b.device->GetRenderTarget(1, &b.made_surface); }},
    {"SetDepthStencilSurface to a target", "SetDepthStencilSurface", bad,
     [](Bench& b) { return b.device->SetDepthStencilSurface(b.target(8, 8)); }},
    {"GetDepthStencilSurface without a depth buffer", "GetDepthStencilSurface", D3DERR_NOTFOUND,
     [](Bench& b) { return b.device->GetDepthStencilSurface(&b.made_surface); }},
    {"EndScene outside a scene", "EndScene", bad, [](Bench& b) { return b.device->EndScene(); }},
    {"BeginScene inside a scene", "BeginScene", bad,
     [](Bench& b) {
         // The scene is left open, and the bench then releases the device inside it, which must
         // still leave nothing alive.
         EXPECT_EQ(b.device->BeginScene(), D3D_OK);
         return b.device->BeginScene();
     }},
    {"Clear of rectangles not given", "Clear", bad,
     [](Bench& b) { return b.device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0); }},
    {"Clear of a depth buffer not there", "Clear", bad,
     [](Bench& b) { return b.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0); }},
    {"Clear of nothing", "Clear", bad, [](Bench& b) { return b.device->Clear(0, nullptr, 0, 0, 1.0f, 0); }},
    // states
    {"SetTransform without a matrix", "SetTransform", bad,
     [](Bench& b) { return b.device->SetTransform(D3DTS_VIEW, nullptr); }},
    {"SetViewport past the target", "SetViewport", bad,
     [](Bench& b) {
         // The viewport's top is inside the target but its bottom is not: 30 + 8 is 38, and the
         // back buffer is 32 high. Its width, 8 of 64, fits.
         const D3DVIEWPORT9 v{0, 30, 8, 8, 0.0f, 1.0f};
         return b.device->SetViewport(&v);
     }},
    {"SetRenderState past the states", "SetRenderState", bad,
     [](Bench& b) { return b.device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(256), 0); }},
    {"GetRenderState without a pointer", "GetRenderState", bad,
     [](Bench& b) { return b.device->GetRenderState(D3DRS_LIGHTING, nullptr); }},
    {"SetTexture at stage 16", "SetTexture", bad, [](Bench& b) { return b.device->SetTexture(16, nullptr); }},
    {"GetTexture without a pointer", "GetTexture", bad, [](Bench& b) { return b.device->GetTexture(0, nullptr); }},
    {"SetTextureStageState at stage 8", "SetTextureStageState", bad,
     [](Bench& b) { return b.device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE); }},
    {"SetSamplerState at sampler 16", "SetSamplerState", bad,
     [](Bench& b) { return b.device->SetSamplerState(16, D3DSAMP_MAGFILTER, D3DTEXF_POINT); }},
    {"SetCurrentTexturePalette never filled", "SetCurrentTexturePalette", bad,
     [](Bench& b) { return b.device->SetCurrentTexturePalette(3); }},
    {"SetScissorRect without a rectangle", "SetScissorRect", bad,
     [](Bench& b) { return b.device->SetScissorRect(nullptr); }},
    {"SetSoftwareVertexProcessing on a hardware device", "SetSoftwareVertexProcessing", bad,
     [](Bench& b) { return b.device->SetSoftwareVertexProcessing(TRUE); }},
    // streams and draws
    {"SetStreamSource at stream 16", "SetStreamSource", bad,
     [](Bench& b) { return b.device->SetStreamSource(16, b.buffer(64), 0, 16); }},
    {"GetStreamSource without a pointer", "GetStreamSource", bad,
     [](Bench& b) {
         // The other two out pointers are valid, so the missing buffer pointer is what the call
         // has to notice.
         UINT o = 0, s = 0;
         return b.device->GetStreamSource(0, nullptr, &o, &s);
     }},
    {"DrawPrimitive outside a scene", "DrawPrimitive", bad,
     [](Bench& b) {
         // The buffer is large enough for the draw: 64 bytes at a stride of 16 are four vertices,
         // and one triangle takes three.
         EXPECT_EQ(b.device->SetStreamSource(0, b.buffer(64), 0, 16), D3D_OK);
         return b.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
     }},
    {"DrawPrimitive without a stream", "DrawPrimitive", bad,
     [](Bench& b) {
         // The scene is open, so the refusal does not come from the check that the row before this
         // one meets.
         EXPECT_EQ(b.device->BeginScene(), D3D_OK);
         return b.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
     }},
    {"DrawPrimitive past the buffer", "DrawPrimitive", bad,
     [](Bench& b) {
         // The offset counts: 64 - 32 leaves 32 bytes, two vertices of 16, while the triangle
         // needs 48. Measured from the start of the buffer the same draw would fit.
         EXPECT_EQ(b.device->SetStreamSource(0, b.buffer(64), 32, 16), D3D_OK);
         EXPECT_EQ(b.device->BeginScene(), D3D_OK);
         return b.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
     }},
    {"DrawPrimitiveUP of an unknown primitive", "DrawPrimitiveUP", bad,
     [](Bench& b) {
         // Twelve floats are 48 bytes, three vertices of 16, enough for one triangle. The type is
         // what is wrong: Direct3D 9 numbers its primitives from 1 to 6.
         const float v[12] = {};
         EXPECT_EQ(b.device->BeginScene(), D3D_OK);
         return b.device->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(7), 1, v, 16);
     }},
    {"DrawPrimitiveUP of stride 0", "DrawPrimitiveUP", bad,
     [](Bench& b) {
         // The data and the primitive are good; with a stride of 0 every vertex would be read from
         // the same place.
         const float v[12] = {};
         EXPECT_EQ(b.device->BeginScene(), D3D_OK);
         return b.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 0);
     }},
    {"GetFVF without a pointer", "GetFVF", bad, [](Bench& b) { return b.device->GetFVF(nullptr); }},
};

} // namespace

// Runs the table. For each row it checks the answer, then the log, and as the bench goes out of
// scope its destructor checks that the refused call left no reference behind.
TEST(DeviceFront, RefusesWhatDirect3D9Refuses)
{
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        // A new device for every row keeps an open scene, a set stream or a locked surface from
        // reaching the next one.
        Bench bench;
        ASSERT_NE(bench.device, nullptr);
        // Emptied after the device is made, so the log that follows holds the row's own calls and
        // an empty one means that nothing was recorded.
        t::clear_calls();
        // The codes are compared by name, so a failure prints the names of both errors rather than
        // two numbers.
        EXPECT_STREQ(DXGetErrorString(r.call(bench)), DXGetErrorString(r.expected));
        // Refused or not, the call is in the log: it arrived before any check.
        const std::vector<t::Call> calls = t::calls();
        // Guards back() below, which has no meaning on an empty vector.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().method, r.method);
    }
}

// Three refusals, each followed by a look at what it might have disturbed: the viewport, the
// render target, and the pointer and live count of a creation.
TEST(DeviceFront, ARefusedCallChangesNothing)
{
    Bench bench;
    IDirect3DDevice9* device = bench.device;
    ASSERT_NE(device, nullptr);
    D3DVIEWPORT9 before{};
    ASSERT_EQ(device->GetViewport(&before), D3D_OK);
    // 60 + 8 is 68, past the target's width of 64. X and width both differ from the viewport of a
    // new device, so even a partly stored one would be seen.
    const D3DVIEWPORT9 outside{60, 0, 8, 8, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&outside), D3DERR_INVALIDCALL);
    D3DVIEWPORT9 after{};
    ASSERT_EQ(device->GetViewport(&after), D3D_OK);
    EXPECT_EQ(after.X, before.X);
    EXPECT_EQ(after.Width, before.Width);

    // GetRenderTarget adds a reference each time. Both are given back below, before the bench
    // expects the device and its surfaces to be gone.
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &back), D3D_OK);
    EXPECT_EQ(device->SetRenderTarget(0, bench.plain(8, 8, D3DPOOL_DEFAULT)), D3DERR_INVALIDCALL);
    IDirect3DSurface9* still = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &still), D3D_OK);
    // The same pointer, and not merely a similar surface, shows that the target was never
    // replaced.
    EXPECT_EQ(still, back);
    still->Release();
    back->Release();

    // The out pointer is cleared before the checks, and a refused texture is never made.
    IDirect3DTexture9* made = reinterpret_cast<IDirect3DTexture9*>(&bench.foreign);
    // Nine levels are more than the four of an 8 x 8 chain. The pointer starts as a non-null
    // marker that is never dereferenced, because a null one could not show that the call had
    // cleared it.
    EXPECT_EQ(device->CreateTexture(8, 8, 9, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(t::live(t::Kind::texture), 0);
}

// A pure device, as in Direct3D 9, takes the states it is given but does not answer for them.
TEST(DeviceFront, APureDeviceAnswersNoStateGets)
{
    // The pure flag is joined to hardware vertex processing because Direct3D 9 does not accept it
    // with software processing.
    Bench bench(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE);
    IDirect3DDevice9* device = bench.device;
    ASSERT_NE(device, nullptr);
    DWORD value = 0;
    D3DMATRIX matrix{};
    // The same state is set before it is asked for, so the refusal on the next line is about
    // reading and not about the state.
    EXPECT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    EXPECT_EQ(device->GetRenderState(D3DRS_LIGHTING, &value), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetTransform(D3DTS_VIEW, &matrix), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetTextureStageState(0, D3DTSS_COLOROP, &value), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetSamplerState(0, D3DSAMP_MAGFILTER, &value), D3DERR_INVALIDCALL);
    D3DVIEWPORT9 viewport{};
    EXPECT_EQ(device->GetViewport(&viewport), D3D_OK); // the viewport is not one of them
}
