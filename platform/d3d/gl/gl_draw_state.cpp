// The device states of a draw turned into one GL draw state, and kept: consecutive draws between which no call but
// a draw arrived read the same states, so the state a draw found is the next one's too as long as the textures
// it samples and the target it draws into are as they were.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/d3d/gl/gl_device.h"

namespace platform::d3d::gl {

namespace {

std::string hex(const char* what, DWORD value)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s 0x%X is drawn as the nearest case it has", what, static_cast<unsigned>(value));
    return text;
}

int gl_blend(DWORD blend)
{
    switch (blend) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR:
        return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        log_once(hex("blend factor", blend));
        return GL_ONE;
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
    case D3DBLENDOP_ADD:
        return GL_FUNC_ADD;
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        log_once(hex("blend operation", op));
        return GL_FUNC_ADD;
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
    case D3DTADDRESS_WRAP:
        return GL_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_MIRROR:
        log_once(hex("texture address", address));
        return GL_REPEAT;
    default:
        log_once(hex("texture address", address));
        return GL_CLAMP_TO_EDGE;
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

// The alpha a render-target picture keeps: the larger of source and destination, whatever the factors (a
// fade's picture, drawn over an empty target and later put on the screen). A fragment of alpha 1 writes 1 and
// one of alpha 0 leaves the destination's, as source-alpha blending of the alpha would.
bool alpha_maximum(const DrawState& s) { return s.op_alpha == GL_MAX; }

// Source-alpha blending, which draws a fragment of alpha 1 as it is.
bool source_alpha_blend(const DrawState& s)
{
    return s.blend && s.src == GL_SRC_ALPHA && s.dst == GL_ONE_MINUS_SRC_ALPHA && s.op == GL_FUNC_ADD &&
           (s.keep_alpha || alpha_maximum(s) ||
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

} // namespace

VertexLayout layout_of(DWORD fvf)
{
    if (fvf != 0x2C4 && fvf != 0x2C2)
        log_once(hex("FVF", fvf));
    VertexLayout l;
    switch (fvf & 0x00E) {
    case D3DFVF_XYZRHW:
        l.transformed = true;
        l.size = 16;
        break;
    case D3DFVF_XYZ:
        l.size = 12;
        break;
    default:
        l.size = 12 + 4 * (((fvf & 0x00E) - 4) / 2);
        break; // XYZB1 to XYZB5: the weights are skipped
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

// Long on purpose: the GL state of a draw made field by field from the device's Direct3D states (the viewport,
// the two stages with their textures and samplers, then the rest of the pipeline); each field is a few lines.
DrawState GlDevice::draw_state(GLenum primitive, bool (&opaque_texel)[2])
{
    DrawState s;
    s.primitive = static_cast<int>(primitive);
    GlSurface& rt = target();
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
            d.width = static_cast<GlTexture*>(textures_[i])->store().levels[0].width;
            d.height = static_cast<GlTexture*>(textures_[i])->store().levels[0].height;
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

    // After the textures: one that is uploaded first flushes, which may give a picture drawn in the window its
    // own framebuffer (see realize_picture).
    s.framebuffer = framebuffer(rt.store(), rt.level());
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
        (s.keep_alpha || alpha_maximum(s) ||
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
    case D3DCULL_NONE:
        break;
    case D3DCULL_CW:
        s.cull = flipped ? GL_FRONT : GL_BACK;
        break;
    case D3DCULL_CCW:
        s.cull = flipped ? GL_BACK : GL_FRONT;
        break;
    default:
        log_once(hex("cull mode", rs[D3DRS_CULLMODE]));
        break;
    }
    switch (rs[D3DRS_FILLMODE]) {
    case D3DFILL_SOLID:
        s.fill = GL_FILL;
        break;
    case D3DFILL_WIREFRAME:
        s.fill = GL_LINE;
        break;
    case D3DFILL_POINT:
        s.fill = GL_POINT;
        break;
    default:
        log_once(hex("fill mode", rs[D3DRS_FILLMODE]));
        s.fill = GL_FILL;
        break;
    }
    return s;
}

HRESULT GlDevice::arrived(const char* method, CallArgs)
{
    // A draw changes no state a draw reads; every other call may (it is not worth telling which).
    if (!(method[0] == 'D' && method[1] == 'r' && method[2] == 'a' && method[3] == 'w'))
        forget_draw_state();
    return D3D_OK;
}

const GlDevice::DrawCache& GlDevice::make_draw_cache(GLenum primitive)
{
    forget_draw_state();
    DrawCache& c = draw_cache_;
    bool opaque_texel[2] = {false, false};
    c.base = draw_state(primitive, opaque_texel);
    c.primitive = primitive;
    c.generation = generation_;
    c.ready = 0;
    for (UINT i = 0; i < 2; ++i) {
        c.enabled[i] = c.base.stage[i].colour_op != D3DTOP_DISABLE;
        auto* texture = c.enabled[i] ? dynamic_cast<GlTexture*>(textures_[i]) : nullptr;
        c.store[i] = texture != nullptr ? &texture->store() : nullptr;
        c.opaque_texels[i] = c.store[i] != nullptr && c.store[i]->opaque_texels;
    }
    const bool source_alpha = source_alpha_blend(c.base);
    c.unblended_by_diffuse[0] = source_alpha && opaque_fragments(c.base, opaque_texel, false);
    c.unblended_by_diffuse[1] = source_alpha && opaque_fragments(c.base, opaque_texel, true);
    c.opaque_by_diffuse[0] = opaque_fragments(c.base, opaque_texel, false);
    c.opaque_by_diffuse[1] = opaque_fragments(c.base, opaque_texel, true);
    // Drawn unblended, whatever the diffuse colours: the program may write its fragments as they are.
    c.base.opaque_fragments = !c.base.blend && c.opaque_by_diffuse[0];
    c.layout = layout_of(states_.fvf);
    const auto matrix = [&](DWORD which) {
        auto it = states_.transforms.find(which);
        return it == states_.transforms.end() ? identity() : it->second;
    };
    // Pre-transformed vertices (every 2D draw) need no matrix, and stages without a texture transform none of
    // theirs.
    if (!c.layout.transformed) {
        c.world_view = multiply(matrix(D3DTS_WORLD), matrix(D3DTS_VIEW));
        c.world_view_projection = multiply(c.world_view, matrix(D3DTS_PROJECTION));
    }
    for (UINT i = 0; i < 2; ++i) {
        const DWORD index = states_.stages[i][D3DTSS_TEXCOORDINDEX];
        if (index & 0xFFFF0000u)
            log_once(hex("texture coordinate generation", index & 0xFFFF0000u));
        const DWORD flags = states_.stages[i][D3DTSS_TEXTURETRANSFORMFLAGS];
        if (flags != D3DTTFF_DISABLE && flags != D3DTTFF_COUNT3)
            log_once(hex("texture transform flags", flags));
        c.stage[i].index = index & 0xFFFF;
        c.stage[i].transformed = flags != D3DTTFF_DISABLE;
        if (c.stage[i].transformed)
            c.stage[i].matrix = matrix(D3DTS_TEXTURE0 + i);
    }
    const auto uv_at = [&](UINT i) {
        const UINT set = c.stage[i].index;
        return set < c.layout.tex_count && c.layout.tex_floats[set] > 1 ? static_cast<int>(c.layout.tex_offset[set])
                                                                        : -1;
    };
    c.quad_diffuse = c.layout.diffuse;
    c.quad_tex0 = uv_at(0);
    c.quad_tex1 = uv_at(1);
    c.quad_path = primitive == GL_TRIANGLES && c.layout.transformed && !c.stage[0].transformed &&
                  !c.stage[1].transformed && c.quad_diffuse >= 0 && c.quad_tex0 >= 0 && c.quad_tex1 >= 0;
    c.quad_scissor = c.base.scissor;
    // Both coordinate sets of the rectangle's corners hold its (u, v): a stage may read either.
    const auto corner_uv = [](int offset) { return offset == 24 || offset == 32; };
    c.rect_path =
        c.quad_path && c.layout.size <= 40 && c.quad_diffuse == 16 && corner_uv(c.quad_tex0) && corner_uv(c.quad_tex1);
    const int* sr = c.base.scissor_rect;
    c.rect_scissor[0] = static_cast<float>(sr[0]) - 0.5f;
    c.rect_scissor[1] = static_cast<float>(sr[1]) - 0.5f;
    c.rect_scissor[2] = -(static_cast<float>(sr[2]) - 0.5f);
    c.rect_scissor[3] = -(static_cast<float>(sr[3]) - 0.5f);
    c.valid = true;
    return c;
}

const DrawState& GlDevice::variant_state(unsigned variant)
{
    DrawCache& c = draw_cache_;
    DrawState& s = c.variant[variant];
    if (c.ready & (1u << variant))
        return s;
    s = c.base;
    if (variant & unscissored) {
        s.scissor = false;
        std::fill(std::begin(s.scissor_rect), std::end(s.scissor_rect), 0);
    }
    if (variant & unblended) {
        s.blend = false;
        s.opaque_fragments = true;
        s.src = s.dst = s.op = s.src_alpha = s.dst_alpha = s.op_alpha = 0;
        s.blend_factor = 0;
    }
    c.ready |= 1u << variant;
    return s;
}

} // namespace platform::d3d::gl
