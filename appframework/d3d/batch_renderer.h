#pragma once
// The vertices of the drawing interface and how they reach the device.
//
// Two vertex formats, both with two sets of texture coordinates (the second feeds stage 1): transformed 2D
// vertices in screen space and untransformed 3D ones. BatchRenderer appends vertices into a pooled dynamic vertex
// buffer, NOOVERWRITE while the buffer has room and DISCARD from its start when it has not, and draws what is
// pending whenever the next group does not fit. The vertex lists hold 100 vertices without allocating, and the
// polygon clipper (one plane per pass) cuts them against a rectangle or the unit square of texture space.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include "d3d/device/device.h"
#include "d3d/resources/vertex_buffer.h"

// The vertex formats keep their Direct3D names.
struct _D3DTLVERTEX {
    static constexpr DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2; // 0x2C4
    float x = 0;
    float y = 0;
    float z = 0;
    float rhw = 1;
    std::uint32_t diffuse = 0;
    std::uint32_t specular = 0;
    float tu = 0;
    float tv = 0;
    float tu2 = 0;
    float tv2 = 0;
};
static_assert(sizeof(_D3DTLVERTEX) == 40);

struct _D3DVERTEX {
    static constexpr DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2; // 0x2C2
    float x = 0;
    float y = 0;
    float z = 0;
    std::uint32_t diffuse = 0;
    std::uint32_t specular = 0;
    float tu = 0;
    float tv = 0;
    float tu2 = 0;
    float tv2 = 0;
};
static_assert(sizeof(_D3DVERTEX) == 36);

namespace oxlin::g::d3d {

// Sets the FVF only when the device's current one differs.
inline void set_fvf_if_needed(Device& device, DWORD fvf)
{
    if (device.get_direct3d_device() != nullptr && device.fvf() != fvf)
        device.set_fvf(fvf);
}

// Changes one render state for a scope: made with the cached value, it sets that value back on destruction when
// the cache has moved.
class ScopedRenderState {
public:
    ScopedRenderState(Device& device, D3DRENDERSTATETYPE state)
        : device_(device), state_(state), saved_(device.render_state(state))
    {
    }
    ~ScopedRenderState()
    {
        if (device_.render_state(state_) != saved_)
            device_.set_render_state(state_, saved_);
    }
    ScopedRenderState(const ScopedRenderState&) = delete;
    ScopedRenderState& operator=(const ScopedRenderState&) = delete;

    // Sets the state when the cache differs.
    void set(DWORD value)
    {
        if (device_.render_state(state_) != value)
            device_.set_render_state(state_, value);
    }

private:
    Device& device_;
    D3DRENDERSTATETYPE state_;
    DWORD saved_;
};

template <class V>
class BatchRenderer {
public:
    // The most vertices one lock reserves; larger groups are written in whole triangles of at most this many.
    static constexpr std::uint32_t max_lock_vertices = 60000;
    static constexpr std::uint32_t vertex_size = sizeof(V);

    BatchRenderer() = default;
    explicit BatchRenderer(D3DPRIMITIVETYPE type) : primitive_type_(static_cast<int>(type)) {}
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;
    virtual ~BatchRenderer()
    {
        if (open_)
            end();
    }

    void set_primitive_type(D3DPRIMITIVETYPE type) { primitive_type_ = static_cast<int>(type); }

    // Nothing when open. Reserves triangles x 3 vertices per lock (60000 when that exceeds 65534).
    void begin(Device* device, std::uint32_t triangles)
    {
        if (open_)
            return;
        device_ = device;
        const std::uint64_t wanted = static_cast<std::uint64_t>(triangles) * 3;
        capacity_ = wanted <= 65534 ? static_cast<std::uint32_t>(wanted) : max_lock_vertices;
        fetch_buffer();
        start_vertex_ = 0;
        lock();
        open_ = true;
    }

    // One whole vertex past the buffer's write position, or the start of the buffer with DISCARD when the
    // capacity does not fit behind it.
    void lock()
    {
        pending_ = 0;
        locked_ = nullptr;
        if (buffer_ == nullptr)
            return;
        const std::uint32_t used = buffer_->write_position();
        const std::uint32_t next = (used / vertex_size + 1) * vertex_size;
        const std::uint64_t bytes = static_cast<std::uint64_t>(capacity_) * vertex_size;
        if (buffer_->size() < next + bytes) {
            locked_ = static_cast<V*>(buffer_->lock(0, static_cast<unsigned>(bytes), D3DLOCK_DISCARD));
            lock_offset_ = 0;
            start_vertex_ = 0;
        } else {
            locked_ = static_cast<V*>(buffer_->lock(next, static_cast<unsigned>(bytes), D3DLOCK_NOOVERWRITE));
            lock_offset_ = next;
            start_vertex_ = used / vertex_size + 1;
        }
    }

