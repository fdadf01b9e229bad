// Draws: the vertices of a draw decoded by its FVF and brought into clip space (pixel centres on integers, as
// Direct3D has them), the device states turned into one GL draw state, and the batch that joins consecutive
// draws in one state into one GL draw, with strips and fans turned into lists.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/d3d/gl/gl_device.h"

namespace platform::d3d::gl {

namespace {

std::string hex(const char* what, DWORD value)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s 0x%X is drawn as the nearest case it has", what, static_cast<unsigned>(value));
    return text;
}

// Where the parts of a vertex lie, read from its FVF.
struct Layout {
    bool transformed = false;
    int diffuse = -1;
    UINT tex_count = 0;
    UINT tex_offset[8] = {};
    UINT tex_floats[8] = {};
    UINT size = 0;
};

Layout layout_of(DWORD fvf)
{
    if (fvf != 0x2C4 && fvf != 0x2C2)
        log_once(hex("FVF", fvf));
    Layout l;
    switch (fvf & 0x00E) {
    case D3DFVF_XYZRHW:
        l.transformed = true;
        l.size = 16;
        break;
    case D3DFVF_XYZ: l.size = 12; break;
    default: l.size = 12 + 4 * (((fvf & 0x00E) - 4) / 2); break; // XYZB1 to XYZB5: the weights are skipped
    }
    if (fvf & D3DFVF_NORMAL)
        l.size += 12;
    if (fvf & D3DFVF_PSIZE)
        l.size += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = static_cast<int>(l.size);
        l.size += 4;
    }
    if (fvf & D3DFVF_SPECULAR)
        l.size += 4;
    l.tex_count = std::min<UINT>((fvf >> 8) & 0xF, 8);
    static constexpr UINT floats_of[4] = {2, 3, 4, 1};
    for (UINT i = 0; i < l.tex_count; ++i) {
        l.tex_offset[i] = l.size;
        l.tex_floats[i] = floats_of[(fvf >> (16 + 2 * i)) & 3];
        l.size += 4 * l.tex_floats[i];
    }
    return l;
}

float read_float(const std::uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

D3DMATRIX identity()
{
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX c{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            c.m[i][j] = sum;
        }
    return c;
}

// A row vector times a matrix, as Direct3D transforms.
void transform(const float in[4], const D3DMATRIX& m, float out[4])
{
    for (int j = 0; j < 4; ++j)
        out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + in[3] * m.m[3][j];
}

int gl_blend(DWORD blend)
{
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: log_once(hex("blend factor", blend)); return GL_ONE;
    }
}

// The pair of factors; the two BOTH* factors set the destination's too.
void gl_blend_pair(DWORD src, DWORD dst, int& gl_src, int& gl_dst)
{
    if (src == D3DBLEND_BOTHSRCALPHA) {
        gl_src = GL_SRC_ALPHA;
        gl_dst = GL_ONE_MINUS_SRC_ALPHA;
    } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
        gl_src = GL_ONE_MINUS_SRC_ALPHA;
        gl_dst = GL_SRC_ALPHA;
    } else {
        gl_src = gl_blend(src);
        gl_dst = gl_blend(dst);
    }
}

int gl_blend_op(DWORD op)
{
    switch (op) {
    case D3DBLENDOP_ADD: return GL_FUNC_ADD;
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: log_once(hex("blend operation", op)); return GL_FUNC_ADD;
    }
}

// The stage operations the shader has: DISABLE, SELECTARG1, SELECTARG2 and MODULATE.
int stage_op(DWORD op)
{
    if (op >= D3DTOP_DISABLE && op <= D3DTOP_MODULATE)
        return static_cast<int>(op);
    log_once(hex("texture stage operation", op));
    return D3DTOP_MODULATE;
}

// The arguments the shader has: DIFFUSE (0), CURRENT (1) and TEXTURE (2).
int stage_arg(DWORD arg)
{
    if (arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT || arg == D3DTA_TEXTURE)
        return static_cast<int>(arg);
    log_once(hex("texture stage argument", arg));
    const DWORD base = arg & D3DTA_SELECTMASK;
    return base == D3DTA_CURRENT || base == D3DTA_TEXTURE ? static_cast<int>(base) : 0;
}

