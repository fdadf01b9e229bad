// Surfaces, textures and vertex buffers of the recording backend, all in CPU memory.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d/null/null_device.h"

namespace platform::d3d::null {

// ---- pixels -----------------------------------------------------------------------------------------------------

UINT block_bytes(D3DFORMAT format)
{
    // Zero means the format is not block compressed; allocate and lock_level use the result as
    // that test as well as a size.
    switch (format) {
    case D3DFMT_DXT1:
        return 8;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return 16;
    default:
        return 0;
    }
}

// Besides the depth checks of the Direct3D object, this keeps depth formats from being accepted as
// back buffers, so a depth format added here changes both answers.
bool is_depth_format(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D16:
    case D3DFMT_D32F_LOCKABLE:
    case D3DFMT_D24FS8:
        return true;
    default:
        return false;
    }
}

// Sets up zeroed storage for one image, and returns false without changing the level when the
// format has no known size. The pitch is the row rounded up to 64 bytes plus another 64: a row of
// 100 pixels at 4 bytes is 400, rounds to 448 and gets a pitch of 512.
bool Level::allocate(UINT w, UINT h, D3DFORMAT f)
{
    UINT row_bytes;
    if (const UINT block = block_bytes(f)) {
        // Sizes round up to whole 4 by 4 blocks, so the smallest mip levels still take one. A DXT1
        // image 5 pixels wide has 2 blocks, 16 bytes, in a row, and rows then counts block rows
        // rather than pixel rows.
        row_bytes = (w + 3) / 4 * block;
        rows = (h + 3) / 4;
    } else if (const UINT bytes = format_pixel_bytes(f)) {
        row_bytes = w * bytes;
        rows = h;
    } else {
        return false;
    }
    width = w;
    height = h;
    format = f;
    // Padded beyond the row so that code which assumes a pitch of width * bytes fails visibly.
    pitch = (row_bytes + 63) / 64 * 64 + 64;
    bytes.assign(static_cast<std::size_t>(pitch) * rows, 0);
    hash_stale = true;
    return true;
}

// Hashes the whole buffer, row padding included, and keeps the result until hash_stale is set
// again. Code that changes the bytes must see to that flag, or the old hash is returned.
std::uint64_t Level::content_hash()
{
    if (!hash_stale)
        return hash;
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    // Size and format go in first, so that images with equal bytes but another shape do not hash
    // alike by construction.
    mix(width);
    mix(height);
    mix(static_cast<std::uint64_t>(format));
    // Eight bytes a step: a replay hashes every texture it changes, text and pictures of whole screens among them.
    const std::size_t words = bytes.size() / 8;
    for (std::size_t i = 0; i < words; ++i) {
        std::uint64_t word;
        // Copied rather than read through a cast pointer, which would break the aliasing rules.
        std::memcpy(&word, bytes.data() + i * 8, 8);
        mix(word);
        // Multiplication carries only upwards, so without this fold the high bits of a word would
        // never reach the low bits of the hash.
        h ^= h >> 29;
    }
    // Buffers made by allocate are a multiple of 64 bytes and leave nothing for this loop; it
    // matters only if the padding rule changes.
    for (std::size_t i = words * 8; i < bytes.size(); ++i)
        mix(bytes[i]);
    hash = h;
    hash_stale = false;
    return hash;
}

