// The fragment program of a draw state, written out as text: per stage its operation and arguments with the
// texel sampled only when an argument reads it, the alpha test by its function, fog only when it is on. The
// arithmetic is the one Direct3D's fixed function describes for these operations, in the same order for every
// variant, so that a draw gives the same pixels whichever variant draws it.
#include "platform/d3d/gl/gl_shaders.h"

#include "platform/d3d/gl/gl_device.h"

namespace platform::d3d::gl {

namespace {

// The vertex program, with the diffuse colour's qualifier in front: it is passed flat where every draw of the
// batch has one colour (so has every primitive), which spares the rasterizer its interpolation; qualifiers must
// agree across the two stages.
std::string vertex_source(const char* diffuse_qualifier)
{
    return std::string(R"(#version 330 core
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_diffuse;
layout(location = 2) in vec2 a_tex0;
layout(location = 3) in vec2 a_tex1;
layout(location = 4) in float a_fog;
)") + diffuse_qualifier +
           R"(out vec4 v_diffuse;
out vec2 v_tex0;
out vec2 v_tex1;
out float v_fog;
void main()
{
    gl_Position = a_position;
    v_diffuse = a_diffuse;
    v_tex0 = a_tex0;
    v_tex1 = a_tex1;
    v_fog = a_fog;
}
)";
}

// One stage in 15 bits: colour operation (3), arguments (2 + 2), alpha operation (3), arguments (2 + 2), texture
// bound (1). Operations are D3DTOP_DISABLE to D3DTOP_MODULATE, arguments D3DTA_DIFFUSE, CURRENT or TEXTURE.
constexpr int stage_bits = 15;
constexpr int diffuse_shift = 2 * stage_bits + 6;
constexpr int opaque_fragments_shift = diffuse_shift + 2;
constexpr int general_path_shift = diffuse_shift + 3;
constexpr int arg_current = static_cast<int>(D3DTA_CURRENT);
constexpr int arg_texture = static_cast<int>(D3DTA_TEXTURE);

std::uint64_t stage_key(const StageDraw& d)
{
    const auto bits = [](int v, int width) { return static_cast<std::uint64_t>(v) & ((1u << width) - 1); };
    return bits(d.colour_op, 3) | bits(d.colour_arg1, 2) << 3 | bits(d.colour_arg2, 2) << 5 | bits(d.alpha_op, 3) << 7 |
           bits(d.alpha_arg1, 2) << 10 | bits(d.alpha_arg2, 2) << 12 |
           static_cast<std::uint64_t>(d.texture ? 1 : 0) << 14;
}

struct Stage {
    int colour_op, colour_arg1, colour_arg2, alpha_op, alpha_arg1, alpha_arg2;
    bool texture;
};

Stage stage_of(std::uint64_t key)
{
    const auto field = [&](int shift, int width) { return static_cast<int>((key >> shift) & ((1u << width) - 1)); };
    return {field(0, 3), field(3, 2), field(5, 2), field(7, 3), field(10, 2), field(12, 2), field(14, 1) != 0};
}

bool reads_texture(const Stage& s)
{
    return s.colour_arg1 == arg_texture || s.colour_arg2 == arg_texture ||
           (s.alpha_op != D3DTOP_DISABLE && (s.alpha_arg1 == arg_texture || s.alpha_arg2 == arg_texture));
}

// The diffuse colour as the fragment program reads it.
std::string diffuse_of(Diffuse d) { return d == Diffuse::white ? "vec4(1.0)" : "v_diffuse"; }

std::string argument(int which, const std::string& texel, Diffuse d)
{
    if (which == arg_texture)
        return texel;
    if (which == arg_current)
        return "current";
    return diffuse_of(d);
}

std::string combine(int op, const std::string& a, const std::string& b, const char* swizzle)
{
    if (op == D3DTOP_SELECTARG1)
        return a + swizzle;
    if (op == D3DTOP_SELECTARG2)
        return b + swizzle;
    return "(" + a + swizzle + " * " + b + swizzle + ")";
}

// The statements of one enabled stage; `current` holds the result of the stages before it.
std::string stage_code(const Stage& s, int index, Diffuse d)
{
    const std::string texel = reads_texture(s) && s.texture ? "t" + std::to_string(index) : "vec4(1.0)";
    std::string code;
    if (reads_texture(s) && s.texture)
        code += "    vec4 t" + std::to_string(index) + " = texture(u_texture" + std::to_string(index) + ", v_tex" +
                std::to_string(index) + ");\n";
    // Both results come from the stage's inputs, so the alpha is worked out before the colour is written.
    const std::string rgb =
        combine(s.colour_op, argument(s.colour_arg1, texel, d), argument(s.colour_arg2, texel, d), ".rgb");
    if (s.alpha_op != D3DTOP_DISABLE) {
        const std::string a =
            combine(s.alpha_op, argument(s.alpha_arg1, texel, d), argument(s.alpha_arg2, texel, d), ".a");
        code += "    {\n        vec3 rgb = " + rgb + ";\n        float a = " + a +
                ";\n        current = vec4(rgb, a);\n    }\n";
    } else {
        code += "    current.rgb = " + rgb + ";\n";
    }
    return code;
}

const char* comparison(int func)
{
    switch (func) {
    case D3DCMP_LESS:
        return "<";
    case D3DCMP_EQUAL:
        return "==";
    case D3DCMP_LESSEQUAL:
        return "<=";
    case D3DCMP_GREATER:
        return ">";
    case D3DCMP_NOTEQUAL:
        return "!=";
    case D3DCMP_GREATEREQUAL:
        return ">=";
    default:
        return nullptr;
    }
}

} // namespace