int wrap_of(DWORD address)
{
    switch (address) {
    case D3DTADDRESS_WRAP: return GL_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_MIRROR: log_once(hex("texture address", address)); return GL_REPEAT;
    default: log_once(hex("texture address", address)); return GL_CLAMP_TO_EDGE;
    }
}

bool linear(DWORD filter)
{
    if (filter > D3DTEXF_LINEAR)
        log_once(hex("texture filter", filter));
    return filter >= D3DTEXF_LINEAR;
}

// The alpha test keeps every fragment but those whose alpha rounds to 0.
bool drops_only_clear(int func, int ref)
{
    return ((func == D3DCMP_GREATER || func == D3DCMP_NOTEQUAL) && ref == 0) ||
           (func == D3DCMP_GREATEREQUAL && ref == 1);
}

// Source-alpha blending, which draws a fragment of alpha 1 as it is.
bool source_alpha_blend(const DrawState& s)
{
    return s.blend && s.src == GL_SRC_ALPHA && s.dst == GL_ONE_MINUS_SRC_ALPHA && s.op == GL_FUNC_ADD &&
           (s.keep_alpha ||
            (s.src_alpha == GL_SRC_ALPHA && s.dst_alpha == GL_ONE_MINUS_SRC_ALPHA && s.op_alpha == GL_FUNC_ADD));
}

// Whether every fragment of a draw comes out of the stages with alpha 1, from what its inputs are known to hold:
// the texture of a stage (a format without alpha, or none: white) and the diffuse colour of all its vertices.
bool opaque_fragments(const DrawState& s, const bool (&opaque_texel)[2], bool opaque_diffuse)
{
    const StageDraw& first = s.stage[0];
    if (first.colour_op == D3DTOP_DISABLE || first.alpha_op == D3DTOP_DISABLE)
        return opaque_diffuse;
    // A stage that follows may only pass the alpha on.
    if (s.stage[1].colour_op != D3DTOP_DISABLE && s.stage[1].alpha_op != D3DTOP_DISABLE)
        return false;
    const auto opaque = [&](int arg) {
        return arg == static_cast<int>(D3DTA_TEXTURE) ? opaque_texel[0] : opaque_diffuse;
    };
    switch (first.alpha_op) {
    case D3DTOP_SELECTARG1:
        return opaque(first.alpha_arg1);
    case D3DTOP_SELECTARG2:
        return opaque(first.alpha_arg2);
    default:
        return opaque(first.alpha_arg1) && opaque(first.alpha_arg2); // MODULATE
    }
}

} // namespace