// Takes the colour as 8-bit ARGB, cuts each channel to its top bits and writes the pixel lowest
// byte first.
void store_colour(Level& level, UINT x, UINT y, D3DCOLOR c)
{
    std::uint8_t* p = level.at(x, y);
    const DWORD a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    DWORD v;
    switch (level.format) {
    case D3DFMT_R5G6B5:
        // For example 0xFFFF8000 has r 255, g 128 and b 0, giving 0xF800 | 0x0400 | 0 = 0xFC00,
        // stored as the bytes 00 FC.
        v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        break;
    case D3DFMT_X1R5G5B5:
        v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        break;
    case D3DFMT_A1R5G5B5:
        v = ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        break;
    case D3DFMT_A4R4G4B4:
        v = ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
        break;
    case D3DFMT_X4R4G4B4:
        v = ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
        break;
    case D3DFMT_R3G3B2:
        v = ((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6);
        break;
    case D3DFMT_A8:
        v = a;
        break;
    default:
        // Formats laid out like D3DCOLOR take it unchanged; for the three bytes of D3DFMT_R8G8B8
        // the loop below simply drops alpha.
        v = c;
        break;
    }
    // v has 32 bits, so at most four bytes can come from it; shifting further would be undefined.
    const UINT n = std::min<UINT>(format_pixel_bytes(level.format), 4);
    for (UINT i = 0; i < n; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void store_depth(Level& level, UINT x, UINT y, float z, DWORD stencil)
{
    std::uint8_t* p = level.at(x, y);
    // Double precision is needed for the 32-bit case, as a float cannot hold 0xFFFFFFFF exactly.
    // The clamp keeps the scaled value within the integer's range, and the added 0.5 below rounds
    // to nearest.
    const double clamped = std::clamp(static_cast<double>(z), 0.0, 1.0);
    DWORD v;
    switch (level.format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        v = static_cast<DWORD>(clamped * 0xFFFF + 0.5);
        break;
    case D3DFMT_D15S1:
        // Depth takes the upper 15 bits and the single stencil bit sits at the bottom.
        v = (static_cast<DWORD>(clamped * 0x7FFF + 0.5) << 1) | (stencil & 1);
        break;
    case D3DFMT_D32:
        v = static_cast<DWORD>(clamped * 0xFFFFFFFFu + 0.5);
        break;
    case D3DFMT_D32F_LOCKABLE: {
        const float f = static_cast<float>(clamped);
        std::memcpy(&v, &f, 4);
        break;
    }
    default:
        // Depth goes in the upper 24 bits and stencil in the low byte: z 0.5 with stencil 1 scales
        // to 0x800000 and is stored as 0x80000001.
        v = (static_cast<DWORD>(clamped * 0xFFFFFF + 0.5) << 8) | (stencil & 0xFF);
        break;
    }
    const UINT n = format_pixel_bytes(level.format);
    for (UINT i = 0; i < n; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Checks everything before changing anything, so a refused lock leaves both the level and the
// caller's structure alone. A level takes one lock at a time, even for rectangles that do not
// overlap.
HRESULT lock_level(Level& level, bool lockable, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (!locked || !lockable || level.locked)
        return D3DERR_INVALIDCALL;
    RECT r{0, 0, static_cast<LONG>(level.width), static_cast<LONG>(level.height)};
    if (rect) {
        if (!inside(*rect, level.width, level.height))
            return D3DERR_INVALIDCALL;
        r = *rect;
    }
    // The whole level is overwritten even when only a rectangle is locked, so code that relies on
    // old contents after a discard shows up.
    if (flags & D3DLOCK_DISCARD)
        std::fill(level.bytes.begin(), level.bytes.end(), std::uint8_t{0xCD});
    level.locked = true;
    locked->Pitch = static_cast<INT>(level.pitch);
    // Block formats are addressed by block: in DXT1, left 8 and top 4 give block row 1 and an
    // offset of 2 blocks, 16 bytes.
    if (block_bytes(level.format))
        locked->pBits =
            level.row(static_cast<UINT>(r.top) / 4) + static_cast<std::size_t>(r.left) / 4 * block_bytes(level.format);
    else
        locked->pBits = level.at(static_cast<UINT>(r.left), static_cast<UINT>(r.top));
    return D3D_OK;
}

HRESULT unlock_level(Level& level)
{
    if (!level.locked)
        return D3DERR_INVALIDCALL;
    level.locked = false;
    // Writes through the locked pointer are not observed, so every unlock counts as a change,
    // read-only locks included.
    level.hash_stale = true;
    return D3D_OK;
}

// ---- resources --------------------------------------------------------------------------------------------------

ResourceLink::ResourceLink(NullDevice* device, bool user_default_pool)
    : device_(device), user_default_pool_(user_default_pool)
{
    // Surfaces that belong to a texture pass no device and are not attached; the texture is
    // attached in their place.
    if (device_)
        device_->attach(this);
}

ResourceLink::~ResourceLink()
{
    Guard guard(lock());
    if (device_)
        device_->detach(this);
}

namespace {
// On success the caller owns a new reference to the device and must release it. Without a device
// the output is set to null and the call fails.
HRESULT device_of(NullDevice* device, IDirect3DDevice9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = device;
    if (!device)
        return D3DERR_INVALIDCALL;
    device->AddRef();
    return D3D_OK;
}
} // namespace

// Makes a surface that owns its pixels. level_ is initialised from own_, so own_ must stay
// declared before level_ in the class. Only default-pool surfaces with user_made set are flagged
// as such to ResourceLink.
NullSurface::NullSurface(NullDevice* device, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                         bool lockable, bool user_made)
    : Counted(Kind::surface, pool), ResourceLink(device, user_made && pool == D3DPOOL_DEFAULT), container_(nullptr),
      own_(std::make_unique<Level>()), level_(own_.get()), usage_(usage), lockable_(lockable)
{
    own_->allocate(width, height, format);
}

// Makes the surface of one texture level. It borrows the Level, is left out of the census and
// takes no reference on its container, which owns it; a reference here would form a cycle and keep
// the texture alive for good.
NullSurface::NullSurface(NullTexture* container, Level* level, DWORD usage, D3DPOOL pool, bool lockable)
    : Counted(Kind::surface, pool, false), ResourceLink(nullptr, false), container_(container), level_(level),
      usage_(usage), lockable_(lockable)
{
}

NullSurface::~NullSurface() = default;

// A level's surface shares its texture's reference count, so holding the surface keeps the texture
// and its pixels alive.
ULONG NullSurface::AddRef() { return container_ ? container_->AddRef() : Counted::AddRef(); }
ULONG NullSurface::Release() { return container_ ? container_->Release() : Counted::Release(); }

HRESULT NullSurface::GetDevice(IDirect3DDevice9** device)
{
    Guard guard(lock());
    // device_ is null for a level's surface, so the texture has to answer.
    if (container_)
        return container_->GetDevice(device);
    return device_of(device_, device);
}

HRESULT NullSurface::GetDesc(D3DSURFACE_DESC* desc)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("Surface::GetDesc", this); FAILED(hr))
        return hr;
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {level_->format, D3DRTYPE_SURFACE, usage_, pool(), D3DMULTISAMPLE_NONE, 0, level_->width, level_->height};
    return D3D_OK;
}

HRESULT NullSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("Surface::LockRect", this, rect, flags); FAILED(hr))
        return hr;
    return lock_level(*level_, lockable_, locked, rect, flags);
}

HRESULT NullSurface::UnlockRect()
{
    Guard guard(lock());
    if (const HRESULT hr = enter("Surface::UnlockRect", this); FAILED(hr))
        return hr;
    return unlock_level(*level_);
}

NullTexture::NullTexture(NullDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool)
    : Counted(Kind::texture, pool), ResourceLink(device, pool == D3DPOOL_DEFAULT), usage_(usage)
{
    // Length of the full mip chain, halving both sides down to 1 by 1 and never below 1. A 256 by
    // 64 texture halves 8 times and so has 9 levels.
    UINT chain = 1;
    for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        ++chain;
    if (levels == 0)
        levels = chain;
    // Asking for more levels than the chain has leaves the texture without any; a constructor has
    // no result to report it with.
    if (levels > chain)
        return;
    // Render targets and default-pool textures that are not dynamic cannot be locked, as in Direct3D 9.
    const bool lockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC);
    for (UINT i = 0, w = width, h = height; i < levels; ++i, w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        // Levels are allocated one by one so that their addresses hold while the vector grows; the
        // surfaces keep raw pointers to them.
        auto level = std::make_unique<Level>();
        if (!level->allocate(w, h, format)) {
            // A format that allocate does not know leaves the texture with no levels at all, never
            // with part of a chain.
            levels_.clear();
            surfaces_.clear();
            return;
        }
        surfaces_.push_back(std::make_unique<NullSurface>(this, level.get(), usage, pool, lockable));
        levels_.push_back(std::move(level));
    }
}

