// Draws: the vertices of a draw decoded by its FVF and brought into clip space (pixel centres on integers, as
// Direct3D has them), and the batch that joins consecutive draws in one state into one GL draw, with strips and
// fans turned into lists. The GL state of a draw is made (and kept) in gl_draw_state.cpp.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/d3d/gl/gl_device.h"
#include "platform/d3d/gl/gl_testing.h"

namespace platform::d3d::gl {

namespace {

// std::nearbyint in the default rounding mode, without its library call for the screen's coordinates: below 2^22
// in magnitude, adding 1.5 x 2^23 leaves no fraction bits, so the sum is rounded to the nearest integer (ties to
// even, as 1.5 x 2^23 is even) and taking it off again is exact.
float nearest_integer(float v)
{
    constexpr float magic = 12582912.0f; // 1.5 x 2^23
    if (std::fabs(v) < 4194304.0f)       // 2^22
        return (v + magic) - magic;
    return std::nearbyint(v);
}

// The last two values of one screen axis brought into clip space, and what they gave: a draw's vertices share
// their columns and rows (a quad has two of each), and each is converted once. Equal floats give equal results
// (0 and -0 as well), and a NaN never matches.
struct AxisMemo {
    float in[2] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
    float out[2] = {0, 0};
    unsigned next = 0;
    template <class F>
    float operator()(float v, F&& f)
    {
        if (v == in[0])
            return out[0];
        if (v == in[1])
            return out[1];
        const float r = f(v);
        in[next] = v;
        out[next] = r;
        next ^= 1u;
        return r;
    }
};

// Floor and ceiling of a value within a million of 0, as ints, without the library's calls.
int floor_int(float v)
{
    const int t = static_cast<int>(v);
    return static_cast<float>(t) > v ? t - 1 : t;
}

int ceil_int(float v)
{
    const int t = static_cast<int>(v);
    return static_cast<float>(t) < v ? t + 1 : t;
}

// A row vector times a matrix, as Direct3D transforms.
void transform(const float in[4], const D3DMATRIX& m, float out[4])
{
    for (int j = 0; j < 4; ++j)
        out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + in[3] * m.m[3][j];
}

} // namespace

float testing::nearest_integer(float v) { return gl::nearest_integer(v); }

namespace {

// A batch that outgrows its store first looks for a larger one in another slot whose own contents fit in the
// smaller: the two slots exchange stores, each keeping its contents. The draws of a frame need not fall into
// the slots they had in the last one (a frame may start with a batch more or less), and so the large store the
// last frame grew stays in use instead of being grown again from a small one by doubling, copy after copy.
// used(i): what slot i holds now (0 for a slot not in use); store and room: a slot's vector and its size.
template <class Slots, class Used, class Store, class Room>
bool take_larger_store(Slots& slots, std::size_t self, std::size_t needed, Used used, Store store, Room room)
{
    const std::size_t mine = used(self);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (i == self || room(i) < needed || used(i) > room(self))
            continue;
        auto& a = store(self);
        auto& b = store(i);
        const std::size_t both = std::max(mine, used(i));
        std::swap_ranges(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(both), b.begin());
        a.swap(b);
        std::swap(room(self), room(i));
        return true;
    }
    return false;
}

} // namespace

void GlDevice::grow_vertices(Batch& batch, std::size_t needed)
{
    const auto self = static_cast<std::size_t>(&batch - batches_.data());
    // A store's first size is made at once: only a batch past it (a rare one) looks through the slots.
    if (needed > 256 && take_larger_store(
                            batches_, self, needed,
                            [&](std::size_t i) { return i < batch_count_ ? batches_[i].vertex_count : std::size_t{0}; },
                            [&](std::size_t i) -> GrowingStore<GlVertex>& { return batches_[i].vertices; },
                            [&](std::size_t i) -> std::size_t& { return batches_[i].vertex_room; }))
        return;
    batch.vertices.resize(std::max({needed, 2 * batch.vertices.size(), std::size_t{256}}));
    batch.vertex_room = batch.vertices.size();
}

