#pragma once
// The device layer's vertex buffer: a Resource that makes its Direct3D buffer on first lock or bind, loses it at
// device loss when it lives in the default pool, and keeps a write position, so that a batcher can append
// vertices with NOOVERWRITE locks while they fit and start over at offset 0 with a DISCARD lock when they do not.
#include <utility>
#include <vector>

#include "d3d/resources/resource.h"

namespace oxlin::g::d3d {

class VertexBuffer : public ResourceD3D {
public:
    explicit VertexBuffer(Device* device);
    ~VertexBuffer() override;

    // Size rounded up to a multiple of 32 bytes; write position 0. Leaves an existing Direct3D buffer alone.
    void init(unsigned size, DWORD usage, D3DPOOL pool);
    void create() override;
    void free() override;

    // The locked bytes. Null, with no lock counted, when the device could not make the buffer.
    void* lock(unsigned offset, unsigned size, DWORD flags);
    void unlock();
    // Always binds stream 0, whatever `stream` says.
    void bind_stream(unsigned stream, unsigned stride, unsigned offset);
    // No room left: the next append discards from offset 0.
    void rewind() { write_position_ = size_; }

    unsigned size() const { return size_; }
    unsigned lock_count() const { return lock_count_; }
    unsigned write_position() const { return write_position_; }
    DWORD usage() const { return usage_; }
    D3DPOOL pool() const { return pool_; }
    IDirect3DVertexBuffer9* buffer() const { return static_cast<IDirect3DVertexBuffer9*>(d3d_object_); }

private:
    unsigned write_position_ = 0;
    DWORD usage_ = 0;
    D3DPOOL pool_ = D3DPOOL_DEFAULT;
    unsigned size_ = 0;
    unsigned lock_count_ = 0;
    std::vector<std::pair<unsigned, unsigned>> ranges_;
};

} // namespace oxlin::g::d3d