bool opaque_write(const DrawState& st) { return st.keep_alpha && !st.blend; }

// llvmpipe draws simple programs on pictures stored B, G, R, A through a fast path of its own. Its draws of a
// picture one texel to a pixel at the nearest texel, unblended or blended by the source's alpha, give the
// general path's pixels; stretched ones (other texels), linear filtering (off by one here and there), other
// blends (not checked) and programs that set alpha 1 over a texel's (red and blue swapped) do not. Every other
// program is kept on the general path.
bool fast_path_program(const DrawState& st)
{
    // Unblended, or blended by the source's alpha (the 2D draws).
    const bool blend =
        !st.blend || (st.src == GL_SRC_ALPHA && st.dst == GL_ONE_MINUS_SRC_ALPHA && st.op == GL_FUNC_ADD &&
                      (st.keep_alpha || (st.src_alpha == st.src && st.dst_alpha == st.dst && st.op_alpha == st.op)));
    if (!blend || (opaque_write(st) && !st.opaque_fragments) || st.alpha_func != 0 || st.fog ||
        st.stage[0].colour_op == D3DTOP_DISABLE || !st.stage[0].texture ||
        (st.stage[1].colour_op != D3DTOP_DISABLE && st.stage[1].texture))
        return false;
    return st.stage[0].mag_filter == GL_NEAREST && st.stage[0].min_filter == GL_NEAREST;
}

std::uint64_t shader_key(const DrawState& st, Diffuse diffuse, bool one_to_one)
{
    std::uint64_t key = stage_key(st.stage[0]);
    if (st.stage[0].colour_op != D3DTOP_DISABLE)
        key |= stage_key(st.stage[1]) << stage_bits;
    else
        key |= static_cast<std::uint64_t>(D3DTOP_DISABLE) << stage_bits;
    // ALWAYS passes every fragment: the same program as no test.
    const int func = st.alpha_func == D3DCMP_ALWAYS ? 0 : st.alpha_func;
    key |= static_cast<std::uint64_t>(func & 0xF) << (2 * stage_bits);
    key |= static_cast<std::uint64_t>(st.fog ? 1 : 0) << (2 * stage_bits + 4);
    key |= static_cast<std::uint64_t>(opaque_write(st) ? 1 : 0) << (2 * stage_bits + 5);
    key |= static_cast<std::uint64_t>(diffuse) << diffuse_shift;
    key |= static_cast<std::uint64_t>(opaque_write(st) && st.opaque_fragments ? 1 : 0) << opaque_fragments_shift;
    // An alpha-tested program discards already, which keeps it on the general path.
    key |= static_cast<std::uint64_t>(func == 0 && !(one_to_one && fast_path_program(st)) ? 1 : 0)
           << general_path_shift;
    return key;
}

Diffuse diffuse_of(std::uint64_t key) { return static_cast<Diffuse>((key >> diffuse_shift) & 3); }

std::string vertex_shader_source(std::uint64_t key)
{
    return vertex_source(diffuse_of(key) == Diffuse::flat ? "flat " : "");
}

std::string fragment_shader_source(std::uint64_t key)
{
    const Stage stages[2] = {stage_of(key), stage_of(key >> stage_bits)};
    const int func = static_cast<int>((key >> (2 * stage_bits)) & 0xF);
    const bool fog = ((key >> (2 * stage_bits + 4)) & 1) != 0;
    const bool opaque = ((key >> (2 * stage_bits + 5)) & 1) != 0;
    const Diffuse diffuse = diffuse_of(key);
    const bool opaque_fragments = ((key >> opaque_fragments_shift) & 1) != 0;
    const bool general = ((key >> general_path_shift) & 1) != 0;

    std::string s = std::string("#version 330 core\n") + (diffuse == Diffuse::flat ? "flat " : "") +
                    "in vec4 v_diffuse;\nin vec2 v_tex0;\nin vec2 v_tex1;\nin float v_fog;\n"
                    "uniform sampler2D u_texture0;\nuniform sampler2D u_texture1;\n"
                    "uniform int u_alpha_ref;\nuniform vec4 u_fog;\n"
                    "out vec4 o_colour;\n"
                    "void main()\n{\n"
                    "    vec4 current = " +
                    diffuse_of(diffuse) + ";\n";
    // A disabled stage ends the cascade: its followers are not run.
    for (int i = 0; i < 2 && stages[i].colour_op != D3DTOP_DISABLE; ++i)
        s += stage_code(stages[i], i, diffuse);
    // The reference is 0 to 255: a discard that never happens, which keeps the program off the fast path.
    if (general)
        s += "    if (u_alpha_ref < -1)\n        discard;\n";
    if (func == D3DCMP_NEVER) {
        s += "    discard;\n";
    } else if (const char* op = comparison(func)) {
        s += "    if (!(int(floor(current.a * 255.0 + 0.5)) ";
        s += op;
        s += " u_alpha_ref))\n        discard;\n";
    }
    if (fog)
        s += "    float f = clamp(exp(-u_fog.w * v_fog), 0.0, 1.0);\n"
             "    current.rgb = mix(u_fog.rgb, current.rgb, f);\n";
    // Fragments known opaque already have alpha 1: written as they are.
    s += opaque && !opaque_fragments ? "    o_colour = vec4(current.rgb, 1.0);\n}\n" : "    o_colour = current;\n}\n";
    return s;
}

} // namespace platform::d3d::gl