void GlDevice::grow_indices(Batch& batch, std::size_t needed)
{
    const auto self = static_cast<std::size_t>(&batch - batches_.data());
    // A store's first size is made at once: only a batch past it (a rare one) looks through the slots.
    if (needed > 384 && take_larger_store(
                            batches_, self, needed,
                            [&](std::size_t i) { return i < batch_count_ ? batches_[i].index_count : std::size_t{0}; },
                            [&](std::size_t i) -> GrowingStore<std::uint32_t>& { return batches_[i].indices; },
                            [&](std::size_t i) -> std::size_t& { return batches_[i].index_room; }))
        return;
    batch.indices.resize(std::max({needed, 2 * batch.indices.size(), std::size_t{384}}));
    batch.index_room = batch.indices.size();
}

GlDevice::Batch& GlDevice::batch_for(const DrawState& state, const int (&box)[4], Diffuse diffuse)
{
    const auto overlap = [&](const int(&b)[4]) {
        return b[0] < box[2] && box[0] < b[2] && b[1] < box[3] && box[1] < b[3];
    };
    for (std::size_t i = batch_count_; i-- > 0;) {
        Batch& b = batches_[i];
        if (b.state == state) {
            b.box[0] = std::min(b.box[0], box[0]);
            b.box[1] = std::min(b.box[1], box[1]);
            b.box[2] = std::max(b.box[2], box[2]);
            b.box[3] = std::max(b.box[3], box[3]);
            b.diffuse = widest(b.diffuse, diffuse);
            return b;
        }
        // The draw may not pass a batch that touches its pixels.
        if (overlap(b.box))
            break;
    }
    if (batch_count_ == max_batches)
        flush();
    if (batches_.size() == batch_count_)
        batches_.emplace_back();
    Batch& b = batches_[batch_count_++];
    b.state = state;
    b.vertex_count = 0;
    b.index_count = 0;
    b.diffuse = diffuse;
    std::copy(std::begin(box), std::end(box), std::begin(b.box));
    return b;
}

// One look at a draw's vertices as they came: the diffuse colours, the bounds and whether they keep to the scissor
// rectangle decide the batch before anything is converted, so that the conversion writes into it.
template <UINT Fixed>
GlDevice::FirstLook GlDevice::first_look(const DrawCache& cache, GLenum primitive, const std::uint8_t* vertices,
                                         UINT any_n, UINT stride) const
{
    const UINT n = Fixed != 0 ? Fixed : any_n;
    const VertexLayout& layout = cache.layout;
    const DrawState& base = cache.base;
    FirstLook look;
    if (layout.diffuse >= 0) {
        std::memcpy(&look.first_diffuse, vertices + layout.diffuse, 4);
        for (UINT v = 0; v < n; ++v) {
            DWORD c;
            std::memcpy(&c, vertices + static_cast<std::size_t>(v) * stride + layout.diffuse, 4);
            look.diffuse_alpha &= c;
            look.one_diffuse = look.one_diffuse && c == look.first_diffuse;
        }
    }
    // Triangles whose vertices all lie inside the scissor rectangle (by half a pixel: no pixel centre they hold
    // lies outside it) are not cut by it.
    look.inside_scissor = base.scissor && primitive == GL_TRIANGLES;
    if (!layout.transformed) {
        look.inside_scissor = false;
        return look;
    }
    // A position that is not a number changes no bound (as fmin and fmax have it).
    float left = std::numeric_limits<float>::max(), top = left, right = -left, bottom = -left;
    const float s_left = static_cast<float>(base.scissor_rect[0]) - 0.5f;
    const float s_top = static_cast<float>(base.scissor_rect[1]) - 0.5f;
    const float s_right = static_cast<float>(base.scissor_rect[2]) - 0.5f;
    const float s_bottom = static_cast<float>(base.scissor_rect[3]) - 0.5f;
    for (UINT v = 0; v < n; ++v) {
        const std::uint8_t* p = vertices + static_cast<std::size_t>(v) * stride;
        const float x = read_float(p), y = read_float(p + 4);
        left = x < left ? x : left;
        right = x > right ? x : right;
        top = y < top ? y : top;
        bottom = y > bottom ? y : bottom;
        look.inside_scissor = look.inside_scissor && x >= s_left && x <= s_right && y >= s_top && y <= s_bottom;
    }
    // A position far off keeps the whole target.
    if (left >= -1e6f && top >= -1e6f && right <= 1e6f && bottom <= 1e6f) {
        look.box[0] = floor_int(left) - 2;
        look.box[1] = floor_int(top) - 2;
        look.box[2] = ceil_int(right) + 2;
        look.box[3] = ceil_int(bottom) + 2;
    }
    return look;
}

