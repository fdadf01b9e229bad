// The GL side of the device: the shader programs that reproduce the texture stages, alpha test and fog (one per
// state that draws, made at its first use), the GL textures and framebuffers of the stores, the batch's GL draw,
// and the release queue.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/d3d/gl/gl_device.h"
#include "platform/d3d/gl/gl_shaders.h"

namespace platform::d3d::gl {

namespace {

// Texels an upload converts at a time (256 KiB of RGBA8).
constexpr LONG strip_texels = 64 * 1024;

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

GLuint GlDevice::link_program(std::uint64_t key, std::string* error)
{
    const Api& gl = context_->use();
    const std::string fragment = fragment_shader_source(key);
    const GLuint vs = compile(gl, GL_VERTEX_SHADER, vertex_shader_source(key).c_str(), error);
    const GLuint fs = vs ? compile(gl, GL_FRAGMENT_SHADER, fragment.c_str(), error) : 0;
    if (!vs || !fs) {
        if (vs)
            gl.DeleteShader(vs);
        return 0;
    }
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    gl.BindFragDataLocation(program, 0, "o_colour");
    gl.LinkProgram(program);
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        gl.GetProgramInfoLog(program, sizeof text, nullptr, text);
        *error = std::string("OpenGL program: ") + text;
        gl.DeleteProgram(program);
        return 0;
    }
    gl.UseProgram(program);
    gl.Uniform1i(gl.GetUniformLocation(program, "u_texture0"), 0);
    gl.Uniform1i(gl.GetUniformLocation(program, "u_texture1"), 1);
    programs_[key] = {program, gl.GetUniformLocation(program, "u_alpha_ref"), gl.GetUniformLocation(program, "u_fog")};
    return program;
}

bool GlDevice::start_renderer()
{
    const Api& gl = context_->use();
    // A new context: the programs of the last one went with it.
    programs_.clear();
    std::string error;
    // The program of the plainest draw (the diffuse colour alone) is made now: a driver that cannot compile the
    // shaders fails here, at the device's start, rather than at its first draw.
    DrawState plain;
    plain.stage[0].colour_op = D3DTOP_DISABLE;
    plain.stage[1].colour_op = D3DTOP_DISABLE;
    program_ = link_program(shader_key(plain, Diffuse::varying), &error);
    if (!program_) {
        testing_set_error(error);
        return false;
    }

    gl.GenVertexArrays(1, &vertex_array_);
    vertex_stream_ = {0, GL_ARRAY_BUFFER, sizeof(GlVertex)};
    index_stream_ = {0, GL_ELEMENT_ARRAY_BUFFER, sizeof(std::uint32_t)};
    gl.GenBuffers(1, &vertex_stream_.name);
    gl.GenBuffers(1, &index_stream_.name);
    gl.BindVertexArray(vertex_array_);
    gl.BindBuffer(GL_ARRAY_BUFFER, vertex_stream_.name);
    // The index buffer's binding is the vertex array's: made once, here.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_stream_.name);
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
    probe_fill_rule(false);
    return true;
}

void GlDevice::probe_fill_rule(bool window)
{
    // Direct3D takes a pixel whose centre lies on a top or left edge and leaves one on a bottom or right edge.
    // Drivers differ in which GL edges take it, with clip control or without: a square whose edges run through
    // pixel centres shows it, and vertices on a line of centres move by 1/256 pixel where the driver's rule is
    // the other one.
    const Api& gl = context_->use();
    // Into a 4 x 4 target of its own, or into the top-left corner of the window (cleared afterwards).
    GLuint texture = 0, fb = 0;
    if (!window) {
        gl.GenTextures(1, &texture);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl.GenFramebuffers(1, &fb);
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, fb);
    if (!window)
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
    // Framebuffer coordinates 0.5 to 2.5 both ways, moved by a candidate nudge: pixel centres on all four edges.
    auto corner = [&](float x, float y, float nudge) {
        GlVertex v{};
        v.position[0] = (x + nudge) / 2.0f - 1.0f;
        v.position[1] = clip ? 1.0f - (y + nudge) / 2.0f : (y + nudge) / 2.0f - 1.0f;
        v.position[3] = 1.0f;
        v.diffuse = 0xFFFFFFFFu;
        return v;
    };
    // The smallest move that gives Direct3D's rule: rows 0 and 1 and columns 0 and 1 taken, none beyond. Each
    // framebuffer is tried on its own, since a driver may snap positions differently into the window's.
    const float candidates[] = {0.0f, -1.0f / 256.0f, 1.0f / 256.0f, -1.0f / 64.0f, 1.0f / 64.0f};
    bool found_x = false, found_y = false;
    float& out_x = window ? window_nudge_x_ : nudge_x_;
    float& out_y = window ? window_nudge_y_ : nudge_y_;
    out_x = out_y = 0.0f;
    for (float c : candidates) {
        if (found_x && found_y)
            break;
        gl.BindFramebuffer(GL_FRAMEBUFFER, fb);
        gl.Disable(GL_SCISSOR_TEST);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.ClearColor(0, 0, 0, 0);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        const GlVertex square[6] = {corner(0.5f, 0.5f, c), corner(2.5f, 0.5f, c), corner(0.5f, 2.5f, c),
                                    corner(2.5f, 0.5f, c), corner(2.5f, 2.5f, c), corner(0.5f, 2.5f, c)};
        apply(st);
        use_program(st, Diffuse::white);
        gl.DrawArrays(GL_TRIANGLES, stream(square, 6), 6);
        DWORD pixels[16] = {};
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fb);
        gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.ReadPixels(0, window ? window_row(0, 4) : 0, 4, 4, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        if (window)
            for (int x = 0; x < 8; ++x)
                std::swap(pixels[x], pixels[(3 - x / 4) * 4 + x % 4]); // rows from the top
        const auto lit = [&](int x, int y) { return (pixels[y * 4 + x] & 0xFFFFFFu) != 0; };
        // Column 1 of rows 0 to 2 shows the rows taken; row 1 of columns 0 to 2 the columns.
        if (!found_y && lit(1, 0) && lit(1, 1) && !lit(1, 2)) {
            out_y = c;
            found_y = true;
        }
        if (!found_x && lit(0, 1) && lit(1, 1) && !lit(2, 1)) {
            out_x = c;
            found_x = true;
        }
    }
    if (!found_x || !found_y)
        log_once("no move of the vertices gives Direct3D's fill rule on this driver");
    if (window) {
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        return;
    }
    gl.DeleteFramebuffers(1, &fb);
    gl.DeleteTextures(1, &texture);
}

GLuint GlDevice::texture_name(Store& s)
{
    if (!s.gpu() || !s.valid())
        return 0;
    // The picture drawn in the window is read or drawn otherwise: it is made real first.
    if (forward_.picture == &s)
        settle_picture();
    if (s.generation != generation_) {
        // Made by an earlier context: the names went with it.
        s.texture = 0;
        std::fill(s.framebuffers.begin(), s.framebuffers.end(), 0);
        s.generation = generation_;
        s.dirty = true;
    }
    if (!s.texture) {
        const Api& gl = context_->use();
        if (s.cpu() || !take_spare_target(s)) {
            gl.GenTextures(1, &s.texture);
            testing_note_gl_textures(1);
            gl.ActiveTexture(GL_TEXTURE0);
            gl.BindTexture(GL_TEXTURE_2D, s.texture);
            // Unsized, so that the driver keeps the texels in the order they come (B, G, R, A): llvmpipe copies
            // and blends pictures stored so through a fast path of its own, about twice as fast for the farm's frame.
            for (std::size_t i = 0; i < s.levels.size(); ++i)
                gl.TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA, static_cast<GLsizei>(s.levels[i].width),
                              static_cast<GLsizei>(s.levels[i].height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(s.levels.size() - 1));
            // A format without alpha reads as opaque, whatever a blit left in the channel.
            if (opaque_format(s.format))
                gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
            if (!s.cpu())
                target_shapes_[s.texture] = shape_of(s);
        }
        if (!s.cpu() && &s != whole_clear_coming_) {
            // A new render target starts black (transparent where it has alpha).
            texture_changing(s.texture);
            testing_note_target_clear();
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
        // Draws waiting in the batch still show the old texels; a clear still waiting touches the target alone.
        if (batch_count_ != 0)
            flush();
        texture_changing(s.texture);
        bool opaque = true;
        for (UINT i = 0; i < s.levels.size(); ++i)
            opaque = upload(s, i, nullptr) && opaque;
        s.opaque_texels = opaque;
        s.dirty = false;
        // The GL texture has the pixels now: the CPU copy waits packed for a lock or a reset.
        s.pack_uploaded();
    }
    return s.texture;
}

GLuint GlDevice::framebuffer(Store& s, UINT level)
{
    // The back buffer drawn into the window is the window's framebuffer, 0 (gl_window_target.cpp).
    if (is_window(s) || forwarded(s))
        return 0;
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
    // A spare target's framebuffers come with its names: what each draws into is noted at every use.
    if (damage_)
        framebuffer_textures_[s.framebuffers[level]] = texture;
    return s.framebuffers[level];
}

bool GlDevice::upload(Store& s, UINT index, const RECT* rect)
{
    const Store::Level& level = s.levels[index];
    const RECT r = rect ? *rect : RECT{0, 0, static_cast<LONG>(level.width), static_cast<LONG>(level.height)};
    const UINT bytes = stored_pixel_bytes(s.format);
    std::vector<std::uint8_t> scratch;
    const std::uint8_t* pixels = s.read(index, scratch);
    const Api& gl = context_->use();
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, s.texture);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Converted and sent a strip of rows at a time: a large level never has a second whole copy in memory.
    const LONG width = r.right - r.left;
    const LONG strip = std::max<LONG>(1, static_cast<LONG>(strip_texels / std::max<LONG>(1, width)));
    std::vector<DWORD> argb;
    argb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(std::min(strip, r.bottom - r.top)));
    DWORD alpha = 0xFF000000u;
    for (LONG top = r.top; top < r.bottom; top += strip) {
        const LONG bottom = std::min(r.bottom, top + strip);
        argb.clear();
        for (LONG y = top; y < bottom; ++y) {
            const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * level.pitch;
            for (LONG x = r.left; x < r.right; ++x)
                argb.push_back(load_argb(s.format, row + static_cast<std::size_t>(x) * bytes));
        }
        for (const DWORD c : argb)
            alpha &= c;
        gl.TexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(index), r.left, top, width, bottom - top, GL_BGRA,
                         GL_UNSIGNED_BYTE, argb.data());
    }
    return alpha == 0xFF000000u;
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
    // The window's row 0 is its bottom one.
    if (is_window(s))
        for (UINT y = 0; y < l.height / 2; ++y)
            std::swap_ranges(argb.begin() + static_cast<std::ptrdiff_t>(y) * l.width,
                             argb.begin() + static_cast<std::ptrdiff_t>(y + 1) * l.width,
                             argb.begin() + static_cast<std::ptrdiff_t>(l.height - 1 - y) * l.width);
}

