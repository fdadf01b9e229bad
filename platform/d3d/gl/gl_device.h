#pragma once
// The device that draws, behind the front end (device_front.h): at each draw the front end's states are turned
// into one GL draw state and a list of vertices in clip space; consecutive draws in one state are one GL draw.
// Every target (the back buffer too) is a framebuffer whose row 0 is the top row, so only Present flips. What it
// refuses itself is GL's: a call from another thread than the context's, and the copies GL cannot make here.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/d3d/device_front.h"
#include "platform/d3d/gl/gl_context.h"
#include "platform/d3d/gl/gl_d3d.h"
#include "platform/d3d/gl/gl_shaders.h"

namespace platform::d3d::gl {

// One vertex as the shader takes it: the position in clip space, the diffuse colour (ARGB, read as BGRA bytes),
// the texture coordinates of stages 0 and 1 after their index and transform, and the fog distance.
struct GlVertex {
    float position[4];
    DWORD diffuse;
    float tex0[2];
    float tex1[2];
    float fog;
};
static_assert(sizeof(GlVertex) == 40);

struct StageDraw {
    GLuint texture = 0; // 0: none bound, the stage reads opaque white
    int colour_op = 0, colour_arg1 = 0, colour_arg2 = 0;
    int alpha_op = 0, alpha_arg1 = 0, alpha_arg2 = 0;
    int wrap_s = 0, wrap_t = 0, min_filter = 0, mag_filter = 0;
    UINT width = 0, height = 0; // the texture's, in texels
    bool operator==(const StageDraw&) const = default;
};

// Everything a GL draw depends on; draws with equal states share one GL draw.
struct DrawState {
    GLuint framebuffer = 0;
    bool keep_alpha = false;       // an X8R8G8B8 target: alpha stays 255
    bool opaque_fragments = false; // every fragment leaves the stages with alpha 1 (the unblended variant)
    int viewport[4] = {};
    StageDraw stage[2];
    int alpha_func = 0; // 0: no alpha test
    int alpha_ref = 0;
    bool fog = false;
    DWORD fog_colour = 0;
    float fog_density = 0;
    bool blend = false;
    int src = 0, dst = 0, op = 0, src_alpha = 0, dst_alpha = 0, op_alpha = 0;
    DWORD blend_factor = 0;
    bool scissor = false;
    int scissor_rect[4] = {};
    int cull = 0; // 0, GL_FRONT or GL_BACK
    int fill = 0;
    int primitive = 0;
    bool operator==(const DrawState&) const = default;
};

// The allocator of the batches' stores: growing one leaves the new elements as they come (each is written before
// it is read), where a plain vector would zero every new vertex first.
template <class T>
struct UninitializedGrowth : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedGrowth<U>;
    };
    UninitializedGrowth() = default;
    template <class U>
    UninitializedGrowth(const UninitializedGrowth<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T>
using GrowingStore = std::vector<T, UninitializedGrowth<T>>;

// A float of a vertex as the caller laid it out (unaligned).
inline float read_float(const std::uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Where the parts of a vertex lie, read from its FVF.
struct VertexLayout {
    bool transformed = false;
    int diffuse = -1;
    UINT tex_count = 0;
    UINT tex_offset[8] = {};
    UINT tex_floats[8] = {};
    UINT size = 0;
};
VertexLayout layout_of(DWORD fvf);

// Disjoint rectangles (left, top, right, bottom) of a target that changed, a few at most: each is a pass over the
// frame's draws (gl_damage.cpp).
struct DamageRects {
    std::vector<std::array<int, 4>> r;
    // The whole target once the rectangles take half of it: it is drawn whole then (as_one_pass), and what else
    // changed need not be found.
    bool whole_at_half = false;
    // Clipped to the target; merged with what it overlaps.
    void add(const int (&box)[4], int width, int height);
    void merge();
    // One rectangle, the whole target.
    bool covers(int width, int height) const;
    // Made one rectangle where drawing the list once costs less than a pass for each (see gl_damage.cpp).
    void as_one_pass(int width, int height);
};

// Whether devices started from now on redraw only what changed (gl_testing.h).
bool testing_redraw_of_changes_allowed();

class GlDevice final : public Counted<DeviceFront> {
public:
    GlDevice(GlDirect3D* direct3d, HWND window, DWORD behavior, std::unique_ptr<Context> context);
    ~GlDevice() override;
    // Makes the back buffer and the GL objects for the parameters; false when the GL side cannot start.
    bool start(const D3DPRESENT_PARAMETERS& parameters);

    // Resources register while they live: a Reset is refused while one made in the default pool lives, and the
    // device's end orphans the rest.
    void attach(Store* store) { stores_.insert(store); }
    void detach(Store* store) { stores_.erase(store); }
    void attach(GlVertexBuffer* buffer) { buffers_.insert(buffer); }
    void detach(GlVertexBuffer* buffer) { buffers_.erase(buffer); }
    // The GL names of a store that dies: deleted at once on the device's thread, else queued for the next
    // BeginScene, Present or the device's end.
    void discard(Store& store);
    unsigned serial() const { return serial_; }
    std::size_t queued_releases() const { return releases_.size(); }
    bool clip_control() const { return context_ && context_->clip_control(); }
    bool own_window() const { return context_ && context_->own_window(); }
    int frames_in_flight() const { return context_ ? context_->frames_in_flight() : 0; }
    int swap_interval() const { return context_ ? context_->swap_interval() : 0; }
    bool window_target() const { return window_target_; }
    bool redraws_changes() const { return damage_; }
    // The pixels the last frame of the back buffer drew again, and the Presents that showed it.
    std::int64_t redrawn_pixels() const { return redrawn_pixels_; }

private:
    struct PendingRelease {
        GLuint texture;
        std::vector<GLuint> framebuffers;
        unsigned generation;
    };
    // Render targets' GL names kept after their store went, for the next store of the same shape (gl_renderer.cpp).
    struct TargetShape {
        UINT width = 0, height = 0, levels = 0;
        bool opaque = false;
        bool operator==(const TargetShape&) const = default;
    };
    struct SpareTarget {
        TargetShape shape;
        GLuint texture = 0;
        std::vector<GLuint> framebuffers;
    };

    // gl_device.cpp: the front end's hooks but the draws.
    IDirect3D9* direct3d() override;
    const D3DCAPS9& device_caps() const override;
    const D3DDISPLAYMODE& desktop_mode() const override;
    IDirect3DSurface9* back_buffer() override { return back_buffer_; }
    HRESULT cooperative_level() override;
    HRESULT present(const RECT* source, const RECT* dest, HWND window, const void* dirty_region) override;
    bool may_reset() const override { return !context_ || context_->on_thread(); }
    bool holds_default_pool() const override;
    bool complete(D3DPRESENT_PARAMETERS& parameters) const override;
    HRESULT restart(const D3DPRESENT_PARAMETERS& parameters) override;
    bool supports(D3DRESOURCETYPE type, DWORD usage, D3DFORMAT format, D3DPOOL pool) const override;
    bool supports_multisample(D3DFORMAT, D3DMULTISAMPLE_TYPE) const override { return false; }
    IDirect3DTexture9* make_texture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                    D3DPOOL pool) override;
    IDirect3DSurface9* make_surface(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                                    bool lockable) override;
    IDirect3DVertexBuffer9* make_vertex_buffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool) override;
    bool view(IDirect3DSurface9* surface, SurfaceView& out) override;
    bool view(IDirect3DBaseTexture9* texture, TextureView& out) override;
    bool view(IDirect3DVertexBuffer9* buffer, BufferView& out) override;
    HRESULT update_surface(IDirect3DSurface9* source, const RECT& rect, IDirect3DSurface9* dest, POINT at) override;
    HRESULT update_texture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
    HRESULT read_target(IDirect3DSurface9* target, IDirect3DSurface9* dest) override;
    HRESULT stretch(IDirect3DSurface9* source, const RECT& from, IDirect3DSurface9* dest, const RECT& to,
                    D3DTEXTUREFILTERTYPE filter) override;
    void target_changing() override;
    void scene_begun() override;
    HRESULT clear(const std::vector<RECT>& areas, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;
    void clear_now(GLuint framebuffer_name, const std::vector<RECT>& areas, D3DCOLOR colour, bool discard);

    // A clear of the whole target waits: the program clears its back buffer after every Present, and the next
    // frame's first draw (a screen's background) often covers every pixel of it again. That draw drops the
    // clear, which the software rasterizer would otherwise fill into every pixel of the frame. Whatever else
    // meets the target's pixels (the batch's drawing, a read, a copy, Present, another target) flushes first,
    // and the flush makes the clear.
    struct PendingClear {
        bool on = false;
        GLuint framebuffer = 0;
        D3DCOLOR colour = 0;
    };
    PendingClear pending_clear_;
    // The render target a whole-target Clear is being made for: if its texture is new, the black it would start
    // with is left out, since the clear writes every pixel before anything can read one.
    const Store* whole_clear_coming_ = nullptr;
    void settle_clear();
    // Whether a draw writes every channel of every pixel of the whole target (in any framebuffer).
    bool covers_target(D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* vertices, UINT stride,
                       const DrawState& state) const;
    // Whether a draw is two pre-transformed triangles at w 1 whose vertices lie on the corners of one rectangle
    // and which cover it between them; out: the rectangle (left, top, right, bottom).
    bool two_triangle_rectangle(D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* vertices, UINT stride,
                                float (&rect)[4]) const;

    bool gl_ready() const { return context_ && !lost_ && context_->on_thread(); }
    bool check_reset();
    void forget_names();
    GlSurface& target() { return *static_cast<GlSurface*>(render_target_); }

    // gl_draw.cpp: the vertices of one draw, the batch.
    HRESULT draw(D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* vertices, UINT stride) override;
    // A blit's rectangle straight into the batch, as draw_quad would take its strip: one colour, a known box.
    bool draw_rectangle(const D3DTLRECT& rect) override;
    void flush();

    // gl_draw_state.cpp: the states of a draw. opaque_texel: per stage, whether what it samples has alpha 255
    // everywhere.
    DrawState draw_state(GLenum primitive, bool (&opaque_texel)[2]);
    // What a draw reads of the states, kept from one draw to the next: the GL state and the two variants each
    // draw may take of it (without the scissor test, without blending), the vertex layout and the texture
    // coordinates' sources. A 2D frame is a thousand draws in a few states, and making the state at each one
    // was most of a draw's cost. Every call but a draw forgets it (arrived), and so does anything of the
    // device's own that the state reads (the window target, a new context); a texture that must be made or
    // uploaded again before it is sampled sends the next draw the long way, which does that.
    struct StageCoords {
        UINT index = 0;
        bool transformed = false;
        D3DMATRIX matrix{};
    };
    static constexpr unsigned unscissored = 1;
    static constexpr unsigned unblended = 2;
    struct DrawCache {
        bool valid = false;
        GLenum primitive = 0;
        unsigned generation = 0;
        DrawState base;
        bool enabled[2] = {};
        Store* store[2] = {};       // the texture each enabled stage samples
        bool opaque_texels[2] = {}; // the stores' own flags, as the state was made
        // Whether a draw may go unblended, by whether its diffuse colours are all opaque (see draw_variant).
        bool unblended_by_diffuse[2] = {};
        // Whether every fragment leaves the stages with alpha 1, by the same.
        bool opaque_by_diffuse[2] = {};
        VertexLayout layout;
        StageCoords stage[2];
        D3DMATRIX world_view{}, world_view_projection{}; // for untransformed vertices only
        DrawState variant[4];
        unsigned ready = 0; // the variants made, by bit
        // Set when a quad of this state may take draw_quad: pre-transformed vertices with a diffuse colour and
        // both stages' coordinates (u and v) as they came. The offsets are in the caller's vertex.
        bool quad_path = false;
        bool quad_scissor = false; // the scissor test is on and the draw is of triangles
        int quad_diffuse = 0, quad_tex0 = 0, quad_tex1 = 0;
        // Set when a DrawRectangleUP's strip (40-byte corners, the colour at 16, both coordinate sets the
        // corner's) may take draw_rectangle, with the scissor's edges as it compares them: left and top minus
        // half a pixel, right and bottom minus half a pixel and negated.
        bool rect_path = false;
        float rect_scissor[4] = {};
    };
    HRESULT arrived(const char* method, CallArgs args) override;
    // A draw changes no state a draw reads: arrived has nothing to do for one.
    bool draws_arrive() const override { return false; }
    // Inline: the kept state is checked at every draw, and nearly always holds.
    const DrawCache& draw_cache(GLenum primitive)
    {
        return draw_cache_holds(primitive) ? draw_cache_ : make_draw_cache(primitive);
    }
    const DrawCache& make_draw_cache(GLenum primitive);
    bool draw_cache_holds(GLenum primitive) const
    {
        const DrawCache& c = draw_cache_;
        if (!c.valid || c.primitive != primitive || c.generation != generation_)
            return false;
        for (UINT i = 0; i < 2; ++i) {
            const Store* s = c.store[i];
            if (s == nullptr)
                continue;
            // texture_name would make, remake or upload it: the slow path does that.
            if (c.base.stage[i].texture == 0
                    ? s->gpu() && s->valid()
                    : s->generation != generation_ || s->texture != c.base.stage[i].texture || (s->dirty && s->cpu()))
                return false;
            if (s->opaque_texels != c.opaque_texels[i])
                return false;
        }
        return true;
    }
    // The variant of the kept state a draw takes: triangles that keep inside the scissor rectangle are drawn
    // without it, so that they join a batch under another rectangle, as the controls of a screen (each under its
    // own) do; an opaque picture drawn with source-alpha blending (as the 2D draws are, whatever they show) gives
    // its own pixels, so it is drawn without blending and the rasterizer need not read the target for it.
    unsigned draw_variant(bool inside_scissor, bool opaque_diffuse) const
    {
        return (inside_scissor ? unscissored : 0u) |
               (draw_cache_.unblended_by_diffuse[opaque_diffuse ? 1 : 0] ? unblended : 0u);
    }
    const DrawState& variant_state(unsigned variant);
    void forget_draw_state()
    {
        draw_cache_.valid = false;
        last_batch_ = no_batch;
    }
    DrawCache draw_cache_;
    // The batch the last draw went into and the variant it had: a draw in the same one joins it at once while
    // it is the newest batch.
    static constexpr std::size_t no_batch = static_cast<std::size_t>(-1);
    std::size_t last_batch_ = no_batch;
    unsigned last_variant_ = 0;

    // gl_renderer.cpp: the GL objects.
    bool start_renderer();
    void probe_fill_rule(bool window);
    GLuint texture_name(Store& store);
    GLuint framebuffer(Store& store, UINT level);
    // True when every texel it sent has alpha 255.
    bool upload(Store& store, UINT level, const RECT* rect);
    void apply(const DrawState& state);
    // one_to_one: every triangle of the draw puts a texel of stage 0 on each pixel it covers (see flush).
    bool use_program(const DrawState& state, Diffuse diffuse, bool one_to_one = false);
    static TargetShape shape_of(const Store& store);
    bool take_spare_target(Store& store);
    void forget_spare_targets();
    GLuint link_program(std::uint64_t key, std::string* error);
    // A draw or clear into this framebuffer is to be discarded (gl_testing.h); the caller turns GL's rasterizer
    // discard on around that one call only, so that no other drawing ever meets it.
    bool unseen(GLuint framebuffer_name);
    void process_releases();
    void read_pixels(Store& store, UINT level, std::vector<DWORD>& argb);

    // A small same-size copy out of the window into a render target (a read-back's StretchRect) waits here: read
    // back before anything else draws, its pixels come straight from the window and go into the target by
    // upload, which spares the rasterizer a pass of its own for the copy; anything else that flushes makes the
    // copy first (gl_window_target.cpp).
    struct PendingCopy {
        Store* store = nullptr;
        UINT level = 0;
        RECT from{}; // in the back buffer's rows, from the top
    };
    PendingCopy pending_copy_;
    static constexpr LONG max_pending_copy_pixels = 64 * 64;
    bool defer_copy(Store& source, const RECT& from, Store& dest, UINT level, const RECT& to);
    void settle_copy();
    // Reads the waiting copy's pixels into argb (the target's level, rows from the top) when it is this one's.
    bool read_pending_copy(Store& store, UINT level, std::vector<DWORD>& argb);

    // gl_window_target.cpp: a picture of the window's size drawn straight into the window. A frame under an
    // overlay draws the scene into a render target, then that picture onto the window and a veil over it: the
    // software rasterizer would fill every pixel twice over for the scene alone. While the window holds nothing
    // but a whole clear (kept aside, not yet made), a window-sized target cleared whole takes the window's
    // framebuffer for its own; when the next draw on the window is that picture copied pixel for pixel and the
    // picture is known to be opaque, the window already shows it and the draw is left out. Anything else that
    // needs the picture or the window makes them what plain drawing would have (realize_picture).
    struct HeldClear {
        bool on = false;
        D3DCOLOR colour = 0;
    };
    HeldClear held_clear_;
    struct Forward {
        Store* picture = nullptr;
        bool opaque = false; // every pixel of the picture has alpha 255 (else nothing of it is in the window yet)
        bool shown = false;  // the copy onto the window was left out: the window holds the picture's pixels
    };
    Forward forward_;
    bool forwarded(const Store& store) const { return forward_.picture == &store && !forward_.shown; }
    void hold_window_clear();
    // A whole clear of the target: a window-sized one may start to be drawn in the window.
    void start_forward(GlSurface& rt, D3DCOLOR colour);
    // A draw into the forwarded picture: true when the picture stays known opaque (or only its whole clear is
    // in it), else the picture is made real and the draw goes there.
    bool forward_keeps(bool covers, bool opaque_fragments, const DrawState& state);
    bool shows_picture(D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* vertices, UINT stride) const;
    void realize_picture();
    void keep_picture();
    void settle_picture();
    void restore_held_clear();
    void window_needed();
    bool window_batches() const; // a waiting batch draws into the window's framebuffer
    // Before the store's pixels are read or copied: the picture or the window as plain drawing leaves them.
    void settle_for(Store& store);
    void forget_forward()
    {
        forward_ = {};
        held_clear_ = {};
    }

    // gl_window_target.cpp: the back buffer as the window's own framebuffer.
    bool may_draw_to_window() const;
    void enter_window_target();
    void leave_window_target();
    bool is_window(const Store& store) const
    {
        return window_target_ && back_buffer_ && &store == &back_buffer_->store();
    }
    // A rectangle's bottom row in the window's framebuffer, whose row 0 is the bottom one.
    int window_row(int top, int height) const;
    void set_origin(bool lower_left);

    GlDirect3D* direct3d_;
    HWND window_;
    std::unique_ptr<Context> context_;
    unsigned serial_;
    unsigned generation_ = 1;

    GlSurface* back_buffer_ = nullptr;

    std::set<Store*> stores_;
    std::set<GlVertexBuffer*> buffers_;
    std::vector<PendingRelease> releases_;

    // The batches, in the order they are drawn: vertices in one state each, not yet drawn. A draw joins the last
    // batch of its state when no batch after that one may touch a pixel it touches, so that draws in two states
    // that alternate over pixels of their own (a screen's button pictures and their labels) are two GL draws and
    // every pixel still sees its draws in their order. The pool's vectors are kept, so a draw allocates nothing.
    struct Batch {
        DrawState state;
        // Each draw's vertices go in once; its primitives, lists whatever the draw's type, index them. The
        // vectors only grow: the counts say how much of them the batch holds.
        GrowingStore<GlVertex> vertices;
        GrowingStore<std::uint32_t> indices;
        std::size_t vertex_count = 0;
        std::size_t index_count = 0;
        // The vectors' sizes, kept apart: a draw compares with them and grows the vectors only when full
        // (add_vertices, add_indices).
        std::size_t vertex_room = 0;
        std::size_t index_room = 0;
        // The pixels its draws may touch: left, top, right, bottom (exclusive); the whole target for draws whose
        // place is not known before the vertex stage.
        int box[4] = {};
        Diffuse diffuse = Diffuse::white;
    };
    // Enough for a whole frame of the game (the farm's day draws in about 70 states): the GL work of a frame
    // then happens once, when something needs its pixels (a present, a read, a texture changed under it), and the
    // draw calls cost no more than queuing. At 16, the farm's frame was sent four times from inside its draws.
    static constexpr std::size_t max_batches = 256;
    std::vector<Batch> batches_;
    std::size_t batch_count_ = 0;
    void drop_batches()
    {
        batch_count_ = 0;
        last_batch_ = no_batch;
    }
    Batch& batch_for(const DrawState& state, const int (&box)[4], Diffuse diffuse);
    // Every triangle of the batch puts one texel of stage 0 on each pixel, centre on centre (use_program).
    bool one_to_one(const Batch& batch) const;
    // Room for n more at the end of a batch's vertices or indices, counted in; answers where they go.
    GlVertex* add_vertices(Batch& batch, std::size_t n)
    {
        if (batch.vertex_count + n > batch.vertex_room)
            grow_vertices(batch, batch.vertex_count + n);
        GlVertex* at = batch.vertices.data() + batch.vertex_count;
        batch.vertex_count += n;
        return at;
    }
    std::uint32_t* add_indices(Batch& batch, std::size_t n)
    {
        if (batch.index_count + n > batch.index_room)
            grow_indices(batch, batch.index_count + n);
        std::uint32_t* at = batch.indices.data() + batch.index_count;
        batch.index_count += n;
        return at;
    }
    // A quad's two triangles, as add_list_indices turns a strip of two: 0 1 2, then 2 1 3.
    void add_quad_indices(Batch& batch, std::uint32_t base)
    {
        std::uint32_t* index = add_indices(batch, 6);
        index[0] = base;
        index[1] = base + 1;
        index[2] = base + 2;
        index[3] = base + 2;
        index[4] = base + 1;
        index[5] = base + 3;
    }
    void grow_vertices(Batch& batch, std::size_t needed);
    void grow_indices(Batch& batch, std::size_t needed);
    // The steps of a draw (gl_draw.cpp).
    struct FirstLook {
        DWORD diffuse_alpha = 0xFF000000u; // the diffuse colours' alpha bits, and-ed
        bool one_diffuse = true;
        DWORD first_diffuse = 0xFFFFFFFFu;
        // The pixels the draw may touch: its vertices' bounds and two pixels more each way (lines and points
        // reach half a pixel past their vertices, and pixel centres lie half a pixel off the vertices' integers).
        int box[4] = {std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::min() / 2,
                      std::numeric_limits<int>::max() / 2, std::numeric_limits<int>::max() / 2};
        bool inside_scissor = false;
    };
    // Fixed: the vertex count when the caller knows it at compile time (a quad's strip, nearly every 2D draw),
    // so that the loops over the vertices are laid out for it; 0 reads n.
    template <UINT Fixed>
    FirstLook first_look(const DrawCache& cache, GLenum primitive, const std::uint8_t* vertices, UINT n,
                         UINT stride) const;
    // Inline, always: nearly every draw joins the batch the last one went into, and the call would cost about
    // as much as the join.
    [[gnu::always_inline]] Batch& join_batch(unsigned variant, const int (&box)[4], Diffuse diffuse)
    {
        if (last_batch_ != no_batch && last_variant_ == variant && last_batch_ + 1 == batch_count_) {
            // The last draw's batch, in the state this one has, is the newest: nothing after it to pass.
            Batch& joined = batches_[last_batch_];
#if defined(__SSE2__)
            // The smaller left and top, the larger right and bottom, four at once: where the batch's edge is
            // greater (left, top) or not (right, bottom), the draw's is taken.
            const __m128i have = _mm_loadu_si128(reinterpret_cast<const __m128i*>(joined.box));
            const __m128i add = _mm_loadu_si128(reinterpret_cast<const __m128i*>(box));
            const __m128i take = _mm_xor_si128(_mm_cmpgt_epi32(have, add), _mm_setr_epi32(0, 0, -1, -1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(joined.box),
                             _mm_or_si128(_mm_and_si128(take, add), _mm_andnot_si128(take, have)));
#else
            joined.box[0] = std::min(joined.box[0], box[0]);
            joined.box[1] = std::min(joined.box[1], box[1]);
            joined.box[2] = std::max(joined.box[2], box[2]);
            joined.box[3] = std::max(joined.box[3], box[3]);
#endif
            joined.diffuse = widest(joined.diffuse, diffuse);
            return joined;
        }
        return join_other_batch(variant, box, diffuse);
    }
    Batch& join_other_batch(unsigned variant, const int (&box)[4], Diffuse diffuse);
    // The common quad (two triangles of a strip at w 1, every position within a million of 0) in one pass,
    // four vertices at a time: the same arithmetic as first_look and convert_vertices, so the same floats.
    // False, having changed nothing, for a quad it does not take.
    bool draw_quad(const DrawCache& cache, const std::uint8_t* vertices, UINT stride);
    template <UINT Fixed>
    void convert_vertices(const DrawCache& cache, const std::uint8_t* vertices, UINT n, UINT stride,
                          GlVertex* converted) const;
    void add_list_indices(Batch& batch, D3DPRIMITIVETYPE type, UINT count, UINT n, std::uint32_t base);

    // gl_damage.cpp: a render target cleared whole and drawn again keeps its last frame's draws, and the next
    // frame redraws only where its draws differ from those (the software rasterizer fills every pixel of every
    // draw, and an idle screen changes in a small part of the window). The draws of a frame are kept, not drawn,
    // until something needs the target's pixels (a read, a copy, a draw that samples it, Present) or changes a
    // texture they sample; then the list is drawn clipped to the rectangles where it differs from the last one.
    // Anything else that writes into the target (a partial clear, a copy into it) draws the rest of its frame
    // plainly, and the next frame is drawn whole.
    enum class EntryKind { clear, draw, blit };
    struct FrameEntry {
        EntryKind kind = EntryKind::draw;
        D3DCOLOR colour = 0; // a clear's, of the whole target (the frame's first entry)
        // A copy from another target (StretchRect): its framebuffer and texture, the rectangles, the filter.
        GLuint from_framebuffer = 0;
        RECT from{}, to{};
        GLenum filter = 0;
        int from_width = 0, from_height = 0;
        DrawState state;
        Diffuse diffuse = Diffuse::white;
        bool one_to_one = false; // a texel a pixel, as the plain draw found it (use_program)
        std::vector<GlVertex> vertices;
        std::vector<std::uint32_t> indices;
        int box[4] = {};
        unsigned version[2] = {}; // what the stages' textures held when the entry was made
    };
    using Rects = DamageRects;
    struct TrackedFrame {
        Store* store = nullptr;
        GLuint texture = 0, framebuffer = 0;
        int width = 0, height = 0;
        std::vector<FrameEntry> prev, cur;
        std::size_t prev_count = 0, cur_count = 0;
        bool prev_valid = false; // the target holds exactly what prev draws
        bool current_valid = false;
        bool recording = false;
        bool resolving = false;
        std::size_t replayed = 0;  // entries of cur drawn
        std::size_t tail_done = 0; // prev's entries past cur's counted in the damage
        Rects damage;              // this frame's, so far
        // The texture's version when this frame began, for draws that sample it (see the copy's rectangles).
        unsigned start_version = 0;
        std::int64_t drawn_pixels = 0;
    };
    static constexpr std::size_t max_tracked = 4;
    bool damage_ = false;
    std::vector<TrackedFrame> tracked_;
    // Each GL texture's content version: a change of its texels takes a new one from the clock.
    std::unordered_map<GLuint, unsigned> versions_;
    std::unordered_map<GLuint, GLuint> framebuffer_textures_;
    unsigned version_clock_ = 0;
    std::int64_t redrawn_pixels_ = 0;
    // What the window shows: the back buffer's version and the rectangles it was shown with.
    struct Shown {
        bool valid = false;
        unsigned version = 0;
        RECT source{}, dest{};
        int width = 0, height = 0;
    };
    Shown shown_;
    unsigned version_of(GLuint texture) const
    {
        const auto it = versions_.find(texture);
        return it == versions_.end() ? 0 : it->second;
    }
    void bump(GLuint texture)
    {
        if (texture)
            versions_[texture] = ++version_clock_;
    }
    // Before the texels of texture change other than by its own frame: kept draws that sample it are drawn.
    void texture_changing(GLuint texture, const TrackedFrame* except = nullptr);
    void framebuffer_changing(GLuint framebuffer);
    TrackedFrame* tracked(const Store& store);
    TrackedFrame* tracked_framebuffer(GLuint framebuffer);
    bool begin_frame(GlSurface& rt, D3DCOLOR colour);
    // The first draw into a target since it was set: one that covers it whole (nothing in it waiting to be
    // drawn) begins a frame of it, as a target that is drawn over, never cleared (the full screen's picture).
    bool frame_probe_ = false;
    void cover_begins_frame(bool covers);
    bool keep_clear(GLuint framebuffer, const std::vector<RECT>& areas, D3DCOLOR colour);
    bool keep_batch(const Batch& batch);
    bool keep_blit(Store& source, const RECT& from, Store& dest, const RECT& to, GLenum filter);
    FrameEntry& next_entry(TrackedFrame& frame);
    // The kept draws that sample the texture are drawn (before its texels change).
    void draw_kept_sampling(GLuint texture, const TrackedFrame* except);
    void before_plain_draw(const Batch& batch);
    void resolve(TrackedFrame& frame);
    void resolve_all();
    void untrack(Store& store);
    void forget_tracked(const Store& store);
    void forget_damage();
    void diff(const FrameEntry& now, const FrameEntry& before, const TrackedFrame& frame, Rects& out) const;
    bool mapped_change(const FrameEntry& now, const FrameEntry& before, const TrackedFrame& frame, Rects& out) const;
    void triangle_boxes(const FrameEntry& now, const FrameEntry& before, const TrackedFrame& frame, Rects& out) const;
    void draw_entry(const FrameEntry& entry, const TrackedFrame& frame, const Rects& clip);
    // Present's part: false when the window shows the frame already.
    bool window_shows(const RECT& source, const RECT& dest, int width, int height);
    void note_shown(const RECT& source, const RECT& dest, int width, int height);

    // GL objects of the current context.
    GLuint program_ = 0;
    GLuint vertex_array_ = 0;
    // The vertex and index buffers are filled batch after batch at growing offsets, and given fresh storage only
    // when full: a draw allocates nothing, and no batch overwrites data a draw before it may still read.
    struct Stream {
        GLuint name = 0;
        GLenum target = 0;
        std::size_t unit = 0;     // bytes of one element
        std::size_t capacity = 0; // in elements
        std::size_t used = 0;
        // Puts the elements into the buffer (bound afterwards); answers the index of the first.
        std::size_t put(const Api& gl, const void* data, std::size_t count);
    };
    // The first storage, and the least a fresh one holds: an idle screen's frame streams a few hundred vertices,
    // and each storage stays resident while it is in use (40 bytes a vertex); a batch larger than it grows it.
    static constexpr std::size_t min_stream_elements = 4096;
    Stream vertex_stream_;
    Stream index_stream_;
    GLint stream(const GlVertex* vertices, std::size_t count)
    {
        return static_cast<GLint>(vertex_stream_.put(context_->use(), vertices, count));
    }
    GLuint samplers_[2] = {};
    // The fragment programs by state (gl_shaders.h), and where their uniforms are.
    struct Program {
        GLuint name = 0;
        GLint alpha_ref = -1;
        GLint fog = -1;
    };
    std::unordered_map<std::uint64_t, Program> programs_;
    static constexpr std::size_t max_spare_targets = 4;
    std::unordered_map<GLuint, TargetShape> target_shapes_; // every live render target's texture
    std::vector<SpareTarget> spare_targets_;
    // Moves of every position, in pixels, that give Direct3D's top-left rule on this driver: into a target's
    // framebuffer, and into the window's, whose rows run the other way and whose edges may take the other rule.
    float nudge_x_ = 0;
    float nudge_y_ = 0;
    float window_nudge_x_ = 0;
    float window_nudge_y_ = 0;
    // The back buffer is drawn straight into the window's framebuffer, so that Present only swaps; its offscreen
    // store is made only when something needs it (a Present that scales, a window that no longer fits).
    bool window_target_ = false;
    bool window_probed_ = false;
    // The clip origin GL has now: the window's framebuffer is drawn with the lower-left one.
    bool lower_left_ = false;
};

} // namespace platform::d3d::gl