GlDevice::Batch& GlDevice::join_other_batch(unsigned variant, const int (&box)[4], Diffuse diffuse)
{
    Batch& joined = batch_for(variant_state(variant), box, diffuse);
    last_batch_ = static_cast<std::size_t>(&joined - batches_.data());
    last_variant_ = variant;
    return joined;
}

// The vertices brought into clip space with this draw's viewport and transforms, their texture coordinates
// through the stages' matrices.
template <UINT Fixed>
void GlDevice::convert_vertices(const DrawCache& cache, const std::uint8_t* vertices, UINT any_n, UINT stride,
                                GlVertex* converted) const
{
    const UINT n = Fixed != 0 ? Fixed : any_n;
    const VertexLayout& layout = cache.layout;
    const float vx = static_cast<float>(viewport_.X), vy = static_cast<float>(viewport_.Y);
    const float vw = static_cast<float>(std::max<DWORD>(viewport_.Width, 1));
    const float vh = static_cast<float>(std::max<DWORD>(viewport_.Height, 1));
    const bool clip = context_->clip_control();
    const bool window = cache.base.framebuffer == 0 && window_target_;
    const float nudge_x = window ? window_nudge_x_ : nudge_x_;
    const float nudge_y = window ? window_nudge_y_ : nudge_y_;
    // Direct3D's pixel centres lie on integers, GL's half a pixel further on. A vertex on a line of pixel
    // centres moves by the driver's nudge, so that edges along it take the pixels Direct3D's rule gives them.
    auto on_centre = [](float screen, float nudge) {
        return nudge != 0.0f && std::fabs(screen - nearest_integer(screen)) < 1.0f / 512.0f ? nudge : 0.0f;
    };
    AxisMemo column, row;
    const auto column_of = [&](float x) { return 2.0f * (x + 0.5f + on_centre(x, nudge_x) - vx) / vw - 1.0f; };
    const auto row_of = [&](float y) { return 2.0f * (y + 0.5f + on_centre(y, nudge_y) - vy) / vh - 1.0f; };
    const StageCoords(&stage)[2] = cache.stage;
    const D3DMATRIX& world_view = cache.world_view;
    const D3DMATRIX& world_view_projection = cache.world_view_projection;

    // Where each stage's coordinates lie in a vertex (-1: none, read as 0), and whether they have a v.
    int tex_at[2];
    bool tex_v[2];
    for (UINT i = 0; i < 2; ++i) {
        const bool has = stage[i].index < layout.tex_count;
        tex_at[i] = has ? static_cast<int>(layout.tex_offset[stage[i].index]) : -1;
        tex_v[i] = has && layout.tex_floats[stage[i].index] > 1;
    }
    const auto texture_coordinates = [&](const std::uint8_t* p, GlVertex& out) {
        for (UINT i = 0; i < 2; ++i) {
            float uv[2] = {0.0f, 0.0f};
            if (tex_at[i] >= 0) {
                uv[0] = read_float(p + tex_at[i]);
                uv[1] = tex_v[i] ? read_float(p + tex_at[i] + 4) : 0.0f;
            }
            if (stage[i].transformed) {
                const float in[4] = {uv[0], uv[1], 1.0f, 1.0f};
                float o[4];
                transform(in, stage[i].matrix, o);
                uv[0] = o[0];
                uv[1] = o[1];
            }
            float* dest = i == 0 ? out.tex0 : out.tex1;
            dest[0] = uv[0];
            dest[1] = uv[1];
        }
        if (layout.diffuse >= 0)
            std::memcpy(&out.diffuse, p + layout.diffuse, 4);
        else
            out.diffuse = 0xFFFFFFFFu;
    };

    // A vertex given in target pixels, to clip space.
    const auto target_position = [&](const std::uint8_t* p, GlVertex& out) {
        const float x = read_float(p), y = read_float(p + 4), z = read_float(p + 8), rhw = read_float(p + 12);
        const float w = rhw == 1.0f ? 1.0f : rhw != 0.0f && std::isfinite(rhw) ? 1.0f / rhw : 1.0f;
        const float nx = column(x, column_of);
        const float ny_down = row(y, row_of);
        const float ny = clip ? -ny_down : ny_down;
        // Clamped to [0, 1]; not a number gives 0, as fmax and fmin would.
        const float zc = z > 0.0f ? (z < 1.0f ? z : 1.0f) : 0.0f;
        const float nz = clip ? zc : 2.0f * zc - 1.0f;
        out.position[0] = nx * w;
        out.position[1] = ny * w;
        out.position[2] = nz * w;
        out.position[3] = w;
        out.fog = w;
    };

    if (layout.transformed && !stage[0].transformed && !stage[1].transformed) {
        // Target pixels, the texture coordinates as they came (every 2D draw): the same arithmetic as below,
        // with what depends on the draw alone decided once for all its vertices.
        const int at0 = tex_at[0], at1 = tex_at[1];
        const bool v0 = tex_v[0], v1 = tex_v[1];
        const int diffuse_at = layout.diffuse;
        for (UINT v = 0; v < n; ++v) {
            const std::uint8_t* p = vertices + static_cast<std::size_t>(v) * stride;
            GlVertex& out = converted[v];
            target_position(p, out);
            out.tex0[0] = at0 >= 0 ? read_float(p + at0) : 0.0f;
            out.tex0[1] = at0 >= 0 && v0 ? read_float(p + at0 + 4) : 0.0f;
            out.tex1[0] = at1 >= 0 ? read_float(p + at1) : 0.0f;
            out.tex1[1] = at1 >= 0 && v1 ? read_float(p + at1 + 4) : 0.0f;
            if (diffuse_at >= 0)
                std::memcpy(&out.diffuse, p + diffuse_at, 4);
            else
                out.diffuse = 0xFFFFFFFFu;
        }
        return;
    }
    if (layout.transformed) {
        // Target pixels.
        for (UINT v = 0; v < n; ++v) {
            const std::uint8_t* p = vertices + static_cast<std::size_t>(v) * stride;
            GlVertex& out = converted[v];
            target_position(p, out);
            texture_coordinates(p, out);
        }
        return;
    }
    for (UINT v = 0; v < n; ++v) {
        const std::uint8_t* p = vertices + static_cast<std::size_t>(v) * stride;
        GlVertex& out = converted[v];
        const float in[4] = {read_float(p), read_float(p + 4), read_float(p + 8), 1.0f};
        float c[4], eye[4];
        transform(in, world_view_projection, c);
        transform(in, world_view, eye);
        // The half-pixel move after the viewport mapping, in clip space.
        float shift_x = 0.5f, shift_y = 0.5f;
        if (c[3] > 0.0f) {
            shift_x += on_centre(vx + (c[0] / c[3] + 1.0f) * vw / 2.0f, nudge_x);
            shift_y += on_centre(vy + (1.0f - c[1] / c[3]) * vh / 2.0f, nudge_y);
        }
        out.position[0] = c[0] + c[3] * 2.0f * shift_x / vw;
        out.position[1] = clip ? c[1] - c[3] * 2.0f * shift_y / vh : -c[1] + c[3] * 2.0f * shift_y / vh;
        out.position[2] = clip ? c[2] : 2.0f * c[2] - c[3];
        out.position[3] = c[3];
        out.fog = eye[2];
        texture_coordinates(p, out);
    }
}

