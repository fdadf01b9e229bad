// The GL side of the device: the one shader program that reproduces the texture stages, alpha test and fog,
// the GL textures and framebuffers of the stores, the batch's GL draw, and the release queue.
#include <algorithm>
#include <cstdio>

#include "platform/d3d/gl/gl_device.h"

namespace platform::d3d::gl {

namespace {

const char* const vertex_source = R"(#version 330 core
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_diffuse;
layout(location = 2) in vec2 a_tex0;
layout(location = 3) in vec2 a_tex1;
layout(location = 4) in float a_fog;
out vec4 v_diffuse;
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

// Stages: (operation, argument 1, argument 2, texture bound) for colour, (operation, argument 1, argument 2, 0)
// for alpha. Operations 1 DISABLE, 2 SELECTARG1, 3 SELECTARG2, 4 MODULATE; arguments 0 DIFFUSE, 1 CURRENT,
// 2 TEXTURE. The alpha test compares the 8-bit alpha with the reference by the Direct3D function (0: no test).
const char* const fragment_source = R"(#version 330 core
in vec4 v_diffuse;
in vec2 v_tex0;
in vec2 v_tex1;
in float v_fog;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform ivec4 u_stage[2];
uniform ivec4 u_stage_alpha[2];
uniform ivec2 u_alpha_test;
uniform vec4 u_fog;
uniform int u_fog_on;
out vec4 o_colour;

vec4 argument(int which, vec4 texel, vec4 current)
{
    if (which == 2)
        return texel;
    if (which == 1)
        return current;
    return v_diffuse;
}

vec4 combine(int op, vec4 a, vec4 b)
{
    if (op == 2)
        return a;
    if (op == 3)
        return b;
    return a * b;
}

vec4 stage(ivec4 c, ivec4 a, vec4 texel, vec4 current)
{
    vec4 result = current;
    result.rgb = combine(c.x, argument(c.y, texel, current), argument(c.z, texel, current)).rgb;
    if (a.x != 1)
        result.a = combine(a.x, argument(a.y, texel, current), argument(a.z, texel, current)).a;
    return result;
}

bool passes(int func, int value, int reference)
{
    if (func == 1) return false;
    if (func == 2) return value < reference;
    if (func == 3) return value == reference;
    if (func == 4) return value <= reference;
    if (func == 5) return value > reference;
    if (func == 6) return value != reference;
    if (func == 7) return value >= reference;
    return true;
}

void main()
{
    // Sampled before any branch; a stage without a texture reads opaque white.
    vec4 t0 = texture(u_texture0, v_tex0);
    vec4 t1 = texture(u_texture1, v_tex1);
    if (u_stage[0].w == 0)
        t0 = vec4(1.0);
    if (u_stage[1].w == 0)
        t1 = vec4(1.0);
    vec4 current = v_diffuse;
    if (u_stage[0].x != 1) {
        current = stage(u_stage[0], u_stage_alpha[0], t0, current);
        if (u_stage[1].x != 1)
            current = stage(u_stage[1], u_stage_alpha[1], t1, current);
    }
    if (u_alpha_test.x != 0 && !passes(u_alpha_test.x, int(floor(current.a * 255.0 + 0.5)), u_alpha_test.y))
        discard;
    if (u_fog_on != 0) {
        float f = clamp(exp(-u_fog.w * v_fog), 0.0, 1.0);
        current.rgb = mix(u_fog.rgb, current.rgb, f);
    }
    o_colour = current;
}
)";

GLuint compile(const Api& gl, GLenum kind, const char* source, std::string* error)
{
    const GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        gl.GetShaderInfoLog(shader, sizeof text, nullptr, text);
        *error = std::string("OpenGL shader: ") + text;
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

float channel(DWORD colour, int shift) { return static_cast<float>((colour >> shift) & 0xFF) / 255.0f; }

} // namespace

bool GlDevice::start_renderer()
{
    const Api& gl = context_->use();
    std::string error;
    const GLuint vs = compile(gl, GL_VERTEX_SHADER, vertex_source, &error);
    const GLuint fs = vs ? compile(gl, GL_FRAGMENT_SHADER, fragment_source, &error) : 0;
    if (!vs || !fs) {
        testing_set_error(error);
        return false;
    }
    program_ = gl.CreateProgram();
    gl.AttachShader(program_, vs);
    gl.AttachShader(program_, fs);
    gl.BindFragDataLocation(program_, 0, "o_colour");
    gl.LinkProgram(program_);
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        gl.GetProgramInfoLog(program_, sizeof text, nullptr, text);
        testing_set_error(std::string("OpenGL program: ") + text);
        gl.DeleteProgram(program_);
        program_ = 0;
        return false;
    }
    gl.UseProgram(program_);
    gl.Uniform1i(gl.GetUniformLocation(program_, "u_texture0"), 0);
    gl.Uniform1i(gl.GetUniformLocation(program_, "u_texture1"), 1);
    uniform_stage_[0] = gl.GetUniformLocation(program_, "u_stage[0]");
    uniform_stage_[1] = gl.GetUniformLocation(program_, "u_stage[1]");
    uniform_stage_alpha_[0] = gl.GetUniformLocation(program_, "u_stage_alpha[0]");
    uniform_stage_alpha_[1] = gl.GetUniformLocation(program_, "u_stage_alpha[1]");
    uniform_alpha_test_ = gl.GetUniformLocation(program_, "u_alpha_test");
    uniform_fog_ = gl.GetUniformLocation(program_, "u_fog");
    uniform_fog_on_ = gl.GetUniformLocation(program_, "u_fog_on");