DrawState GlDevice::draw_state(GLenum primitive, bool (&opaque_texel)[2])
{
    DrawState s;
    s.primitive = static_cast<int>(primitive);
    GlSurface& rt = target();
    s.framebuffer = framebuffer(rt.store(), rt.level());
    s.keep_alpha = opaque_format(rt.store().format);
    s.viewport[0] = static_cast<int>(viewport_.X);
    s.viewport[1] = static_cast<int>(viewport_.Y);
    s.viewport[2] = static_cast<int>(viewport_.Width);
    s.viewport[3] = static_cast<int>(viewport_.Height);

    bool enabled = true;
    for (UINT i = 0; i < 2; ++i) {
        StageDraw& d = s.stage[i];
        const auto& st = states_.stages[i];
        d.colour_op = enabled ? stage_op(st[D3DTSS_COLOROP]) : static_cast<int>(D3DTOP_DISABLE);
        if (d.colour_op == D3DTOP_DISABLE) {
            // A disabled stage ends the cascade; what it would read does not matter.
            d = StageDraw{};
            d.colour_op = D3DTOP_DISABLE;
            enabled = false;
            continue;
        }
        opaque_texel[i] = true; // no texture reads white
        d.colour_arg1 = stage_arg(st[D3DTSS_COLORARG1]);
        d.colour_arg2 = stage_arg(st[D3DTSS_COLORARG2]);
        d.alpha_op = stage_op(st[D3DTSS_ALPHAOP]);
        d.alpha_arg1 = stage_arg(st[D3DTSS_ALPHAARG1]);
        d.alpha_arg2 = stage_arg(st[D3DTSS_ALPHAARG2]);
        if (auto* texture = dynamic_cast<GlTexture*>(textures_[i])) {
            Store& store = texture->store();
            if (!store.gpu())
                log_once("a texture outside video memory is bound: the stage reads white");
            d.texture = texture_name(store);
            opaque_texel[i] = !d.texture || opaque_format(store.format) || (store.cpu() && store.opaque_texels);
        }
        if (d.texture) {
            const auto& sampler = states_.samplers[i];
            d.wrap_s = wrap_of(sampler[D3DSAMP_ADDRESSU]);
            d.wrap_t = wrap_of(sampler[D3DSAMP_ADDRESSV]);
            const bool mag = linear(sampler[D3DSAMP_MAGFILTER]);
            const bool min = linear(sampler[D3DSAMP_MINFILTER]);
            d.mag_filter = mag ? GL_LINEAR : GL_NEAREST;
            const DWORD mip = sampler[D3DSAMP_MIPFILTER];
            const bool levels = static_cast<GlTexture*>(textures_[i])->store().levels.size() > 1;
            if (!levels || mip == D3DTEXF_NONE)
                d.min_filter = min ? GL_LINEAR : GL_NEAREST;
            else if (linear(mip))
                d.min_filter = min ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            else
                d.min_filter = min ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        }
    }

    const auto& rs = states_.render;
    if (rs[D3DRS_ALPHATESTENABLE]) {
        DWORD func = rs[D3DRS_ALPHAFUNC];
        if (func < D3DCMP_NEVER || func > D3DCMP_ALWAYS) {
            log_once(hex("alpha function", func));
            func = D3DCMP_ALWAYS;
        }
        s.alpha_func = static_cast<int>(func);
        s.alpha_ref = static_cast<int>(rs[D3DRS_ALPHAREF] & 0xFF);
    }
    if (rs[D3DRS_FOGENABLE]) {
        s.fog = true;
        s.fog_colour = rs[D3DRS_FOGCOLOR] & 0xFFFFFF;
        std::memcpy(&s.fog_density, &rs[D3DRS_FOGDENSITY], 4);
        const DWORD mode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
        if (mode != D3DFOG_EXP)
            log_once(hex("fog mode", mode));
    }
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        s.blend = true;
        gl_blend_pair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], s.src, s.dst);
        s.op = gl_blend_op(rs[D3DRS_BLENDOP]);
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
            gl_blend_pair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], s.src_alpha, s.dst_alpha);
            s.op_alpha = gl_blend_op(rs[D3DRS_BLENDOPALPHA]);
        } else {
            s.src_alpha = s.src;
            s.dst_alpha = s.dst;
            s.op_alpha = s.op;
        }
        s.blend_factor = rs[D3DRS_BLENDFACTOR];
    }
    // The 2D draws test alpha > 0 under source-alpha blending, where the fragments the test drops (alpha under
    // half of 1/255) would blend to the destination anyway: the test is left out. A fragment program without a
    // discard is markedly cheaper on a software rasterizer, and the draws join the batches of untested ones.
    if (s.alpha_func != 0 && s.blend && drops_only_clear(s.alpha_func, s.alpha_ref) && s.src == GL_SRC_ALPHA &&
        (s.dst == GL_ONE_MINUS_SRC_ALPHA || s.dst == GL_ONE) && s.op == GL_FUNC_ADD &&
        (s.keep_alpha ||
         (s.src_alpha == GL_SRC_ALPHA && (s.dst_alpha == GL_ONE_MINUS_SRC_ALPHA || s.dst_alpha == GL_ONE) &&
          s.op_alpha == GL_FUNC_ADD))) {
        s.alpha_func = 0;
        s.alpha_ref = 0;
    }
    if (rs[D3DRS_SCISSORTESTENABLE]) {
        s.scissor = true;
        s.scissor_rect[0] = states_.scissor.left;
        s.scissor_rect[1] = states_.scissor.top;
        s.scissor_rect[2] = states_.scissor.right;
        s.scissor_rect[3] = states_.scissor.bottom;
    }
    // The winding that GL sees: the same as on the Direct3D screen with clip control, mirrored without it.
    const bool flipped = !context_->clip_control();
    switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_NONE: break;
    case D3DCULL_CW: s.cull = flipped ? GL_FRONT : GL_BACK; break;
    case D3DCULL_CCW: s.cull = flipped ? GL_BACK : GL_FRONT; break;
    default: log_once(hex("cull mode", rs[D3DRS_CULLMODE])); break;
    }
    switch (rs[D3DRS_FILLMODE]) {
    case D3DFILL_SOLID: s.fill = GL_FILL; break;
    case D3DFILL_WIREFRAME: s.fill = GL_LINE; break;
    case D3DFILL_POINT: s.fill = GL_POINT; break;
    default: log_once(hex("fill mode", rs[D3DRS_FILLMODE])); s.fill = GL_FILL; break;
    }
    return s;
}