    void draw_pending()
    {
        if (device_ == nullptr)
            return;
        std::uint32_t count = 0;
        switch (primitive_type_) {
        case D3DPT_LINELIST:
            count = pending_ / 2;
            break;
        case D3DPT_TRIANGLELIST:
            count = pending_ / 3;
            break;
        case D3DPT_POINTLIST:
            count = pending_;
            break;
        default:
            count = pending_ >= 2 ? pending_ - 2 : 0;
            break;
        }
        if (count > 0)
            device_->draw_primitive(static_cast<D3DPRIMITIVETYPE>(primitive_type_), start_vertex_, count);
    }

    void end()
    {
        unlock_buffer();
        if (pending_ > 0)
            draw_pending();
        pending_ = 0;
        open_ = false;
    }

    // Appends a group; a group that does not fit behind what is pending is preceded by a draw and a new lock.
    // Groups above max_lock_vertices go in whole triangles of at most that many, each drawn before the next.
    void append(const V* vertices, std::uint32_t count)
    {
        while (count > max_lock_vertices) {
            write(vertices, max_lock_vertices);
            flush();
            vertices += max_lock_vertices;
            count -= max_lock_vertices;
        }
        if (count > 0)
            write(vertices, count);
    }

    // Unlocks, draws what is pending and locks again: what came before is drawn with the states now set.
    void flush()
    {
        unlock_buffer();
        if (pending_ > 0)
            draw_pending();
        lock();
    }

    Device* device() const { return device_; }
    std::uint32_t capacity() const { return capacity_; }
    std::uint32_t start_vertex() const { return start_vertex_; }
    std::uint32_t lock_offset() const { return lock_offset_; }
    std::uint32_t pending() const { return pending_; }
    int primitive_type() const { return primitive_type_; }
    bool is_open() const { return open_; }
    VertexBuffer* vertex_buffer() const { return buffer_; }

private:
    void fetch_buffer()
    {
        buffer_ = device_ ? device_->get_dynamic_vertex_buffer(V::fvf, vertex_size, capacity_, 0) : nullptr;
        if (device_ == nullptr || buffer_ == nullptr)
            return;
        set_fvf_if_needed(*device_, V::fvf);
        buffer_->bind_stream(0, vertex_size, 0);
    }

    void unlock_buffer()
    {
        if (buffer_ != nullptr && locked_ != nullptr)
            buffer_->unlock();
        locked_ = nullptr;
    }

    // A group of at most max_lock_vertices.
    void write(const V* vertices, std::uint32_t count)
    {
        if (pending_ + count > capacity_) {
            unlock_buffer();
            if (pending_ > 0)
                draw_pending();
            pending_ = 0;
            if (capacity_ < count) {
                capacity_ = count;
                // The pooled buffer was fetched for the old capacity; a lock of the new one must fit in it.
                if (buffer_ == nullptr || buffer_->size() < static_cast<std::uint64_t>(capacity_) * vertex_size)
                    fetch_buffer();
            }
            lock();
        }
        if (locked_ == nullptr)
            return; // the device could not make the buffer (lost): nothing to write into
        std::memcpy(locked_ + pending_, vertices, static_cast<std::size_t>(count) * vertex_size);
        pending_ += count;
    }

    Device* device_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t start_vertex_ = 0;
    std::uint32_t lock_offset_ = 0;
    std::uint32_t pending_ = 0;
    int primitive_type_ = INT_MAX;
    bool open_ = false;
    VertexBuffer* buffer_ = nullptr;
    V* locked_ = nullptr;
};

// ---- vertex lists and clipping ----------------------------------------------------------------------------------

template <class V>
class VertexListOf {
public:
    static constexpr std::size_t inline_capacity = 100;

    VertexListOf() = default;
    VertexListOf(const VertexListOf&) = delete;
    VertexListOf& operator=(const VertexListOf&) = delete;

    void push_back(const V& v)
    {
        if (count_ == capacity_)
            grow();
        data_[count_++] = v;
    }
    void clear() { count_ = 0; }
    // Empties the list and gives back a heap block.
    void release()
    {
        count_ = 0;
        heap_.reset();
        data_ = inline_.data();
        capacity_ = inline_capacity;
    }
    void assign(const VertexListOf& other)
    {
        clear();
        for (std::size_t i = 0; i < other.size(); ++i)
            push_back(other[i]);
    }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::size_t capacity() const { return capacity_; }
    bool on_heap() const { return heap_ != nullptr; }
    V& operator[](std::size_t i) { return data_[i]; }
    const V& operator[](std::size_t i) const { return data_[i]; }
    V* data() { return data_; }
    const V* data() const { return data_; }

private:
    void grow()
    {
        const std::size_t bigger = capacity_ * 2;
        std::unique_ptr<V[]> block(new V[bigger]);
        std::copy(data_, data_ + count_, block.get());
        heap_ = std::move(block);
        data_ = heap_.get();
        capacity_ = bigger;
    }

