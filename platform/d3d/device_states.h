#pragma once
// The states of a Direct3D 9 device as the API keeps them: render, texture-stage and sampler states from the
// documented defaults, transforms, the scissor rectangle, the vertex format and the palettes. The device front end
// (device_front.h) keeps its states here, so that what a call stores and what it refuses is the same whichever
// backend runs; the checks of the resources' locks, which each backend's objects make, share the helpers below.
#include <array>
#include <cstddef>
#include <map>

#include "platform/d3d9/d3d9.h"

namespace platform::d3d {

struct DeviceStates {
    static constexpr UINT stage_count = 8;
    static constexpr UINT sampler_count = 16;

    // The defaults a new or reset device starts from; the transforms and palettes are dropped.
    void reset();

    HRESULT set_transform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    // A transform never set is the identity.
    HRESULT get_transform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const;
    HRESULT set_render_state(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT get_render_state(D3DRENDERSTATETYPE state, DWORD* value) const;
    HRESULT set_stage_state(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT get_stage_state(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const;
    HRESULT set_sampler_state(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    HRESULT get_sampler_state(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) const;
    HRESULT set_palette_entries(UINT palette, const PALETTEENTRY* entries);
    HRESULT get_palette_entries(UINT palette, PALETTEENTRY* entries) const;
    // Only a palette whose entries were set can become the current one.
    HRESULT set_current_palette(UINT palette);
    HRESULT get_current_palette(UINT* palette) const;
    HRESULT set_scissor(const RECT* rect);
    HRESULT get_scissor(RECT* rect) const;
    HRESULT get_fvf(DWORD* value) const;

    std::array<DWORD, 256> render{};
    std::array<std::array<DWORD, 33>, stage_count> stages{};
    std::array<std::array<DWORD, 14>, sampler_count> samplers{};
    std::map<DWORD, D3DMATRIX> transforms;
    RECT scissor{};
    DWORD fvf = 0;
    std::map<UINT, std::array<PALETTEENTRY, 256>> palettes;
    UINT current_palette = 0xFFFF;
};

// Helpers both backends share.

// Holds a new COM object in place of the old one, counting both.
template <class T>
void replace(T*& held, T* value)
{
    if (value)
        value->AddRef();
    if (held)
        held->Release();
    held = value;
}

// The vertices a draw of count primitives reads; 0 for an unknown primitive type.
inline UINT vertex_count(D3DPRIMITIVETYPE type, UINT count)
{
    if (count == 0)
        return 0;
    switch (type) {
    case D3DPT_POINTLIST:
        return count;
    case D3DPT_LINELIST:
        return 2 * count;
    case D3DPT_LINESTRIP:
        return count + 1;
    case D3DPT_TRIANGLELIST:
        return 3 * count;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return count + 2;
    default:
        return 0;
    }
}

// A non-empty rectangle wholly inside a width x height surface.
inline bool inside(const RECT& r, UINT width, UINT height)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && static_cast<UINT>(r.right) <= width &&
           static_cast<UINT>(r.bottom) <= height;
}

inline bool known_primitive(D3DPRIMITIVETYPE type) { return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN; }

// A vertex-buffer lock of size bytes from offset inside a buffer of length bytes; size 0 locks from the offset to
// the end, as in Direct3D 9.
inline bool inside_buffer(UINT offset, UINT size, std::size_t length)
{
    return offset <= length && (size == 0 || static_cast<std::size_t>(offset) + size <= length);
}

} // namespace platform::d3d