#if defined(__SSE2__)

namespace {

// The smallest and largest of four floats, none of them a number that is not one.
float low_of(__m128 v)
{
    v = _mm_min_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_min_ss(v, _mm_shuffle_ps(v, v, 1)));
}

float high_of(__m128 v)
{
    v = _mm_max_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_max_ss(v, _mm_shuffle_ps(v, v, 1)));
}

// convert_vertices' column_of and row_of for four values within a million of 0 at once, operation for operation:
// 2 * (v + 0.5 + on_centre(v) - origin) / size - 1, where nearest_integer is (v + 1.5 x 2^23) - 1.5 x 2^23.
__m128 axis_to_clip(__m128 v, float nudge, float origin, float size)
{
    const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 moved = _mm_setzero_ps();
    if (nudge != 0.0f) {
        const __m128 magic = _mm_set1_ps(12582912.0f);
        const __m128 nearest = _mm_sub_ps(_mm_add_ps(v, magic), magic);
        const __m128 off = _mm_and_ps(_mm_sub_ps(v, nearest), abs_mask);
        moved = _mm_and_ps(_mm_cmplt_ps(off, _mm_set1_ps(1.0f / 512.0f)), _mm_set1_ps(nudge));
    }
    __m128 t = _mm_add_ps(_mm_add_ps(v, _mm_set1_ps(0.5f)), moved);
    t = _mm_mul_ps(_mm_set1_ps(2.0f), _mm_sub_ps(t, _mm_set1_ps(origin)));
    return _mm_sub_ps(_mm_div_ps(t, _mm_set1_ps(size)), _mm_set1_ps(1.0f));
}

} // namespace