void GlDevice::apply(const DrawState& st)
{
    const Api& gl = context_->use();
    // Into the window: its rows counted from the bottom, and the vertices mirrored by the clip origin.
    const bool window = st.framebuffer == 0 && window_target_;
    set_origin(window);
    gl.BindFramebuffer(GL_FRAMEBUFFER, st.framebuffer);
    gl.Viewport(st.viewport[0], window ? window_row(st.viewport[1], st.viewport[3]) : st.viewport[1], st.viewport[2],
                st.viewport[3]);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, st.keep_alpha && !opaque_write(st) ? GL_FALSE : GL_TRUE);
    if (st.scissor) {
        const int height = std::max(st.scissor_rect[3] - st.scissor_rect[1], 0);
        gl.Enable(GL_SCISSOR_TEST);
        gl.Scissor(st.scissor_rect[0], window ? window_row(st.scissor_rect[1], height) : st.scissor_rect[1],
                   std::max(st.scissor_rect[2] - st.scissor_rect[0], 0), height);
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
    for (GLuint i = 0; i < 2; ++i) {
        const StageDraw& d = st.stage[i];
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
    gl.BindVertexArray(vertex_array_);
}

bool GlDevice::one_to_one(const Batch& b) const
{
    const DrawState& st = b.state;
    if (st.primitive != GL_TRIANGLES || !fast_path_program(st) || b.index_count % 3 != 0)
        return false;
    // The vertices back in target pixels (plus half a pixel and the driver's nudge, a few hundredths at most) and
    // in texels: along each edge of a triangle the two move alike, and a vertex's texel is its pixel's plus a
    // whole number, so that every pixel centre meets a texel centre.
    const auto w = static_cast<float>(st.stage[0].width), h = static_cast<float>(st.stage[0].height);
    const float half_w = static_cast<float>(st.viewport[2]) / 2.0f, half_h = static_cast<float>(st.viewport[3]) / 2.0f;
    const float flip = context_->clip_control() ? -1.0f : 1.0f;
    const auto pixel = [&](const GlVertex& v, float(&p)[4]) {
        p[0] = (v.position[0] + 1.0f) * half_w;
        p[1] = (flip * v.position[1] + 1.0f) * half_h;
        p[2] = v.tex0[0] * w;
        p[3] = v.tex0[1] * h;
        return v.position[3] == 1.0f && v.tex0[0] >= 0.0f && v.tex0[0] <= 1.0f && v.tex0[1] >= 0.0f &&
               v.tex0[1] <= 1.0f;
    };
    constexpr float near = 1.0f / 32.0f;
    const auto whole = [&](float d) { return std::fabs(d - std::nearbyint(d)) < near; };
    for (std::size_t i = 0; i < b.index_count; i += 3) {
        float p[3][4];
        for (int k = 0; k < 3; ++k)
            if (!pixel(b.vertices[b.indices[i + static_cast<std::size_t>(k)]], p[k]))
                return false;
        for (int k = 0; k < 3; ++k) {
            const float(&a)[4] = p[k];
            const float(&c)[4] = p[(k + 1) % 3];
            if (std::fabs((c[0] - a[0]) - (c[2] - a[2])) > near || std::fabs((c[1] - a[1]) - (c[3] - a[3])) > near ||
                !whole(a[2] - a[0]) || !whole(a[3] - a[1]))
                return false;
        }
    }
    return true;
}

bool GlDevice::use_program(const DrawState& st, Diffuse diffuse, bool one_to_one)
{
    const std::uint64_t key = shader_key(st, diffuse, one_to_one);
    auto it = programs_.find(key);
    if (it == programs_.end()) {
        std::string error;
        if (!link_program(key, &error)) {
            // Kept as a program of name 0, so that the failure is neither retried nor drawn at each batch.
            log_once(error);
            programs_[key] = {};
        }
        it = programs_.find(key);
    }
    const Program& p = it->second;
    if (!p.name)
        return false;
    const Api& gl = context_->use();
    gl.UseProgram(p.name);
    if (p.alpha_ref >= 0)
        gl.Uniform1i(p.alpha_ref, st.alpha_ref);
    if (p.fog >= 0)
        gl.Uniform4f(p.fog, channel(st.fog_colour, 16), channel(st.fog_colour, 8), channel(st.fog_colour, 0),
                     st.fog_density);
    return true;
}

bool GlDevice::unseen(GLuint framebuffer_name)
{
    return testing_discarding_back_buffer() && back_buffer_ != nullptr &&
           framebuffer_name == framebuffer(back_buffer_->store(), 0);
}

void GlDevice::flush()
{
    // A picture the window shows is taken out of it before anything draws over it.
    if (forward_.shown && ((pending_clear_.on && pending_clear_.framebuffer == 0) || window_batches()))
        keep_picture();
    // A clear and a copy out of the window come before the draws queued after them.
    settle_clear();
    settle_copy();
    if (batch_count_ == 0)
        return;
    // Counted out first: drawing may not start a batch again.
    const std::size_t count = batch_count_;
    batch_count_ = 0;
    last_batch_ = no_batch;
    if (!gl_ready())
        return;
    for (std::size_t i = 0; i < count; ++i) {
        const Batch& b = batches_[i];
        if (b.vertex_count == 0)
            continue;
        // Into a target whose frame is kept: drawn where it changed, once something needs it.
        if (damage_) {
            if (keep_batch(b))
                continue;
            before_plain_draw(b);
        }
        apply(b.state);
        if (!use_program(b.state, b.diffuse, one_to_one(b)))
            continue;
        const Api& gl = context_->use();
        const GLint first = stream(b.vertices.data(), b.vertex_count);
        const std::size_t first_index = index_stream_.put(gl, b.indices.data(), b.index_count);
        const bool discard = unseen(b.state.framebuffer);
        if (discard)
            gl.Enable(GL_RASTERIZER_DISCARD);
        gl.DrawElementsBaseVertex(static_cast<GLenum>(b.state.primitive), static_cast<GLsizei>(b.index_count),
                                  GL_UNSIGNED_INT, reinterpret_cast<const void*>(first_index * sizeof(std::uint32_t)),
                                  first);
        if (discard)
            gl.Disable(GL_RASTERIZER_DISCARD);
        testing_note_draw_call();
    }
}

std::size_t GlDevice::Stream::put(const Api& gl, const void* data, std::size_t count)
{
    gl.BindBuffer(target, name);
    if (used + count > capacity) {
        // Fresh storage: the driver keeps the old one for as long as draws made before still read it.
        if (count > capacity)
            capacity = std::max({min_stream_elements, count, 2 * capacity});
        gl.BufferData(target, static_cast<GLsizeiptr>(capacity * unit), nullptr, GL_STREAM_DRAW);
        used = 0;
    }
    gl.BufferSubData(target, static_cast<GLintptr>(used * unit), static_cast<GLsizeiptr>(count * unit), data);
    const std::size_t first = used;
    used += count;
    return first;
}

GlDevice::TargetShape GlDevice::shape_of(const Store& s)
{
    return {s.levels.empty() ? 0 : s.levels[0].width, s.levels.empty() ? 0 : s.levels[0].height,
            static_cast<UINT>(s.levels.size()), opaque_format(s.format)};
}

bool GlDevice::take_spare_target(Store& s)
{
    const TargetShape shape = shape_of(s);
    const auto it = std::find_if(spare_targets_.begin(), spare_targets_.end(),
                                 [&](const SpareTarget& t) { return t.shape == shape; });
    if (it == spare_targets_.end() || it->framebuffers.size() != s.framebuffers.size())
        return false;
    s.texture = it->texture;
    s.framebuffers = it->framebuffers;
    spare_targets_.erase(it);
    return true;
}

void GlDevice::forget_spare_targets()
{
    for (const SpareTarget& t : spare_targets_)
        if (t.texture)
            testing_note_gl_textures(-1);
    spare_targets_.clear();
    target_shapes_.clear();
}

void GlDevice::process_releases()
{
    if (releases_.empty() || !gl_ready())
        return;
    flush();
    const Api& gl = context_->use();
    bool deleted = false;
    for (const PendingRelease& r : releases_) {
        if (r.generation != generation_)
            continue;
        // A render target made and dropped in every frame (a fade's picture) takes the names of the last one
        // of its size: allocating and freeing a whole-screen texture each frame costs more than drawing it.
        // It is cleared when it is taken, as a new target is.
        // Kept draws that sample it are drawn while it still holds its texels.
        draw_kept_sampling(r.texture, nullptr);
        bump(r.texture);
        const auto shape = r.texture ? target_shapes_.find(r.texture) : target_shapes_.end();
        if (shape != target_shapes_.end() && spare_targets_.size() < max_spare_targets) {
            spare_targets_.push_back({shape->second, r.texture, r.framebuffers});
            continue;
        }
        if (shape != target_shapes_.end())
            target_shapes_.erase(shape);
        for (GLuint f : r.framebuffers)
            if (f) {
                framebuffer_textures_.erase(f);
                gl.DeleteFramebuffers(1, &f);
            }
        if (r.texture) {
            gl.DeleteTextures(1, &r.texture);
            testing_note_gl_textures(-1);
            deleted = true;
        }
    }
    releases_.clear();
    // A deleted texture's storage stays with the driver until the draws queued before that sampled it are done,
    // and llvmpipe rasterises on threads of its own, a frame or two behind: a screen's whole set of textures
    // dropped at once (every activation drops them, and the same frame makes them again) stood twice in memory
    // through that frame, about 10 MB at each tutorial hint over the shop. Finishing those draws lets the storage
    // go before the next textures are made; deletions come in a frame of a hundred or so.
    if (deleted)
        gl.Finish();
}

} // namespace platform::d3d::gl
