#pragma once
// Textures and surfaces of the device layer, and its view of texture formats.
//
// A Texture keeps a system-memory staging copy that software reads and writes and, for the default pool, a
// video-memory copy made lazily at bind time and uploaded from the staging copy once per change; managed and
// system-memory textures are one object. A Surface shows one Direct3D surface as an oxlin::g::Image, so that the
// software pixel operations and the resampler work on texture levels and render targets directly.
#include <cstdint>
#include <vector>

#include "imaging/image.h"
#include "d3d/resources/resource.h"

namespace oxlin::g::d3d {

// Bytes per texel (block-compressed formats count 1); throws oxlin::Exception "d3d::n_bytes(unknown format)" for
// any other format.
unsigned n_bytes(D3DFORMAT format);
// The oxlin::g::PelFmt type code of a format; 0 for formats the software imaging cannot read.
int pel_fmt_of(D3DFORMAT format);

class Surface : public oxlin::g::Image {
public:
    // Takes over the reference of `surface` (which may be null). Without a pixel format the surface's own is
    // used.
    Surface(IDirect3DSurface9* surface, const oxlin::g::PelFmt* format);
    ~Surface() override;

    // Not supported: a surface cannot be copied. Throws oxlin::Exception.
    std::unique_ptr<oxlin::g::Image> clone() override;
    void alloc() override {}
    void free() override {}
    // Over a null surface the lock holds no bits.
    void lock(Lock& lock, const oxlin::g::Rect* r, int mode) override;
    void unlock(Lock& lock) override;

    IDirect3DSurface9* surface() const { return surface_; }
    D3DFORMAT d3d_format() const { return d3d_format_; }
    DWORD usage() const { return usage_; }

private:
    IDirect3DSurface9* surface_;
    D3DFORMAT d3d_format_ = D3DFMT_UNKNOWN;
    DWORD usage_ = 0;
};

class Texture : public BaseTexture {
public:
    explicit Texture(Device* device);
    ~Texture() override;

    // Fits the size to the device, substitutes the format, and makes the staging copy (and, outside the default
    // pool, the one Direct3D texture). A P8 texture with a palette takes a device palette slot.
    void create(unsigned width, unsigned height, D3DFORMAT format, unsigned levels, D3DPOOL pool, DWORD usage,
                int filter, const oxlin::g::Palette* palette);
    void create() override;
    void free() override;
    void bind(DWORD stage) override;
    unsigned memory_size() override;

    // Level `level` of the staging copy; the caller deletes it. Without a staging copy the surface is over null.
    Surface* get_surface(unsigned level);
    // Makes every level below the first from the one above it, in software.
    void generate_mip_levels();
    void upload();
    void read_back();
    // Releases both textures and gives back the palette slot.
    void release_all();

    IDirect3DTexture9* video_texture() const { return static_cast<IDirect3DTexture9*>(d3d_object_); }
    IDirect3DTexture9* staging_texture() const { return staging_; }
    unsigned width() const { return width_; }
    unsigned height() const { return height_; }
    D3DFORMAT format() const { return format_; }
    D3DPOOL pool() const { return pool_; }
    DWORD usage() const { return usage_; }
    unsigned level_count() const { return level_count_; }
    unsigned palette_slot() const { return palette_slot_; }
    bool dirty() const { return dirty_; }
    bool uploaded(unsigned level) const { return level < uploaded_.size() && uploaded_[level]; }
    const oxlin::g::PelFmt& pixel_format() const { return pixel_format_; }

private:
    // The Direct3D surface of a staging level, wrapped; no read-back.
    Surface* level_surface(unsigned level);
    bool has_palette() const { return format_ == D3DFMT_P8 && palette_.count > 0; }

    IDirect3DTexture9* staging_ = nullptr;
    unsigned palette_slot_ = 0;
    unsigned level_count_ = 0;
    std::vector<bool> video_newer_;
    std::vector<bool> uploaded_;
    unsigned width_ = 0;
    unsigned height_ = 0;
    oxlin::g::PelFmt pixel_format_;
    D3DFORMAT format_ = D3DFMT_UNKNOWN;
    oxlin::g::Palette palette_;
    D3DPOOL pool_ = D3DPOOL_SYSTEMMEM;
    DWORD usage_ = 0;
    int filter_ = 1;
    bool dirty_ = false;
};

} // namespace oxlin::g::d3d