NullTexture::~NullTexture() = default;

HRESULT NullTexture::GetDevice(IDirect3DDevice9** device)
{
    Guard guard(lock());
    return device_of(device_, device);
}

DWORD NullTexture::GetLevelCount()
{
    Guard guard(lock());
    enter("Texture::GetLevelCount", this);
    return level_count();
}

HRESULT NullTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("Texture::GetLevelDesc", this, level); FAILED(hr))
        return hr;
    if (!desc || level >= level_count())
        return D3DERR_INVALIDCALL;
    const Level& l = *levels_[level];
    *desc = {l.format, D3DRTYPE_SURFACE, usage_, pool(), D3DMULTISAMPLE_NONE, 0, l.width, l.height};
    return D3D_OK;
}

HRESULT NullTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("Texture::GetSurfaceLevel", this, level); FAILED(hr))
        return hr;
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level >= level_count())
        return D3DERR_INVALIDCALL;
    *surface = surfaces_[level].get();
    // The count raised is the texture's own, matching NullSurface::Release, which gives it back to
    // the texture.
    AddRef();
    return D3D_OK;
}

HRESULT NullTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("Texture::LockRect", this, level, rect, flags); FAILED(hr))
        return hr;
    if (level >= level_count())
        return D3DERR_INVALIDCALL;
    // The same rule as in the constructor, and the two must stay in step, because a level can also
    // be locked through its surface. Both ways share the level's locked flag, so one excludes the
    // other.
    const bool lockable = pool() != D3DPOOL_DEFAULT || (usage_ & D3DUSAGE_DYNAMIC);
    return lock_level(*levels_[level], lockable, locked, rect, flags);
}