    std::array<V, inline_capacity> inline_{};
    std::unique_ptr<V[]> heap_;
    V* data_ = inline_.data();
    std::size_t count_ = 0;
    std::size_t capacity_ = inline_capacity;
};

using TLVertexList = VertexListOf<_D3DTLVERTEX>;
using VertexList = VertexListOf<_D3DVERTEX>;

// The vertex component a clip plane cuts: position or the first texture coordinates.
enum ClipComponent : int { ClipX = 0, ClipY = 1, ClipZ = 2, ClipU = 3, ClipV = 4 };
// A lower plane keeps component >= value, an upper plane component < value.
enum ClipSide : int { ClipKeepAbove = 0, ClipKeepBelow = 1 };

namespace detail {

template <class V>
float component(const V& v, int c)
{
    switch (c) {
    case ClipX:
        return v.x;
    case ClipY:
        return v.y;
    case ClipZ:
        return v.z;
    case ClipU:
        return v.tu;
    default:
        return v.tv;
    }
}

inline float lerp(float a, float b, float t) { return a + t * (b - a); }

inline std::uint32_t lerp_colour(std::uint32_t p, std::uint32_t q, float t)
{
    if (p == q)
        return p;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = static_cast<float>((p >> shift) & 0xFF);
        const float b = static_cast<float>((q >> shift) & 0xFF);
        out |= (static_cast<std::uint32_t>(static_cast<int>(lerp(a, b, t))) & 0xFF) << shift;
    }
    return out;
}

template <class V>
V intersect(const V& p, const V& q, int c, float value)
{
    const float pc = component(p, c);
    const float t = (value - pc) / (component(q, c) - pc);
    V out = p;
    out.x = lerp(p.x, q.x, t);
    out.y = lerp(p.y, q.y, t);
    out.z = lerp(p.z, q.z, t);
    if constexpr (requires { out.rhw; })
        out.rhw = lerp(p.rhw, q.rhw, t);
    out.tu = lerp(p.tu, q.tu, t);
    out.tv = lerp(p.tv, q.tv, t);
    out.tu2 = lerp(p.tu2, q.tu2, t);
    out.tv2 = lerp(p.tv2, q.tv2, t);
    out.diffuse = lerp_colour(p.diffuse, q.diffuse, t);
    return out;
}

} // namespace detail

// One Sutherland-Hodgman pass: `out` receives the part of the polygon on the kept side of the plane.
template <class V>
void ClipPolygon(const VertexListOf<V>& in, int component, float value, int side, VertexListOf<V>& out)
{
    out.clear();
    const std::size_t n = in.size();
    if (n < 2)
        return;
    auto inside = [&](const V& v) {
        const float c = detail::component(v, component);
        return side == ClipKeepAbove ? c >= value : c < value;
    };
    const V* p = &in[n - 1];
    bool p_in = inside(*p);
    for (std::size_t i = 0; i < n; ++i) {
        const V& q = in[i];
        const bool q_in = inside(q);
        if (p_in && q_in) {
            out.push_back(q);
        } else if (p_in) {
            out.push_back(detail::intersect(*p, q, component, value));
        } else if (q_in) {
            out.push_back(detail::intersect(*p, q, component, value));
            out.push_back(q);
        }
        p = &q;
        p_in = q_in;
    }
}

// Clips the polygon in place to u and v in [0, 1).
template <class V>
void ClipToTextureSpace(VertexListOf<V>& list)
{
    VertexListOf<V> other;
    ClipPolygon(list, ClipU, 0.0f, ClipKeepAbove, other);
    ClipPolygon(other, ClipV, 0.0f, ClipKeepAbove, list);
    ClipPolygon(list, ClipU, 1.0f, ClipKeepBelow, other);
    ClipPolygon(other, ClipV, 1.0f, ClipKeepBelow, list);
}

// Clips the screen-space polygon to the rectangle (x, y, width, height; right and bottom exclusive) and draws
// what remains as a fan.
void ClipToRectAndDraw(int x, int y, int width, int height, const TLVertexList& list, Device& device);

} // namespace oxlin::g::d3d