    gl.GenVertexArrays(1, &vertex_array_);
    gl.GenBuffers(1, &vertex_buffer_);
    gl.BindVertexArray(vertex_array_);
    gl.BindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
    const auto stride = static_cast<GLsizei>(sizeof(GlVertex));
    auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
    for (GLuint i = 0; i < 5; ++i)
        gl.EnableVertexAttribArray(i);
    gl.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(GlVertex, position)));
    // ARGB in memory is B, G, R, A: GL reads it in that order with the size GL_BGRA.
    gl.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(GlVertex, diffuse)));
    gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(GlVertex, tex0)));
    gl.VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(GlVertex, tex1)));
    gl.VertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(GlVertex, fog)));
    gl.GenSamplers(2, samplers_);
    gl.FrontFace(GL_CCW);
    probe_fill_rule();
    return true;
}

void GlDevice::probe_fill_rule()
{
    // Direct3D takes a pixel whose centre lies on a top or left edge and leaves one on a bottom or right edge.
    // Drivers differ in which GL edges take it, with clip control or without: a square whose edges run through
    // pixel centres shows it, and vertices on a line of centres move by 1/256 pixel where the driver's rule is
    // the other one.
    const Api& gl = context_->use();
    GLuint texture = 0, fb = 0;
    gl.GenTextures(1, &texture);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.GenFramebuffers(1, &fb);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fb);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.ClearColor(0, 0, 0, 0);
    gl.Clear(GL_COLOR_BUFFER_BIT);

    DrawState st;
    st.framebuffer = fb;
    st.viewport[2] = st.viewport[3] = 4;
    st.stage[0].colour_op = st.stage[1].colour_op = D3DTOP_DISABLE;
    st.fill = GL_FILL;
    const bool clip = context_->clip_control();
    // Framebuffer coordinates 0.5 to 2.5 both ways: pixel centres on all four edges.
    auto corner = [&](float x, float y) {
        GlVertex v{};
        v.position[0] = x / 2.0f - 1.0f;
        v.position[1] = clip ? 1.0f - y / 2.0f : y / 2.0f - 1.0f;
        v.position[3] = 1.0f;
        v.diffuse = 0xFFFFFFFFu;
        return v;
    };
    const GlVertex square[6] = {corner(0.5f, 0.5f), corner(2.5f, 0.5f), corner(0.5f, 2.5f),
                                corner(2.5f, 0.5f), corner(2.5f, 2.5f), corner(0.5f, 2.5f)};
    apply(st);
    gl.BindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof square, square, GL_STREAM_DRAW);
    gl.DrawArrays(GL_TRIANGLES, 0, 6);
    DWORD pixels[16] = {};
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fb);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.ReadPixels(0, 0, 4, 4, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    // Row 0 and column 0 lie on the top and left edges.
    nudge_x_ = pixels[1 * 4 + 0] != 0 ? 0.0f : -1.0f / 256.0f;
    nudge_y_ = pixels[0 * 4 + 1] != 0 ? 0.0f : -1.0f / 256.0f;
    gl.DeleteFramebuffers(1, &fb);
    gl.DeleteTextures(1, &texture);
}

