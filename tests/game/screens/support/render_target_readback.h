#pragma once
// The device's render target read back into memory, for tests that compare what a real device drew with the
// software path's picture.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win32.h"

namespace oxlin::brackenfold::testing {

// The render target's pixels as ARGB, row 0 at the top; empty (width and height untouched) when it cannot be read.
inline std::vector<std::uint32_t> read_back_render_target(IDirect3DDevice9* device, int& width, int& height)
{
    std::vector<std::uint32_t> out;
    IDirect3DSurface9* target = nullptr;
    if (device == nullptr || device->GetRenderTarget(0, &target) != D3D_OK || target == nullptr)
        return out;
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    if (device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                            nullptr) == D3D_OK &&
        device->GetRenderTargetData(target, copy) == D3D_OK) {
        D3DLOCKED_RECT locked{};
        if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            width = static_cast<int>(desc.Width);
            height = static_cast<int>(desc.Height);
            out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            for (int y = 0; y < height; ++y)
                std::memcpy(&out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)],
                            static_cast<const std::uint8_t*>(locked.pBits) +
                                static_cast<std::ptrdiff_t>(y) * locked.Pitch,
                            static_cast<std::size_t>(width) * 4);
            copy->UnlockRect();
        }
    }
    if (copy != nullptr)
        copy->Release();
    target->Release();
    return out;
}

} // namespace oxlin::brackenfold::testing
