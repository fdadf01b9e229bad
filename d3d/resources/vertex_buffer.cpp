/*
 * Nothing is allocated by init(), which only records size, usage and pool; lock() and
 * bind_stream() call create() first. After free() drops a default-pool buffer, the next such call
 * makes a new one from the recorded values.
 */
#include "d3d/resources/vertex_buffer.h"

#include "d3d/device/device.h"
#include "d3d/core/excd3d.h"

namespace oxlin::g::d3d {

VertexBuffer::VertexBuffer(Device* device) : ResourceD3D(device) {}

VertexBuffer::~VertexBuffer()
{
    free();
    ranges_.clear();
}

void VertexBuffer::init(unsigned size, DWORD usage, D3DPOOL pool)
{
    // For example, 100 gives 99 | 31 = 127, plus 1 is 128, while 64 stays 64.
    size_ = size == 0 ? 0 : ((size - 1) | 31u) + 1;
    usage_ = usage;
    pool_ = pool;
    write_position_ = 0;
    ranges_.assign(1, {0u, size_});
}

void VertexBuffer::create()
{
    if (!d3d_object_ && device())
        d3d_object_ = device()->create_vertex_buffer(size_, usage_, 0, pool_);
}

void VertexBuffer::free()
{
    if (d3d_object_ && pool_ == D3DPOOL_DEFAULT) {
        d3d_object_->Release();
        // Null is what lets create() make the buffer again.
        d3d_object_ = nullptr;
    }
}

void* VertexBuffer::lock(unsigned offset, unsigned size, DWORD flags)
{
    create();
    // The device was lost when the buffer was to be made: there is nothing to write into.
    IDirect3DVertexBuffer9* b = buffer();
    if (!b)
        return nullptr;
    void* data = nullptr;
    const HRESULT hr = b->Lock(offset, size, &data, flags);
    if (FAILED(hr))
        data = nullptr;
    check_res(hr);
    ++lock_count_;
    // Only append-style locks move the position: NOOVERWRITE at offset 96 for 64 bytes leaves it
    // at 160.
    if (flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE))
        write_position_ = offset + size;
    return data;
}

void VertexBuffer::unlock()
{
    IDirect3DVertexBuffer9* b = buffer();
    if (!b)
        return;
    check_res(b->Unlock());
    // The count is unsigned, so going below zero would wrap.
    if (lock_count_ > 0)
        --lock_count_;
}

void VertexBuffer::bind_stream(unsigned, unsigned stride, unsigned offset)
{
    create();
    device()->set_stream_source(0, buffer(), stride, offset);
}

} // namespace oxlin::g::d3d