GLuint GlDevice::texture_name(Store& s)
{
    if (!s.gpu() || !s.valid())
        return 0;
    if (s.generation != generation_) {
        // Made by an earlier context: the names went with it.
        s.texture = 0;
        std::fill(s.framebuffers.begin(), s.framebuffers.end(), 0);
        s.generation = generation_;
        s.dirty = true;
    }
    if (!s.texture) {
        const Api& gl = context_->use();
        gl.GenTextures(1, &s.texture);
        testing_note_gl_textures(1);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, s.texture);
        for (std::size_t i = 0; i < s.levels.size(); ++i)
            gl.TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, static_cast<GLsizei>(s.levels[i].width),
                          static_cast<GLsizei>(s.levels[i].height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(s.levels.size() - 1));
        // A format without alpha reads as opaque, whatever a blit left in the channel.
        if (opaque_format(s.format))
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        if (!s.cpu()) {
            // A new render target starts black (transparent where it has alpha).
            const GLuint fb = framebuffer(s, 0);
            gl.BindFramebuffer(GL_FRAMEBUFFER, fb);
            gl.Disable(GL_SCISSOR_TEST);
            gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl.ClearColor(0, 0, 0, opaque_format(s.format) ? 1.0f : 0.0f);
            gl.Clear(GL_COLOR_BUFFER_BIT);
        }
        s.dirty = s.cpu();
    }
    const bool locked = std::any_of(s.levels.begin(), s.levels.end(), [](const Store::Level& l) { return l.locked; });
    if (s.dirty && s.cpu() && !locked) {
        // Draws waiting in the batch still show the old texels.
        flush();
        for (UINT i = 0; i < s.levels.size(); ++i)
            upload(s, i, nullptr);
        s.dirty = false;
    }
    return s.texture;
}

GLuint GlDevice::framebuffer(Store& s, UINT level)
{
    const GLuint texture = texture_name(s);
    if (!texture || level >= s.framebuffers.size())
        return 0;
    if (!s.framebuffers[level]) {
        const Api& gl = context_->use();
        gl.GenFramebuffers(1, &s.framebuffers[level]);
        gl.BindFramebuffer(GL_FRAMEBUFFER, s.framebuffers[level]);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                                static_cast<GLint>(level));
        if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            log_once("a framebuffer over a texture is not complete");
    }
    return s.framebuffers[level];
}

void GlDevice::upload(Store& s, UINT index, const RECT* rect)
{
    const Store::Level& level = s.levels[index];
    const RECT r = rect ? *rect : RECT{0, 0, static_cast<LONG>(level.width), static_cast<LONG>(level.height)};
    const UINT bytes = pixel_bytes(s.format);
    std::vector<DWORD> argb;
    argb.reserve(static_cast<std::size_t>(r.right - r.left) * static_cast<std::size_t>(r.bottom - r.top));
    for (LONG y = r.top; y < r.bottom; ++y) {
        const std::uint8_t* row = level.bytes.data() + static_cast<std::size_t>(y) * level.pitch;
        for (LONG x = r.left; x < r.right; ++x)
            argb.push_back(load_argb(s.format, row + static_cast<std::size_t>(x) * bytes));
    }
    const Api& gl = context_->use();
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, s.texture);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.TexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(index), r.left, r.top, r.right - r.left, r.bottom - r.top,
                     GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
}

void GlDevice::read_pixels(Store& s, UINT level, std::vector<DWORD>& argb)
{
    const Store::Level& l = s.levels[level];
    argb.assign(static_cast<std::size_t>(l.width) * l.height, 0);
    const GLuint fb = framebuffer(s, level);
    const Api& gl = context_->use();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fb);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    // Framebuffer row 0 is the target's top row: the rows come in Direct3D's order.
    gl.ReadPixels(0, 0, static_cast<GLsizei>(l.width), static_cast<GLsizei>(l.height), GL_BGRA, GL_UNSIGNED_BYTE,
                  argb.data());
}