bool GlDevice::draw_quad(const DrawCache& cache, const std::uint8_t* vertices, UINT stride)
{
    const std::uint8_t* p[4] = {vertices, vertices + stride, vertices + 2 * static_cast<std::size_t>(stride),
                                vertices + 3 * static_cast<std::size_t>(stride)};
    // x, y, z and rhw of each vertex, turned into four of each.
    __m128 xs = _mm_loadu_ps(reinterpret_cast<const float*>(p[0]));
    __m128 ys = _mm_loadu_ps(reinterpret_cast<const float*>(p[1]));
    __m128 zs = _mm_loadu_ps(reinterpret_cast<const float*>(p[2]));
    __m128 ws = _mm_loadu_ps(reinterpret_cast<const float*>(p[3]));
    _MM_TRANSPOSE4_PS(xs, ys, zs, ws);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 limit = _mm_set1_ps(1e6f);
    // At w 1 and within a million (never a NaN): else the general steps, which know every case.
    const __m128 fits = _mm_and_ps(_mm_cmpeq_ps(ws, one), _mm_and_ps(_mm_cmple_ps(_mm_and_ps(xs, abs_mask), limit),
                                                                     _mm_cmple_ps(_mm_and_ps(ys, abs_mask), limit)));
    if (_mm_movemask_ps(fits) != 0xF)
        return false;

    DWORD colour[4];
    for (int v = 0; v < 4; ++v)
        std::memcpy(&colour[v], p[v] + cache.quad_diffuse, 4);
    const DWORD alpha = 0xFF000000u & colour[0] & colour[1] & colour[2] & colour[3];
    const bool one_diffuse = ((colour[0] ^ colour[1]) | (colour[0] ^ colour[2]) | (colour[0] ^ colour[3])) == 0;
    bool inside_scissor = false;
    if (cache.quad_scissor) {
        const DrawState& base = cache.base;
        const __m128 inside =
            _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(xs, _mm_set1_ps(static_cast<float>(base.scissor_rect[0]) - 0.5f)),
                                  _mm_cmple_ps(xs, _mm_set1_ps(static_cast<float>(base.scissor_rect[2]) - 0.5f))),
                       _mm_and_ps(_mm_cmpge_ps(ys, _mm_set1_ps(static_cast<float>(base.scissor_rect[1]) - 0.5f)),
                                  _mm_cmple_ps(ys, _mm_set1_ps(static_cast<float>(base.scissor_rect[3]) - 0.5f))));
        inside_scissor = _mm_movemask_ps(inside) == 0xF;
    }
    const int box[4] = {floor_int(low_of(xs)) - 2, floor_int(low_of(ys)) - 2, ceil_int(high_of(xs)) + 2,
                        ceil_int(high_of(ys)) + 2};
    const Diffuse diffuse = !one_diffuse ? Diffuse::varying : colour[0] == 0xFFFFFFFFu ? Diffuse::white : Diffuse::flat;
    Batch& batch = join_batch(draw_variant(inside_scissor, alpha == 0xFF000000u), box, diffuse);
    const auto base_index = static_cast<std::uint32_t>(batch.vertex_count);
    GlVertex* out = add_vertices(batch, 4);

    const bool clip = context_->clip_control();
    const bool window = cache.base.framebuffer == 0 && window_target_;
    const float vw = static_cast<float>(std::max<DWORD>(viewport_.Width, 1));
    const float vh = static_cast<float>(std::max<DWORD>(viewport_.Height, 1));
    __m128 nx = axis_to_clip(xs, window ? window_nudge_x_ : nudge_x_, static_cast<float>(viewport_.X), vw);
    __m128 ny = axis_to_clip(ys, window ? window_nudge_y_ : nudge_y_, static_cast<float>(viewport_.Y), vh);
    if (clip)
        ny = _mm_xor_ps(ny, _mm_set1_ps(-0.0f));
    // Clamped to [0, 1], not a number to 0: max and min answer their second operand when unordered.
    __m128 nz = _mm_min_ps(_mm_max_ps(zs, _mm_setzero_ps()), one);
    if (!clip)
        nz = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), nz), one);
    __m128 nw = one;
    _MM_TRANSPOSE4_PS(nx, ny, nz, nw);
    _mm_storeu_ps(out[0].position, nx);
    _mm_storeu_ps(out[1].position, ny);
    _mm_storeu_ps(out[2].position, nz);
    _mm_storeu_ps(out[3].position, nw);
    for (int v = 0; v < 4; ++v) {
        out[v].diffuse = colour[v];
        std::memcpy(out[v].tex0, p[v] + cache.quad_tex0, 8);
        std::memcpy(out[v].tex1, p[v] + cache.quad_tex1, 8);
        out[v].fog = 1.0f;
    }
    add_quad_indices(batch, base_index);
    return true;
}

