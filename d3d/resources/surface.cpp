// Direct3D surfaces as software images, and the texel sizes and pixel-format codes of the Direct3D formats.
#include "d3d/resources/texture.h"

#include "d3d/core/excd3d.h"
#include "oxlin/core/exception.h"
#include "platform/d3d/format_sizes.h"

namespace oxlin::g::d3d {

unsigned n_bytes(D3DFORMAT format)
{
    // The device layer answers the Direct3D 8 formats it was written for; the newer ones are refused.
    const ::platform::d3d::FormatSize* row = ::platform::d3d::find_format_size(format);
    // A format that is in the table but not marked as Direct3D 8 throws just like an unknown one.
    if (row != nullptr && row->direct3d8)
        return row->bytes;
    OX_THROW_AT((SourceLocation{"src/d3d/d3d", 209, "oxlin::g::d3d::n_bytes"}),
                oxlin::Exception("d3d::n_bytes(unknown format)"));
}

int pel_fmt_of(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_R8G8B8:
        return 1;
    case D3DFMT_X8R8G8B8:
        return 2;
    case D3DFMT_A8R8G8B8:
        return 3;
    case D3DFMT_R5G6B5:
        return 4;
    case D3DFMT_X1R5G5B5:
        return 5;
    // DXT1 shares the code of the 16-bit format with one alpha bit, and DXT2 to DXT5 below share
    // that of A8R8G8B8, so different formats can return the same code.
    case D3DFMT_A1R5G5B5:
    case D3DFMT_DXT1:
        return 6;
    case D3DFMT_X4R4G4B4:
        return 7;
    case D3DFMT_A4R4G4B4:
        return 8;
    case D3DFMT_P8:
        return 9;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return 3;
    default:
        return 0;
    }
}

Surface::Surface(IDirect3DSurface9* surface, const oxlin::g::PelFmt* pixel_format) : surface_(surface)
{
    if (!surface_) {
        if (pixel_format)
            format = *pixel_format;
        return;
    }
    D3DSURFACE_DESC desc{};
    try {
        check_res(surface_->GetDesc(&desc));
    } catch (...) {
        // The destructor does not run when a constructor throws, so the reference taken over must
        // be released here.
        surface_->Release();
        surface_ = nullptr;
        throw;
    }
    width = static_cast<std::int32_t>(desc.Width);
    height = static_cast<std::int32_t>(desc.Height);
    d3d_format_ = desc.Format;
    usage_ = desc.Usage;
    // A caller's format wins over the one derived from the description; Texture passes its own
    // this way, which for P8 can carry a palette.
    format = pixel_format ? *pixel_format : oxlin::g::PelFmt(pel_fmt_of(desc.Format));
}

Surface::~Surface()
{
    if (surface_)
        surface_->Release();
}

std::unique_ptr<oxlin::g::Image> Surface::clone()
{
    OX_THROW_AT((SourceLocation{"src/d3d/Surface", __LINE__, "oxlin::g::d3d::Surface::clone"}),
                oxlin::Exception("d3d::Surface::clone. Not supported."));
}

void Surface::lock(Lock& l, const oxlin::g::Rect* r, int mode)
{
    // No rectangle means the whole surface.
    const oxlin::g::Rect area = r ? *r : oxlin::g::Rect{0, 0, width, height};
    l.image = this;
    l.rect = area;
    l.mode = mode;
    l.buffer = nullptr;
    l.pitch = 0;
    if (!surface_)
        return;
    // Mode 3 discards the old contents, but only on a dynamic surface; elsewhere it is a plain
    // lock. Mode 1 is read-only, and other modes set no flags.
    DWORD flags = 0;
    if (mode == 3)
        flags = (usage_ & D3DUSAGE_DYNAMIC) ? D3DLOCK_DISCARD : 0;
    else if (mode == 1)
        flags = D3DLOCK_READONLY;
    const RECT rect{area.left, area.top, area.right, area.bottom};
    D3DLOCKED_RECT locked{};
    check_res(surface_->LockRect(&locked, &rect, flags));
    // The buffer is set only after a successful lock, so a failed one leaves it null and unlock
    // then does nothing. It points at the top left of the locked area, not of the surface.
    l.buffer = static_cast<std::uint8_t*>(locked.pBits);
    l.pitch = locked.Pitch;
}

void Surface::unlock(Lock& l)
{
    if (!surface_ || !l.buffer)
        return;
    // Cleared first, so that the lock's destructor does not unlock a second time.
    l.buffer = nullptr;
    check_res(surface_->UnlockRect());
}

} // namespace oxlin::g::d3d
