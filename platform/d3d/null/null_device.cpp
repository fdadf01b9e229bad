// The recording device: the call log, life cycle, loss and reset, resources and the copies between CPU surfaces.
// Clear and the draws are in null_draw.cpp.
#include <algorithm>
#include <cstring>

#include "platform/d3d/null/null_device.h"

namespace platform::d3d::null {

namespace {

// Keeps the recording device's surfaces, textures and buffers in CPU memory and answers the front
// end's requests about them. A device begins in start, which makes and binds its own surfaces, and
// restart runs the same path for a reset. Scripted answers in cooperative_level and present set
// the shared lost_ flag, which shapes their later unscripted answers. Live resources sit in
// resources_, which holds_default_pool searches and the destructor walks to cut them loose. The
// copies all work on Level bytes and rely on the caller for rectangles that fit.
NullSurface& surface_of(IDirect3DSurface9* surface) { return *static_cast<NullSurface*>(surface); }
NullTexture& texture_of(IDirect3DBaseTexture9* texture) { return *static_cast<NullTexture*>(texture); }

// Right and bottom are exclusive, so a 64 by 32 level gives {0, 0, 64, 32}.
RECT whole(const Level& level) { return {0, 0, static_cast<LONG>(level.width), static_cast<LONG>(level.height)}; }

// Copies a rectangle, inside both levels, between levels of one format; false for the formats without a pixel
// size (the block formats), whose bytes are not copied here.
bool copy_rect(Level& source, const RECT& r, Level& dest, LONG x, LONG y)
{
    // The pixel size comes from the source alone, so a destination of another pixel size would be
    // written at the wrong width; callers must pair the formats first.
    const UINT bytes = format_pixel_bytes(source.format);
    if (bytes == 0)
        return false;
    // Rows are copied one at a time because each level finds its own row start through at. With
    // 4-byte pixels, the rectangle {2, 1, 6, 3} becomes two copies of 16 bytes. An empty rectangle
    // copies nothing and still succeeds, but right must not be less than left, since the
    // difference is turned into an unsigned size.
    for (LONG row = 0; row < r.bottom - r.top; ++row)
        std::memcpy(dest.at(static_cast<UINT>(x), static_cast<UINT>(y + row)),
                    source.at(static_cast<UINT>(r.left), static_cast<UINT>(r.top + row)),
                    static_cast<std::size_t>(r.right - r.left) * bytes);
    return true;
}

// The kind decides which member of the argument is read. The rectangle, point and viewport kinds
// all travel in the untyped pointer and are cast back here, so a kind set wrongly would read the
// memory as another structure.
std::string call_text(const CallArg& arg)
{
    switch (arg.kind) {
    case CallArg::Kind::signed_number:
        return std::to_string(arg.signed_number);
    case CallArg::Kind::unsigned_number:
        return std::to_string(arg.unsigned_number);
    case CallArg::Kind::real:
        return arg_text(arg.real);
    case CallArg::Kind::pointer:
        return arg_text(arg.pointer);
    case CallArg::Kind::object:
        return arg_text(arg.object);
    case CallArg::Kind::rect:
        return arg_text(static_cast<const RECT*>(arg.pointer));
    case CallArg::Kind::d3d_rect:
        return arg_text(static_cast<const D3DRECT*>(arg.pointer));
    case CallArg::Kind::point:
        return arg_text(static_cast<const POINT*>(arg.pointer));
    case CallArg::Kind::viewport:
        return arg_text(static_cast<const D3DVIEWPORT9*>(arg.pointer));
    case CallArg::Kind::rects: {
        const auto* rects = static_cast<const D3DRECT*>(arg.pointer);
        std::string listed;
        // Rectangles are parted by spaces, because arrived already parts arguments by commas. A
        // null pointer or a count of zero leaves the list empty and is logged as "null".
        for (DWORD i = 0; rects && i < arg.count; ++i)
            listed += (i ? " " : "") + arg_text(&rects[i]);
        return listed.empty() ? std::string("null") : listed;
    }
    }
    return std::string();
}

} // namespace

NullDevice::NullDevice(NullDirect3D* direct3d, UINT adapter, D3DDEVTYPE type, DWORD behavior,
                       const D3DPRESENT_PARAMETERS& parameters, const testing::DeviceTypeConfig& config)
    : Counted(Kind::device, D3DPOOL_DEFAULT, true, lock(), behavior), direct3d_(direct3d), adapter_(adapter),
      type_(type), config_(config)
{
    // The device holds its own reference, since desktop_mode and complete read the adapter through
    // this pointer for as long as the device lives.
    direct3d_->AddRef();
    start(parameters);
}

NullDevice::~NullDevice()
{
    // Bindings go first, then the device's own two surfaces, so what is left in resources_ is held
    // from outside. The Direct3D reference goes last.
    release_bindings();
    replace<NullSurface>(back_buffer_, nullptr);
    replace<NullSurface>(auto_depth_, nullptr);
    // Resources the caller still holds outlive the device; they must not reach it any more.
    for (ResourceLink* resource : std::set<ResourceLink*>(resources_))
        resource->device_ = nullptr;
    resources_.clear();
    direct3d_->Release();
}

// Joins the argument texts with ", " and hands the line to record, whose result is passed back.
// Two numbers 3 and 7 become "3, 7"; a call without arguments gives an empty text.
HRESULT NullDevice::arrived(const char* method, CallArgs args)
{
    std::string text;
    for (const CallArg& arg : args) {
        text += text.empty() ? "" : ", ";
        text += call_text(arg);
    }
    return record(method, std::move(text));
}

bool NullDevice::has_format(D3DFORMAT format) const
{
    return std::find(config_.formats.begin(), config_.formats.end(), format) != config_.formats.end();
}

// Serves both the constructor and restart, so it must work with null members as well as with the
// surfaces of an earlier run. Sizes and formats are used as they stand; no zero is filled in here.
void NullDevice::start(const D3DPRESENT_PARAMETERS& parameters)
{
    parameters_ = parameters;
    // The old bindings and surfaces must be let go before the new ones are stored: the plain
    // assignment to back_buffer_ below would otherwise overwrite a pointer whose reference was
    // still owed.
    release_bindings();
    replace<NullSurface>(back_buffer_, nullptr);
    replace<NullSurface>(auto_depth_, nullptr);
    // The final false differs from the true in make_surface, which is how the device's own
    // surfaces are told from those a caller asked for.
    back_buffer_ = new NullSurface(this, parameters.BackBufferWidth, parameters.BackBufferHeight,
                                   parameters.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                   (parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0, false);
    if (parameters.EnableAutoDepthStencil) {
        const D3DFORMAT f = parameters.AutoDepthStencilFormat;
        // Only the two lockable depth formats give a depth buffer that can be locked.
        auto_depth_ =
            new NullSurface(this, parameters.BackBufferWidth, parameters.BackBufferHeight, f, D3DUSAGE_DEPTHSTENCIL,
                            D3DPOOL_DEFAULT, f == D3DFMT_D16_LOCKABLE || f == D3DFMT_D32F_LOCKABLE, false);
    }
    states_.reset();
    bind_target(back_buffer_);
    // Without an automatic depth buffer auto_depth_ is null here, so the device starts with no
    // depth surface bound.
    replace<IDirect3DSurface9>(depth_stencil_, auto_depth_);
    // A scene left open before a reset does not survive it, so the next BeginScene is accepted.
    in_scene_ = false;
}

// ---- the adapter, loss and reset --------------------------------------------------------------------------------

IDirect3D9* NullDevice::direct3d() { return direct3d_; }

const D3DDISPLAYMODE& NullDevice::desktop_mode() const { return direct3d_->adapter(adapter_)->desktop; }

// A scripted answer wins over the device's own state. A scripted loss also sets lost_, so later
// unscripted calls keep answering D3DERR_DEVICENOTRESET; a scripted D3D_OK is returned but does
// not clear the flag.
HRESULT NullDevice::cooperative_level()
{
    HRESULT answer;
    if (next_cooperative_answer(answer)) {
        if (answer == D3DERR_DEVICELOST || answer == D3DERR_DEVICENOTRESET)
            lost_ = true;
        return answer;
    }
    return lost_ ? D3DERR_DEVICENOTRESET : D3D_OK;
}

// Nothing is shown, so the arguments are unused. After one scripted D3DERR_DEVICELOST, later
// unscripted presents answer the same, while cooperative_level answers D3DERR_DEVICENOTRESET.
// Other scripted answers leave lost_ alone.
HRESULT NullDevice::present(const RECT*, const RECT*, HWND, const void*)
{
    HRESULT answer;
    if (!next_present_answer(answer))
        answer = lost_ ? D3DERR_DEVICELOST : D3D_OK;
    if (answer == D3DERR_DEVICELOST)
        lost_ = true;
    return answer;
}

bool NullDevice::holds_default_pool() const
{
    return std::any_of(resources_.begin(), resources_.end(),
                       [](const ResourceLink* r) { return r->user_default_pool_; });
}

bool NullDevice::complete(D3DPRESENT_PARAMETERS& parameters) const
{
    return complete_parameters(*direct3d_->adapter(adapter_), config_, parameters);
}

HRESULT NullDevice::restart(const D3DPRESENT_PARAMETERS& parameters)
{
    start(parameters);
    return D3D_OK;
}

// ---- resources --------------------------------------------------------------------------------------------------

bool NullDevice::supports(D3DRESOURCETYPE type, DWORD usage, D3DFORMAT format, D3DPOOL pool) const
{
    // The adapter's formats, as CheckDeviceFormat answers (a scratch resource takes any format with a size).
    if (type == D3DRTYPE_TEXTURE)
        return (pool == D3DPOOL_SCRATCH || has_format(format)) &&
               ((usage & D3DUSAGE_DEPTHSTENCIL) != 0) == is_depth_format(format);
    // The render target bit is tested before the depth bit, so a surface asking for both is judged
    // as a render target. A target also needs a pixel size, which rules out block formats.
    if (usage & D3DUSAGE_RENDERTARGET)
        return has_format(format) && !is_depth_format(format) && format_pixel_bytes(format) != 0;
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return has_format(format) && is_depth_format(format);
    return format_pixel_bytes(format) != 0 && (pool == D3DPOOL_SCRATCH || has_format(format));
}

bool NullDevice::supports_multisample(D3DFORMAT format, D3DMULTISAMPLE_TYPE type) const
{
    // As CheckDeviceMultiSampleType answers.
    return has_format(format) && std::find(config_.multisample_types.begin(), config_.multisample_types.end(), type) !=
                                     config_.multisample_types.end();
}

IDirect3DTexture9* NullDevice::make_texture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool)
{
    auto* made = new NullTexture(this, width, height, levels, usage, format, pool);
    // The object exists even when its construction did not work out, so its creation reference is
    // released here and the caller gets null instead.
    if (!made->valid()) {
        made->Release();
        return nullptr;
    }
    return made;
}

IDirect3DSurface9* NullDevice::make_surface(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                                            bool lockable)
{
    return new NullSurface(this, width, height, format, usage, pool, lockable, true);
}

IDirect3DVertexBuffer9* NullDevice::make_vertex_buffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
{
    return new NullVertexBuffer(this, length, usage, fvf, pool);
}

// The cast yields null for a null pointer and for an object of another class alike; both return
// false and leave out untouched.
bool NullDevice::view(IDirect3DSurface9* surface, SurfaceView& out)
{
    auto* s = dynamic_cast<NullSurface*>(surface);
    if (!s)
        return false;
    const Level& level = s->level();
    out = {level.width, level.height, level.format, s->usage(), s->pool(), level.locked, s->in_texture()};
    return true;
}

bool NullDevice::view(IDirect3DBaseTexture9* texture, TextureView& out)
{
    auto* t = dynamic_cast<NullTexture*>(texture);
    if (!t || t->level_count() == 0)
        return false;
    out = {t->level_count(), t->level(0).width, t->level(0).height, t->level(0).format, t->pool(), 0};
    // Each locked level sets the bit of its index, so levels 0 and 2 give 1 + 4 = 5. The mask has
    // 64 bits, and the bound keeps the shift below that width, past which it would be undefined.
    for (UINT i = 0; i < t->level_count() && i < 64; ++i)
        if (t->level(i).locked)
            out.locked_levels |= std::uint64_t{1} << i;
    return true;
}

bool NullDevice::view(IDirect3DVertexBuffer9* buffer, BufferView& out)
{
    auto* b = dynamic_cast<NullVertexBuffer*>(buffer);
    if (!b)
        return false;
    // The view points into the buffer's own storage and copies nothing, so it must not be used
    // after the buffer is gone.
    out = {b->bytes().data(), static_cast<UINT>(b->bytes().size())};
    return true;
}

// ---- copies between surfaces ------------------------------------------------------------------------------------

HRESULT NullDevice::update_surface(IDirect3DSurface9* source, const RECT& rect, IDirect3DSurface9* dest, POINT at)
{
    return copy_rect(surface_of(source).level(), rect, surface_of(dest).level(), at.x, at.y) ? D3D_OK
                                                                                             : D3DERR_INVALIDCALL;
}

HRESULT NullDevice::update_texture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest)
{
    NullTexture& s = texture_of(source);
    NullTexture& d = texture_of(dest);
    // The destination's level count drives the loop and levels pair by index, so the source needs
    // at least as many levels, each of them no larger than its partner.
    for (UINT i = 0; i < d.level_count(); ++i)
        if (!copy_rect(s.level(i), whole(s.level(i)), d.level(i), 0, 0))
            return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT NullDevice::read_target(IDirect3DSurface9* target, IDirect3DSurface9* dest)
{
    Level& s = surface_of(target).level();
    Level& d = surface_of(dest).level();
    // The bytes are copied as they are: the formats must be one, as Direct3D 9 asks.
    if (s.format != d.format)
        return D3DERR_INVALIDCALL;
    // The whole target lands at the destination's top left corner, so the destination must be at
    // least as large.
    return copy_rect(s, whole(s), d, 0, 0) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT NullDevice::stretch(IDirect3DSurface9* source, const RECT& sr, IDirect3DSurface9* dest, const RECT& dr,
                            D3DTEXTUREFILTERTYPE)
{
    Level& from = surface_of(source).level();
    Level& to = surface_of(dest).level();
    // Pixels are copied whole, so both sides need one pixel size.
    const UINT bytes = format_pixel_bytes(from.format);
    if (bytes == 0 || bytes != format_pixel_bytes(to.format))
        return D3DERR_INVALIDCALL;
    // Nothing is filtered here: every filter samples the nearest source pixel, by pixel centres.
    const long long sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    // Widths are 64-bit so that the doubled products below cannot overflow. An empty destination
    // never enters the loops, so the division by dw or dh is never by zero.
    const long long dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    for (long long y = 0; y < dh; ++y) {
        const UINT sy = static_cast<UINT>(sr.top + (2 * y + 1) * sh / (2 * dh));
        for (long long x = 0; x < dw; ++x) {
            // The centre of destination pixel x is x + 1/2, scaled by sw / dw; doubling both sides
            // keeps it in integers. Stretching 2 pixels to 4 samples 0, 0, 1, 1, and shrinking 4
            // to 2 samples 1 and 3. The result stays below sw, so the last pixel never reads past
            // the source rectangle.
            const UINT sx = static_cast<UINT>(sr.left + (2 * x + 1) * sw / (2 * dw));
            std::memcpy(to.at(static_cast<UINT>(dr.left + x), static_cast<UINT>(dr.top + y)), from.at(sx, sy), bytes);
        }
    }
    return D3D_OK;
}

} // namespace platform::d3d::null