bool GlDevice::draw_rectangle(const D3DTLRECT& r)
{
    // draw's conditions for its quad, and the layout of the strip DrawRectangleUP stands for: else the strip.
    if (lost_ || !gl_ready() || pending_clear_.on || forward_.picture || held_clear_.on || frame_probe_)
        return false;
    const DrawCache& cache = draw_cache(GL_TRIANGLES);
    if (!cache.rect_path)
        return false;
    // The edges as (left, right, top, bottom), and the same ordered with the far edges negated: one compare
    // then asks each edge against the scissor, and one floor gives the floors and (negated) the ceilings.
    const __m128 edges = _mm_setr_ps(r.left, r.right, r.top, r.bottom);
    const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    if (_mm_movemask_ps(_mm_cmple_ps(_mm_and_ps(edges, abs_mask), _mm_set1_ps(1e6f))) != 0xF)
        return false;
    const __m128 low = _mm_min_ps(edges, _mm_shuffle_ps(edges, edges, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128 high = _mm_max_ps(edges, _mm_shuffle_ps(edges, edges, _MM_SHUFFLE(2, 3, 0, 1)));
    // (left, top, -right, -bottom) of the ordered rectangle.
    const __m128 near_far =
        _mm_xor_ps(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)), _mm_setr_ps(0.0f, 0.0f, -0.0f, -0.0f));
    const bool inside_scissor =
        cache.quad_scissor && _mm_movemask_ps(_mm_cmpge_ps(near_far, _mm_loadu_ps(cache.rect_scissor))) == 0xF;
    // floor of each lane: truncation, one less where that went up.
    const __m128i truncated = _mm_cvttps_epi32(near_far);
    const __m128i floors =
        _mm_add_epi32(truncated, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(truncated), near_far)));
    // Two pixels past the floors and the ceilings (the negated far edges' floors, negated back).
    const __m128i far_lanes = _mm_setr_epi32(0, 0, -1, -1);
    alignas(16) int box[4];
    _mm_store_si128(
        reinterpret_cast<__m128i*>(box),
        _mm_add_epi32(_mm_sub_epi32(_mm_xor_si128(floors, far_lanes), far_lanes), _mm_setr_epi32(-2, -2, 2, 2)));
    const Diffuse diffuse = r.diffuse == 0xFFFFFFFFu ? Diffuse::white : Diffuse::flat;
    Batch& batch = join_batch(draw_variant(inside_scissor, (r.diffuse & 0xFF000000u) == 0xFF000000u), box, diffuse);
    const auto base_index = static_cast<std::uint32_t>(batch.vertex_count);
    GlVertex* out = add_vertices(batch, 4);

    // The columns and rows as draw_quad converts them (axis_to_clip, lane for lane): left, right, top, bottom.
    const bool clip = context_->clip_control();
    const bool window = cache.base.framebuffer == 0 && window_target_;
    // The viewport's X, Y, Width and Height (a size of 0 taken as 1) as floats, exactly as each converts alone:
    // the upper and lower 16 bits apart, so that only their sum rounds.
    static_assert(offsetof(D3DVIEWPORT9, Y) == 4 && offsetof(D3DVIEWPORT9, Width) == 8 &&
                  offsetof(D3DVIEWPORT9, Height) == 12);
    __m128i port = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&viewport_));
    port = _mm_sub_epi32(port, _mm_and_si128(_mm_cmpeq_epi32(port, _mm_setzero_si128()), far_lanes));
    const __m128 port_f = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(port, 16)), _mm_set1_ps(65536.0f)),
                                     _mm_cvtepi32_ps(_mm_and_si128(port, _mm_set1_epi32(0xFFFF))));
    const __m128 origin = _mm_shuffle_ps(port_f, port_f, _MM_SHUFFLE(1, 1, 0, 0));
    const __m128 size = _mm_shuffle_ps(port_f, port_f, _MM_SHUFFLE(3, 3, 2, 2));
    const float nx = window ? window_nudge_x_ : nudge_x_, ny = window ? window_nudge_y_ : nudge_y_;
    __m128 moved = _mm_setzero_ps();
    if (nx != 0.0f || ny != 0.0f) {
        const __m128 magic = _mm_set1_ps(12582912.0f);
        const __m128 nearest = _mm_sub_ps(_mm_add_ps(edges, magic), magic);
        const __m128 off = _mm_and_ps(_mm_sub_ps(edges, nearest), abs_mask);
        moved = _mm_and_ps(_mm_cmplt_ps(off, _mm_set1_ps(1.0f / 512.0f)), _mm_setr_ps(nx, nx, ny, ny));
    }
    __m128 t = _mm_add_ps(_mm_add_ps(edges, _mm_set1_ps(0.5f)), moved);
    t = _mm_mul_ps(_mm_set1_ps(2.0f), _mm_sub_ps(t, origin));
    __m128 c = _mm_sub_ps(_mm_div_ps(t, size), _mm_set1_ps(1.0f));
    if (clip)
        c = _mm_xor_ps(c, _mm_setr_ps(0.0f, 0.0f, -0.0f, -0.0f));
    const float z = clip ? 0.0f : -1.0f; // z 0 clamped, then into GL's depth range
    const __m128 zw = _mm_setr_ps(z, 1.0f, z, 1.0f);
    const __m128 left_pairs = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 0, 2, 0));  // (l, t, l, b)
    const __m128 right_pairs = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 1, 2, 1)); // (r, t, r, b)
    _mm_storeu_ps(out[0].position, _mm_movelh_ps(left_pairs, zw));
    _mm_storeu_ps(out[1].position, _mm_movelh_ps(right_pairs, zw));
    _mm_storeu_ps(out[2].position, _mm_shuffle_ps(left_pairs, zw, _MM_SHUFFLE(1, 0, 3, 2)));
    _mm_storeu_ps(out[3].position, _mm_shuffle_ps(right_pairs, zw, _MM_SHUFFLE(1, 0, 3, 2)));
    const float u[4] = {r.u0, r.u1, r.u0, r.u1}, v[4] = {r.v0, r.v0, r.v1, r.v1};
    for (int i = 0; i < 4; ++i) {
        GlVertex& o = out[i];
        o.diffuse = r.diffuse;
        o.tex0[0] = o.tex1[0] = u[i];
        o.tex0[1] = o.tex1[1] = v[i];
        o.fog = 1.0f;
    }
    add_quad_indices(batch, base_index);
    return true;
}