GlDevice::Batch& GlDevice::batch_for(const DrawState& state, const int (&box)[4], Diffuse diffuse)
{
    const auto overlap = [&](const int (&b)[4]) {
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
    b.vertices.clear();
    b.indices.clear();
    b.diffuse = diffuse;
    std::copy(std::begin(box), std::end(box), std::begin(b.box));
    return b;
}

HRESULT GlDevice::draw(D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* vertices, UINT stride)
{
    if (lost_)
        return D3D_OK; // a lost device draws nothing, and says nothing until Present
    if (!gl_ready())
        return D3DERR_INVALIDCALL;
    const UINT n = vertex_count(type, count);
    if (n == 0)
        return D3D_OK;
    const Layout layout = layout_of(states_.fvf);
    if (stride < layout.size)
        return D3DERR_INVALIDCALL;

    GLenum primitive = GL_TRIANGLES;
    if (type == D3DPT_POINTLIST)
        primitive = GL_POINTS;
    else if (type == D3DPT_LINELIST || type == D3DPT_LINESTRIP)
        primitive = GL_LINES;
    bool opaque_texel[2] = {false, false};
    DrawState state = draw_state(primitive, opaque_texel);

    // One look at the vertices as they came: the diffuse colours, the bounds and whether they keep to the scissor
    // rectangle decide the batch before anything is converted, so that the conversion writes into it.
    DWORD diffuse_alpha = 0xFF000000u;
    bool one_diffuse = true;
    DWORD first_diffuse = 0xFFFFFFFFu;
    if (layout.diffuse >= 0) {
        std::memcpy(&first_diffuse, vertices + layout.diffuse, 4);
        for (UINT v = 0; v < n; ++v) {
            DWORD c;
            std::memcpy(&c, vertices + static_cast<std::size_t>(v) * stride + layout.diffuse, 4);
            diffuse_alpha &= c;
            one_diffuse = one_diffuse && c == first_diffuse;
        }
    }
    // The pixels the draw may touch: its vertices' bounds and two pixels more each way (lines and points reach
    // half a pixel past their vertices, and pixel centres lie half a pixel off the vertices' integers).
    int box[4] = {std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::min() / 2,
                  std::numeric_limits<int>::max() / 2, std::numeric_limits<int>::max() / 2};
    // Triangles whose vertices all lie inside the scissor rectangle (by half a pixel: no pixel centre they hold
    // lies outside it) are not cut by it; drawn without it, they join a batch under another rectangle, as the
    // controls of a screen (each under its own) do.
    bool inside_scissor = state.scissor && primitive == GL_TRIANGLES;
    if (layout.transformed) {
        // A position that is not a number changes no bound (as fmin and fmax have it).
        float left = std::numeric_limits<float>::max(), top = left, right = -left, bottom = -left;
        const float s_left = static_cast<float>(state.scissor_rect[0]) - 0.5f;
        const float s_top = static_cast<float>(state.scissor_rect[1]) - 0.5f;
        const float s_right = static_cast<float>(state.scissor_rect[2]) - 0.5f;
        const float s_bottom = static_cast<float>(state.scissor_rect[3]) - 0.5f;
        for (UINT v = 0; v < n; ++v) {
            const std::uint8_t* p = vertices + static_cast<std::size_t>(v) * stride;
            const float x = read_float(p), y = read_float(p + 4);
            left = x < left ? x : left;
            right = x > right ? x : right;
            top = y < top ? y : top;
            bottom = y > bottom ? y : bottom;
            inside_scissor = inside_scissor && x >= s_left && x <= s_right && y >= s_top && y <= s_bottom;
        }
        // A position far off keeps the whole target.
        if (left >= -1e6f && top >= -1e6f && right <= 1e6f && bottom <= 1e6f) {
            box[0] = static_cast<int>(std::floor(left)) - 2;
            box[1] = static_cast<int>(std::floor(top)) - 2;
            box[2] = static_cast<int>(std::ceil(right)) + 2;
            box[3] = static_cast<int>(std::ceil(bottom)) + 2;
        }
    } else {
        inside_scissor = false;
    }
    if (inside_scissor) {
        state.scissor = false;
        std::fill(std::begin(state.scissor_rect), std::end(state.scissor_rect), 0);
    }
    // An opaque picture drawn with source-alpha blending (as the 2D draws are, whatever they show) gives its own
    // pixels: drawn without blending it is the same, and the rasterizer need not read the target for it.
    if (source_alpha_blend(state) && opaque_fragments(state, opaque_texel, diffuse_alpha == 0xFF000000u)) {
        state.blend = false;
        state.src = state.dst = state.op = state.src_alpha = state.dst_alpha = state.op_alpha = 0;
        state.blend_factor = 0;
    }
    const Diffuse diffuse = !one_diffuse                   ? Diffuse::varying
                            : first_diffuse == 0xFFFFFFFFu ? Diffuse::white
                                                           : Diffuse::flat;
    Batch& batch = batch_for(state, box, diffuse);
    const auto base = static_cast<std::uint32_t>(batch.vertices.size());
    batch.vertices.resize(base + n);
    GlVertex* const converted = batch.vertices.data() + base;

    // Viewport and transforms of this draw.
    const float vx = static_cast<float>(viewport_.X), vy = static_cast<float>(viewport_.Y);
    const float vw = static_cast<float>(std::max<DWORD>(viewport_.Width, 1));
    const float vh = static_cast<float>(std::max<DWORD>(viewport_.Height, 1));
    const bool clip = context_->clip_control();
    const bool window = state.framebuffer == 0 && window_target_;
    const float nudge_x = window ? window_nudge_x_ : nudge_x_;
    const float nudge_y = window ? window_nudge_y_ : nudge_y_;
    // Direct3D's pixel centres lie on integers, GL's half a pixel further on. A vertex on a line of pixel
    // centres moves by the driver's nudge, so that edges along it take the pixels Direct3D's rule gives them.
    auto on_centre = [](float screen, float nudge) {
        return nudge != 0.0f && std::fabs(screen - std::nearbyint(screen)) < 1.0f / 512.0f ? nudge : 0.0f;
    };
    auto matrix = [&](DWORD which) {
        auto it = states_.transforms.find(which);
        return it == states_.transforms.end() ? identity() : it->second;
    };
    // Pre-transformed vertices (every 2D draw) need no matrix: the look-ups are left out for them, and so are
    // the matrices of stages without a texture transform (each made at every draw cost more than the draw's own
    // arithmetic).
    D3DMATRIX world_view, world_view_projection;
    if (!layout.transformed) {
        world_view = multiply(matrix(D3DTS_WORLD), matrix(D3DTS_VIEW));
        world_view_projection = multiply(world_view, matrix(D3DTS_PROJECTION));
    }
    struct StageCoords {
        UINT index;
        bool transformed;
        D3DMATRIX matrix;
    } stage[2];
    for (UINT i = 0; i < 2; ++i) {
        const DWORD index = states_.stages[i][D3DTSS_TEXCOORDINDEX];
        if (index & 0xFFFF0000u)
            log_once(hex("texture coordinate generation", index & 0xFFFF0000u));
        const DWORD flags = states_.stages[i][D3DTSS_TEXTURETRANSFORMFLAGS];
        if (flags != D3DTTFF_DISABLE && flags != D3DTTFF_COUNT3)
            log_once(hex("texture transform flags", flags));
        stage[i].index = index & 0xFFFF;
        stage[i].transformed = flags != D3DTTFF_DISABLE;
        if (stage[i].transformed)
            stage[i].matrix = matrix(D3DTS_TEXTURE0 + i);
    }

    for (UINT v = 0; v < n; ++v) {
        const std::uint8_t* p = vertices + static_cast<std::size_t>(v) * stride;
        GlVertex& out = converted[v];
        const float x = read_float(p), y = read_float(p + 4), z = read_float(p + 8);
        if (layout.transformed) {
            // Target pixels.
            const float rhw = read_float(p + 12);
            const float w = rhw == 1.0f ? 1.0f : rhw != 0.0f && std::isfinite(rhw) ? 1.0f / rhw : 1.0f;
            const float nx = 2.0f * (x + 0.5f + on_centre(x, nudge_x) - vx) / vw - 1.0f;
            const float ny_down = 2.0f * (y + 0.5f + on_centre(y, nudge_y) - vy) / vh - 1.0f;
            const float ny = clip ? -ny_down : ny_down;
            // Clamped to [0, 1]; not a number gives 0, as fmax and fmin would.
            const float zc = z > 0.0f ? (z < 1.0f ? z : 1.0f) : 0.0f;
            const float nz = clip ? zc : 2.0f * zc - 1.0f;
            out.position[0] = nx * w;
            out.position[1] = ny * w;
            out.position[2] = nz * w;
            out.position[3] = w;
            out.fog = w;
        } else {
            const float in[4] = {x, y, z, 1.0f};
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
        }
        if (layout.diffuse >= 0)
            std::memcpy(&out.diffuse, p + layout.diffuse, 4);
        else
            out.diffuse = 0xFFFFFFFFu;
        for (UINT i = 0; i < 2; ++i) {
            float uv[2] = {0.0f, 0.0f};
            if (stage[i].index < layout.tex_count) {
                const std::uint8_t* t = p + layout.tex_offset[stage[i].index];
                uv[0] = read_float(t);
                uv[1] = layout.tex_floats[stage[i].index] > 1 ? read_float(t + 4) : 0.0f;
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
    }

    // Lists only: strips keep every triangle's winding, fans turn about their first vertex.
    auto add = [&](UINT i) { batch.indices.push_back(base + i); };
    switch (type) {
    case D3DPT_POINTLIST:
    case D3DPT_LINELIST:
    case D3DPT_TRIANGLELIST:
        for (UINT i = 0; i < n; ++i)
            add(i);
        break;
    case D3DPT_LINESTRIP:
        for (UINT i = 0; i < count; ++i) {
            add(i);
            add(i + 1);
        }
        break;
    case D3DPT_TRIANGLESTRIP:
        for (UINT i = 0; i < count; ++i) {
            add(i % 2 ? i + 1 : i);
            add(i % 2 ? i : i + 1);
            add(i + 2);
        }
        break;
    case D3DPT_TRIANGLEFAN:
        for (UINT i = 0; i < count; ++i) {
            add(0);
            add(i + 1);
            add(i + 2);
        }
        break;
    }
    return D3D_OK;
}

} // namespace platform::d3d::gl