void GlDevice::apply(const DrawState& st)
{
    const Api& gl = context_->use();
    gl.BindFramebuffer(GL_FRAMEBUFFER, st.framebuffer);
    gl.Viewport(st.viewport[0], st.viewport[1], st.viewport[2], st.viewport[3]);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, st.keep_alpha ? GL_FALSE : GL_TRUE);
    if (st.scissor) {
        gl.Enable(GL_SCISSOR_TEST);
        gl.Scissor(st.scissor_rect[0], st.scissor_rect[1], std::max(st.scissor_rect[2] - st.scissor_rect[0], 0),
                   std::max(st.scissor_rect[3] - st.scissor_rect[1], 0));
    } else {
        gl.Disable(GL_SCISSOR_TEST);
    }
    if (st.blend) {
        gl.Enable(GL_BLEND);
        gl.BlendFuncSeparate(static_cast<GLenum>(st.src), static_cast<GLenum>(st.dst),
                             static_cast<GLenum>(st.src_alpha), static_cast<GLenum>(st.dst_alpha));
        gl.BlendEquationSeparate(static_cast<GLenum>(st.op), static_cast<GLenum>(st.op_alpha));
        gl.BlendColor(channel(st.blend_factor, 16), channel(st.blend_factor, 8), channel(st.blend_factor, 0),
                      channel(st.blend_factor, 24));
    } else {
        gl.Disable(GL_BLEND);
    }
    if (st.cull) {
        gl.Enable(GL_CULL_FACE);
        gl.CullFace(static_cast<GLenum>(st.cull));
    } else {
        gl.Disable(GL_CULL_FACE);
    }
    gl.PolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(st.fill));
    gl.UseProgram(program_);
    for (GLuint i = 0; i < 2; ++i) {
        const StageDraw& d = st.stage[i];
        gl.Uniform4i(uniform_stage_[i], d.colour_op, d.colour_arg1, d.colour_arg2, d.texture ? 1 : 0);
        gl.Uniform4i(uniform_stage_alpha_[i], d.alpha_op, d.alpha_arg1, d.alpha_arg2, 0);
        gl.ActiveTexture(GL_TEXTURE0 + i);
        gl.BindTexture(GL_TEXTURE_2D, d.texture);
        gl.BindSampler(i, samplers_[i]);
        if (d.texture) {
            gl.SamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_S, d.wrap_s);
            gl.SamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_T, d.wrap_t);
            gl.SamplerParameteri(samplers_[i], GL_TEXTURE_MIN_FILTER, d.min_filter);
            gl.SamplerParameteri(samplers_[i], GL_TEXTURE_MAG_FILTER, d.mag_filter);
        }
    }
    gl.Uniform2i(uniform_alpha_test_, st.alpha_func, st.alpha_ref);
    gl.Uniform1i(uniform_fog_on_, st.fog ? 1 : 0);
    gl.Uniform4f(uniform_fog_, channel(st.fog_colour, 16), channel(st.fog_colour, 8), channel(st.fog_colour, 0),
                 st.fog_density);
    gl.BindVertexArray(vertex_array_);
}

bool GlDevice::unseen(GLuint framebuffer_name)
{
    return testing_discarding_back_buffer() && back_buffer_ != nullptr &&
           framebuffer_name == framebuffer(back_buffer_->store(), 0);
}

void GlDevice::flush()
{
    if (pending_.empty())
        return;
    if (!gl_ready()) {
        pending_.clear();
        return;
    }
    apply(pending_state_);
    const Api& gl = context_->use();
    gl.BindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pending_.size() * sizeof(GlVertex)), pending_.data(),
                  GL_STREAM_DRAW);
    const bool discard = unseen(pending_state_.framebuffer);
    if (discard)
        gl.Enable(GL_RASTERIZER_DISCARD);
    gl.DrawArrays(static_cast<GLenum>(pending_state_.primitive), 0, static_cast<GLsizei>(pending_.size()));
    if (discard)
        gl.Disable(GL_RASTERIZER_DISCARD);
    testing_note_draw_call();
    pending_.clear();
}

void GlDevice::process_releases()
{
    if (releases_.empty() || !gl_ready())
        return;
    flush();
    const Api& gl = context_->use();
    for (const PendingRelease& r : releases_) {
        if (r.generation != generation_)
            continue;
        for (GLuint f : r.framebuffers)
            if (f)
                gl.DeleteFramebuffers(1, &f);
        if (r.texture) {
            gl.DeleteTextures(1, &r.texture);
            testing_note_gl_textures(-1);
        }
    }
    releases_.clear();
}

} // namespace platform::d3d::gl