#else

bool GlDevice::draw_quad(const DrawCache&, const std::uint8_t*, UINT) { return false; }
bool GlDevice::draw_rectangle(const D3DTLRECT&) { return false; }

#endif

// Lists only: strips keep every triangle's winding, fans turn about their first vertex.
void GlDevice::add_list_indices(Batch& batch, D3DPRIMITIVETYPE type, UINT count, UINT n, std::uint32_t b)
{
    switch (type) {
    case D3DPT_POINTLIST:
    case D3DPT_LINELIST:
    case D3DPT_TRIANGLELIST: {
        std::uint32_t* index = add_indices(batch, n);
        for (UINT i = 0; i < n; ++i)
            *index++ = b + i;
        break;
    }
    case D3DPT_LINESTRIP: {
        std::uint32_t* index = add_indices(batch, 2 * static_cast<std::size_t>(count));
        for (UINT i = 0; i < count; ++i) {
            *index++ = b + i;
            *index++ = b + i + 1;
        }
        break;
    }
    case D3DPT_TRIANGLESTRIP: {
        std::uint32_t* index = add_indices(batch, 3 * static_cast<std::size_t>(count));
        for (UINT i = 0; i < count; ++i) {
            *index++ = b + (i % 2 ? i + 1 : i);
            *index++ = b + (i % 2 ? i : i + 1);
            *index++ = b + i + 2;
        }
        break;
    }
    case D3DPT_TRIANGLEFAN: {
        std::uint32_t* index = add_indices(batch, 3 * static_cast<std::size_t>(count));
        for (UINT i = 0; i < count; ++i) {
            *index++ = b;
            *index++ = b + i + 1;
            *index++ = b + i + 2;
        }
        break;
    }
    default:
        break;
    }
}

