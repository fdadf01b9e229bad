// Textures: the staging copy, the lazily made video copy, palettes, uploads and software mip levels.
#include <algorithm>
#include <cstring>

#include "d3d/device/device.h"
#include "d3d/core/excd3d.h"
#include "d3d/resources/texture.h"

namespace oxlin::g::d3d {

Texture::Texture(Device* device) : BaseTexture(device) {}

// This runs while the device is still attached, which returning the palette slot needs. It also
// nulls d3d_object_, so the base destructor does not release it again.
Texture::~Texture() { release_all(); }

void Texture::release_all()
{
    // For a managed texture both pointers name one object holding two references, so both releases
    // are needed.
    if (IDirect3DTexture9* video = video_texture()) {
        video->Release();
        d3d_object_ = nullptr;
    }
    if (staging_) {
        staging_->Release();
        staging_ = nullptr;
    }
    if (has_palette() && device()) {
        device()->pal_remove(palette_slot_);
        palette_ = oxlin::g::Palette();
    }
}

void Texture::create(unsigned width, unsigned height, D3DFORMAT format, unsigned levels, D3DPOOL pool, DWORD usage,
                     int filter, const oxlin::g::Palette* palette)
{
    Device& d = *device();
    d.adjust_texture_size(width, height);
    format = d.find_texture_format(format, usage);
    // This must come before the fields are overwritten, because has_palette still has to see the
    // old format to return the old slot.
    release_all();

    usage_ = usage;
    filter_ = filter;
    level_count_ = levels;
    pool_ = pool;
    width_ = width;
    height_ = height;
    format_ = format;
    dirty_ = false;

    if (pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM) {
        // One object serves as both copies; the video copy holds a reference of its own.
        staging_ = d.create_direct3d_texture(width, height, format, levels, usage, pool);
        if (staging_) {
            staging_->AddRef();
            d3d_object_ = staging_;
        }
    } else if (!(usage & D3DUSAGE_DEPTHSTENCIL)) {
        // Outside the managed and system-memory pools only the staging copy is made here, and the
        // video copy waits for create() without arguments. Depth-stencil textures get no staging
        // copy.
        staging_ = d.create_direct3d_texture(width, height, format, levels, 0, D3DPOOL_SYSTEMMEM);
    }
    // A request for 0 levels means a full chain, so the real count is asked of Direct3D: 256 by
    // 256 gives 9.
    level_count_ = staging_ ? staging_->GetLevelCount() : 1;

    if (format == D3DFMT_P8 && palette && palette->count > 0) {
        palette_ = *palette;
        PALETTEENTRY entries[256];
        std::uint32_t* words = reinterpret_cast<std::uint32_t*>(entries);
        for (std::uint32_t i = 0; i < 256; ++i) {
            const std::uint8_t* e = i < palette_.count ? palette_.entry(i) : nullptr;
            // Entries past the palette's count, or all of them when its entries are not 4 bytes,
            // become opaque white.
            words[i] = 0xFFFFFFFFu;
            if (e && palette_.entry_size() == 4)
                std::memcpy(&words[i], e, 4);
        }
        palette_slot_ = d.pal_add(entries);
        // Assignment gives the format its own copy of the palette.
        pixel_format_ = oxlin::g::PelFmt(pel_fmt_of(format), &palette_);
    } else {
        pixel_format_ = oxlin::g::PelFmt(pel_fmt_of(format));
    }
    video_newer_.assign(level_count_, false);
    uploaded_.assign(level_count_, false);
}

void Texture::create()
{
    // Managed textures are never remade here, and system-memory ones normally return because
    // video_texture() is their staging object.
    if (pool_ == D3DPOOL_MANAGED || video_texture())
        return;
    d3d_object_ = device()->create_direct3d_texture(width_, height_, format_, level_count_, usage_, pool_);
    std::fill(video_newer_.begin(), video_newer_.end(), false);
    std::fill(uploaded_.begin(), uploaded_.end(), false);
    upload();
}

void Texture::free()
{
    // Only default-pool objects have to go before a device reset. The staging copy stays and
    // refills the video copy later.
    if (pool_ != D3DPOOL_DEFAULT)
        return;
    if (IDirect3DTexture9* video = video_texture()) {
        video->Release();
        d3d_object_ = nullptr;
    }
    // The staging copy is current again and must go up at the next bind.
    if (video_newer_.empty() || !video_newer_[0])
        dirty_ = true;
    std::fill(uploaded_.begin(), uploaded_.end(), false);
}

void Texture::upload()
{
    // Without a video copy (the device was lost when it was made) the change waits for the next bind.
    if (!staging_ || !dirty_ || !video_texture())
        return;
    dirty_ = false;
    // UpdateTexture copies only dirty regions, so the whole texture is marked first. When one
    // object serves as both copies, marking it is enough.
    staging_->AddDirtyRect(nullptr);
    if (staging_ == video_texture())
        return;
    check_res(device()->get_direct3d_device()->UpdateTexture(staging_, video_texture()));
    std::fill(uploaded_.begin(), uploaded_.end(), true);
}

void Texture::bind(DWORD stage)
{
    // The video copy must exist before the upload, and the upload must finish before the texture
    // is set on the stage.
    create();
    Device& d = *device();
    if (format_ == D3DFMT_P8 && has_palette())
        d.set_current_texture_palette(palette_slot_);
    upload();
    IDirect3DBaseTexture9* video = video_texture();
    if (d.texture(stage) != video)
        d.set_texture(stage, video);
}

unsigned Texture::memory_size()
{
    IDirect3DTexture9* video = video_texture();
    if (!video)
        return 0;
    unsigned total = 0;
    const DWORD levels = video->GetLevelCount();
    for (DWORD level = 0; level < levels; ++level) {
        D3DSURFACE_DESC desc{};
        check_res(video->GetLevelDesc(level, &desc));
        // For example, a 2-byte format at 256 by 256 with a second level takes 131072 + 32768 =
        // 163840 bytes.
        total += n_bytes(desc.Format) * desc.Width * desc.Height;
    }
    return total;
}

Surface* Texture::level_surface(unsigned level)
{
    IDirect3DSurface9* surface = nullptr;
    if (staging_) {
        const HRESULT hr = staging_->GetSurfaceLevel(level, &surface);
        if (FAILED(hr))
            surface = nullptr;
        check_res(hr);
    }
    // The Surface takes over the reference that GetSurfaceLevel added. Without a staging copy it
    // wraps null and its locks hold no bits.
    return new Surface(surface, &pixel_format_);
}

Surface* Texture::get_surface(unsigned level)
{
    // Levels marked newer in video memory are copied back first, so the caller does not read stale
    // staging bits.
    read_back();
    return level_surface(level);
}

void Texture::generate_mip_levels()
{
    if (level_count_ < 2 || format_ == D3DFMT_DXT1 || format_ == D3DFMT_DXT2 || format_ == D3DFMT_DXT3 ||
        format_ == D3DFMT_DXT4 || format_ == D3DFMT_DXT5)
        return;
    if (!staging_)
        return;
    read_back();
    std::unique_ptr<Surface> previous(level_surface(0));
    unsigned w = width_, h = height_;
    // Sides halve separately and stop at 1: 8 by 2 becomes 4 by 1, 2 by 1, then 1 by 1. Each level
    // is the source of the next, so the previous surface is kept until the resize is done.
    for (unsigned level = 1; level < level_count_; ++level) {
        if (w > 1)
            w /= 2;
        if (h > 1)
            h /= 2;
        std::unique_ptr<Surface> next(level_surface(level));
        next->resize(previous.get(), static_cast<int>(w), static_cast<int>(h), filter_);
        previous = std::move(next);
    }
    previous.reset();
    // Only the staging copy was changed, so the next bind has to upload it.
    dirty_ = true;
    staging_->AddDirtyRect(nullptr);
}

void Texture::read_back()
{
    IDirect3DTexture9* video = video_texture();
    // With a single shared object, or with either copy absent, there is nothing to copy back.
    if (!video || !staging_ || video == staging_)
        return;
    IDirect3DDevice9* d = device()->get_direct3d_device();
    for (unsigned level = 0; level < video_newer_.size(); ++level) {
        if (!video_newer_[level])
            continue;
        video_newer_[level] = false;
        IDirect3DSurface9* from = nullptr;
        IDirect3DSurface9* to = nullptr;
        video->GetSurfaceLevel(level, &from);
        staging_->GetSurfaceLevel(level, &to);
        if (from && to) {
            if (usage_ & D3DUSAGE_RENDERTARGET)
                d->GetRenderTargetData(from, to);
            else
                d->UpdateSurface(from, nullptr, to, nullptr);
        }
        // GetSurfaceLevel adds a reference to each surface it returns, so each is released even
        // when the other was not obtained.
        if (from)
            from->Release();
        if (to)
            to->Release();
    }
}

} // namespace oxlin::g::d3d
