// Direct3D objects made through the device, the dynamic vertex-buffer pool and the palette table.
#include <algorithm>
#include <cstring>

#include "d3d/core/d3d_log.h"
#include "d3d/device/device.h"
#include "d3d/core/excd3d.h"
#include "d3d/resources/vertex_buffer.h"

namespace oxlin::g::d3d {

// Width, height and format go to CreateTexture as given: neither adjust_texture_size nor
// find_texture_format is called here, so a caller that needs a fitted size or a substitute format
// must ask for it first.
IDirect3DTexture9* Device::create_direct3d_texture(UINT width, UINT height, D3DFORMAT format, UINT levels, DWORD usage,
                                                   D3DPOOL pool)
{
    log("--- end Device::create_direct3d_texture() ---");
    log("texture size is %dx%d", static_cast<int>(width), static_cast<int>(height));
    log("texture D3DFORMAT is %s", format_name(format).c_str());
    log("texture D3DPOOL is %d", static_cast<int>(pool));
    log("texture usage is %d", static_cast<int>(usage));
    log("calling m_device_p->CreateTexture()...");
    IDirect3DTexture9* texture = nullptr;
    const HRESULT hr = device_->CreateTexture(width, height, levels, usage, format, pool, &texture, nullptr);
    // Cleared before check_res, so that if check_res returns on a failed result the caller gets
    // null and not a stale pointer.
    if (FAILED(hr))
        texture = nullptr;
    check_res(hr);
    log("--- end Device::create_direct3d_texture() ---");
    return texture;
}

IDirect3DVertexBuffer9* Device::create_vertex_buffer(UINT size, DWORD usage, DWORD fvf, D3DPOOL pool)
{
    log("--- begin Device::create_vertex_buffer() ---");
    log("calling m_device_p->CreateVertexBuffer()");
    log("size  = %d", static_cast<int>(size));
    log("usage = 0x0%08X", static_cast<unsigned>(usage));
    log("fvf   = 0x0%08X", static_cast<unsigned>(fvf));
    log("pool  = 0x0%08X", static_cast<unsigned>(pool));
    IDirect3DVertexBuffer9* buffer = nullptr;
    const HRESULT hr = device_->CreateVertexBuffer(size, usage, fvf, pool, &buffer, nullptr);
    if (FAILED(hr))
        buffer = nullptr;
    check_res(hr);
    log("--- end Device::create_vertex_buffer() ---");
    return buffer;
}

// Called after the pool has changed, so the sum includes the buffer just added or enlarged.
void Device::log_pool_summary() const
{
    unsigned long long total = 0;
    for (const auto& buffer : resources_->dynamic_vertex_buffers)
        total += buffer->size();
    log("Summary size of dynamic vertex buffers = %d in %d buffers", static_cast<int>(total),
        static_cast<int>(resources_->dynamic_vertex_buffers.size()));
}

// Hands out the first pool buffer that is not locked, enlarging it if needed, and adds a new one
// only when all are locked. The pool keeps ownership, and nothing here marks the buffer as taken:
// until the caller locks it, the next call returns the same one. Do not keep the pointer across
// calls, because a larger request may replace the buffer behind it.
VertexBuffer* Device::get_dynamic_vertex_buffer(DWORD, UINT stride, UINT count, DWORD usage)
{
    // The floor of 10000 vertices keeps small requests from causing replacements: a stride of 24
    // with 6 vertices asks for 240000 bytes.
    count = std::max<UINT>(count, 10000);
    // Usage matters only when a buffer is made; a reused one keeps the flags it was created with.
    usage |= D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;
    const UINT wanted = stride * count;
    auto& pool = resources_->dynamic_vertex_buffers;
    for (auto& buffer : pool) {
        if (buffer->lock_count() != 0)
            continue;
        // A replacement gets exactly the wanted size, without the 500 spare bytes of a newly added
        // buffer.
        if (buffer->size() < wanted) {
            boost::shared_ptr<VertexBuffer> bigger(new VertexBuffer(this));
            bigger->init(wanted, usage, D3DPOOL_DEFAULT);
            buffer = bigger;
            log_pool_summary();
        }
        return buffer.get();
    }
    boost::shared_ptr<VertexBuffer> added(new VertexBuffer(this));
    // Some slack, so that a slightly larger request next time does not replace it.
    added->init(wanted + 500, usage, D3DPOOL_DEFAULT);
    pool.push_back(added);
    log_pool_summary();
    return added.get();
}

// Takes the lowest free slot, or appends one when all are in use: flags {true, false, true} give
// slot 1, three true flags give slot 3. The number returned is also the Direct3D palette number.
unsigned Device::pal_add(const PALETTEENTRY entries[256])
{
    auto& in_use = resources_->palette_in_use;
    auto& palettes = resources_->palettes;
    const auto free_slot = std::find(in_use.begin(), in_use.end(), false);
    std::size_t slot = static_cast<std::size_t>(free_slot - in_use.begin());
    if (free_slot == in_use.end()) {
        if (in_use.size() >= DeviceResources::max_palettes)
            OX_THROW_AT((SourceLocation{"src/d3d/Device", 2804, "oxlin::g::d3d::Device::pal_add"}),
                        oxlin::Exception("d3d::TextureContext::pal_add. No more space for palette."));
        // Both vectors grow together, so that one slot number indexes either.
        in_use.push_back(false);
        palettes.emplace_back();
    }
    if (!palettes[slot])
        palettes[slot] = std::make_unique<DeviceResources::PaletteEntries>();
    in_use[slot] = true;
    std::memcpy(palettes[slot]->data(), entries, sizeof(DeviceResources::PaletteEntries));
    check_res(device_->SetPaletteEntries(static_cast<UINT>(slot), palettes[slot]->data()));
    return static_cast<unsigned>(slot);
}

// Clears the flag alone; the entries stay allocated for the next pal_add that gets this slot. A
// slot beyond the table is ignored.
void Device::pal_remove(unsigned slot)
{
    if (slot < resources_->palette_in_use.size())
        resources_->palette_in_use[slot] = false;
}

void Device::set_palette_entries(unsigned slot, const PALETTEENTRY* entries)
{
    check_res(device_->SetPaletteEntries(slot, entries));
}

void Device::set_current_texture_palette(unsigned slot) { check_res(device_->SetCurrentTexturePalette(slot)); }

} // namespace oxlin::g::d3d