HRESULT GlDevice::draw(D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* vertices, UINT stride)
{
    if (lost_)
        return D3D_OK; // a lost device draws nothing, and says nothing until Present
    if (!gl_ready())
        return D3DERR_INVALIDCALL;
    // The common quad first, while nothing waits that a draw must look at (a clear, a picture in the window).
    if (type == D3DPT_TRIANGLESTRIP && count == 2 && !pending_clear_.on && !forward_.picture && !held_clear_.on &&
        !frame_probe_) {
        const DrawCache& cache = draw_cache(GL_TRIANGLES);
        if (cache.quad_path && stride >= cache.layout.size && draw_quad(cache, vertices, stride))
            return D3D_OK;
    }
    const UINT n = vertex_count(type, count);
    if (n == 0)
        return D3D_OK;
    if ((forward_.picture || held_clear_.on) && is_window(target().store())) {
        // The window already holds the picture copied onto it: the draw is left out.
        if (forward_.picture && !forward_.shown && forward_.opaque && shows_picture(type, count, vertices, stride)) {
            flush();
            forward_.shown = true;
            held_clear_ = {};
            return D3D_OK;
        }
        // Any other draw on the window sees it as plain drawing would have left it. A picture already shown
        // stays in the window until a draw over it reaches GL (flush) or the picture is needed.
        if (forward_.picture && !forward_.shown)
            realize_picture();
        restore_held_clear();
    }
    GLenum primitive = GL_TRIANGLES;
    if (type == D3DPT_POINTLIST)
        primitive = GL_POINTS;
    else if (type == D3DPT_LINELIST || type == D3DPT_LINESTRIP)
        primitive = GL_LINES;
    const DrawCache& cache = draw_cache(primitive);
    if (stride < cache.layout.size)
        return D3DERR_INVALIDCALL;

    // The steps: one look at the vertices, the batch they join, their conversion into it, their indices as lists.
    // A quad (two triangles of a strip) takes the steps laid out for its four vertices.
    const bool quad = type == D3DPT_TRIANGLESTRIP && count == 2;
    const FirstLook look = quad ? first_look<4>(cache, primitive, vertices, n, stride)
                                : first_look<0>(cache, primitive, vertices, n, stride);
    const bool opaque_diffuse = look.diffuse_alpha == 0xFF000000u;
    const unsigned variant = draw_variant(look.inside_scissor, opaque_diffuse);
    const Diffuse diffuse = !look.one_diffuse                   ? Diffuse::varying
                            : look.first_diffuse == 0xFFFFFFFFu ? Diffuse::white
                                                                : Diffuse::flat;
    const bool covers = (pending_clear_.on || forward_.picture || frame_probe_) &&
                        covers_target(type, count, vertices, stride, variant_state(variant));
    if (frame_probe_)
        cover_begins_frame(covers);
    if (forward_.picture && forwarded(target().store()) &&
        !forward_keeps(covers, cache.opaque_by_diffuse[opaque_diffuse ? 1 : 0], variant_state(variant)))
        return draw(type, count, vertices, stride); // the picture is real now: drawn into it
    if (pending_clear_.on && batch_count_ == 0 && covers && pending_clear_.framebuffer == cache.base.framebuffer)
        pending_clear_ = {};
    Batch& batch = join_batch(variant, look.box, diffuse);
    const auto base_index = static_cast<std::uint32_t>(batch.vertex_count);
    if (quad) {
        convert_vertices<4>(cache, vertices, n, stride, add_vertices(batch, 4));
        add_quad_indices(batch, base_index);
        return D3D_OK;
    }
    convert_vertices<0>(cache, vertices, n, stride, add_vertices(batch, n));
    add_list_indices(batch, type, count, n, base_index);
    return D3D_OK;
}

} // namespace platform::d3d::gl