HRESULT NullTexture::UnlockRect(UINT level)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("Texture::UnlockRect", this, level); FAILED(hr))
        return hr;
    if (level >= level_count())
        return D3DERR_INVALIDCALL;
    return unlock_level(*levels_[level]);
}

HRESULT NullTexture::AddDirtyRect(const RECT* rect)
{
    Guard guard(lock());
    return enter("Texture::AddDirtyRect", this, rect);
}

NullVertexBuffer::NullVertexBuffer(NullDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : Counted(Kind::vertex_buffer, pool), ResourceLink(device, pool == D3DPOOL_DEFAULT), bytes_(length, 0),
      usage_(usage), fvf_(fvf)
{
}

HRESULT NullVertexBuffer::GetDevice(IDirect3DDevice9** device)
{
    Guard guard(lock());
    return device_of(device_, device);
}

HRESULT NullVertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("VertexBuffer::Lock", this, offset, size, flags); FAILED(hr))
        return hr;
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    // The buffer takes one lock at a time, whatever ranges are asked for.
    if (locked_ || !inside_buffer(offset, size, bytes_.size()))
        return D3DERR_INVALIDCALL;
    // A discard fills the whole buffer, not just the locked range.
    if (flags & D3DLOCK_DISCARD)
        std::fill(bytes_.begin(), bytes_.end(), std::uint8_t{0xCD});
    locked_ = true;
    *data = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT NullVertexBuffer::Unlock()
{
    Guard guard(lock());
    if (const HRESULT hr = enter("VertexBuffer::Unlock", this); FAILED(hr))
        return hr;
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

HRESULT NullVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    Guard guard(lock());
    if (const HRESULT hr = enter("VertexBuffer::GetDesc", this); FAILED(hr))
        return hr;
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage_, pool(), static_cast<UINT>(bytes_.size()), fvf_};
    return D3D_OK;
}

} // namespace platform::d3d::null
