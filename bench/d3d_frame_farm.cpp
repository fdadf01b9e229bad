// The farm-day frame of the first recorded session, replayed from its captured draw list (bench/farm_frame/,
// written by farm_frame_capture): through the device layer the drawing interface draws with, on the OpenGL
// device, against SDL's OpenGL renderer drawing the same triangles with SDL_RenderGeometry. Both sides get the
// frame's textures once at the start; each frame sets the states the frame starts from, then makes its calls.
//
// SDL's side takes from each draw what SDL_Renderer can say: the texture of stage 0 when a stage operation reads
// it, the vertex colour when one modulates by it (else white), the blend mode (source alpha, additive, none, or
// composed from the factors), the scissor rectangle and the filter; the vertices move by half a pixel, since
// Direct3D's pixel centres lie on the integers. The frame holds only pre-transformed vertices with a diffuse
// colour and one set of coordinates (the capture checks it), which is what SDL's geometry takes.
#include <SDL.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appframework/codecs/image_files.h"
#include "appframework/d3d/d3d_interface.h"
#include "bench/d3d_frame.h"
#include "bench/d3d_frame_farm.h"
#include "d3d/device/device.h"

namespace {

namespace farm = bench::farm_frame;
namespace frames = bench::d3d_frame;

constexpr const char* case_name = "farm-day frame of session 1 (captured draw list)";

// The states a draw reads on SDL's side, kept as the list sets them.
struct PeerState {
    // Keyed by the Direct3D state number. A state the lists never set has no entry, and value()
    // then reads it as 0.
    std::map<long long, long long> render;
    std::map<long long, long long> stage0;
    std::map<long long, long long> sampler0;
    unsigned texture = 0;
    DWORD fvf = 0;
    // Kept even while the scissor test is off, since a later render state can switch the test on
    // without setting the rectangle again.
    SDL_Rect scissor{};
};

// Uses find rather than operator[], so that a lookup adds no entry. The 0 for an unset state is
// not Direct3D's own default: it reads as "off" for blending and the scissor test, and as
// D3DTA_DIFFUSE for a stage argument, since that constant is 0.
long long value(const std::map<long long, long long>& states, long long key)
{
    const auto it = states.find(key);
    return it == states.end() ? 0 : it->second;
}

// Every factor without a case here, and the 0 of an unset state, becomes ONE.
SDL_BlendFactor sdl_factor(long long blend)
{
    switch (blend) {
    case D3DBLEND_ZERO:
        return SDL_BLENDFACTOR_ZERO;
    case D3DBLEND_ONE:
        return SDL_BLENDFACTOR_ONE;
    case D3DBLEND_SRCCOLOR:
        return SDL_BLENDFACTOR_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return SDL_BLENDFACTOR_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return SDL_BLENDFACTOR_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return SDL_BLENDFACTOR_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR;
    default:
        return SDL_BLENDFACTOR_ONE;
    }
}

// Blending switched off wins over whatever factors are still set. The two common pairs map to
// SDL's built-in modes; any other pair is composed, with the same factors for colour and alpha.
// For example DESTCOLOR with ZERO gives source times destination plus nothing, a multiply.
SDL_BlendMode sdl_blend(const PeerState& s)
{
    if (!value(s.render, D3DRS_ALPHABLENDENABLE))
        return SDL_BLENDMODE_NONE;
    const long long src = value(s.render, D3DRS_SRCBLEND), dst = value(s.render, D3DRS_DESTBLEND);
    if (src == D3DBLEND_SRCALPHA && dst == D3DBLEND_INVSRCALPHA)
        return SDL_BLENDMODE_BLEND;
    if (src == D3DBLEND_SRCALPHA && dst == D3DBLEND_ONE)
        return SDL_BLENDMODE_ADD;
    return SDL_ComposeCustomBlendMode(sdl_factor(src), sdl_factor(dst), SDL_BLENDOPERATION_ADD, sdl_factor(src),
                                      sdl_factor(dst), SDL_BLENDOPERATION_ADD);
}

bool reads(const std::map<long long, long long>& stage, long long arg)
{
    // A disabled colour operation at stage 0 ends the texture stages at once, so the vertex colour
    // passes through and nothing else is read.
    const long long colour_op = value(stage, D3DTSS_COLOROP);
    if (colour_op == D3DTOP_DISABLE)
        return arg == D3DTA_DIFFUSE;
    // An argument counts only if its operation uses it: SELECTARG1 ignores whatever the second
    // argument holds, and the reverse. With the texture as argument 1 and the vertex colour as
    // argument 2, MODULATE reads both but SELECTARG1 only the texture.
    const auto op_reads = [&](long long op, long long a1, long long a2) {
        if (op == D3DTOP_SELECTARG1)
            return value(stage, a1) == arg;
        if (op == D3DTOP_SELECTARG2)
            return value(stage, a2) == arg;
        return op != D3DTOP_DISABLE && (value(stage, a1) == arg || value(stage, a2) == arg);
    };
    // The alpha operation counts as well, so a texture that supplies nothing but alpha is still
    // reported as read.
    return op_reads(colour_op, D3DTSS_COLORARG1, D3DTSS_COLORARG2) ||
           op_reads(value(stage, D3DTSS_ALPHAOP), D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2);
}

// Where the colour and the coordinates lie in a pre-transformed vertex; false for another layout.
bool peer_layout(DWORD fvf, int& diffuse, int& uv)
{
    // The mask keeps only the position bits, so that flags for colours or coordinates do not
    // disturb the comparison.
    if ((fvf & 0x00E) != D3DFVF_XYZRHW)
        return false;
    // The position takes four floats, x, y, z and rhw, hence 16 bytes; the optional fields follow
    // in a fixed order. With diffuse, specular and one set of coordinates, diffuse is at 16,
    // specular at 20 and the coordinates at 24; without specular the coordinates move to 20. An
    // absent field gets the offset -1.
    int at = 16;
    diffuse = -1;
    if (fvf & D3DFVF_DIFFUSE) {
        diffuse = at;
        at += 4;
    }
    if (fvf & D3DFVF_SPECULAR)
        at += 4;
    uv = ((fvf >> 8) & 0xF) > 0 ? at : -1; // the texture count
    return true;
}

class Replay {
public:
    // Loads everything a frame needs, so that the timed draws touch no files. A failure leaves its
    // text in error_ and returns early; the cases must look at error() before they draw. The check
    // of the two sides comes first because the rest uses the device and the renderer.
    Replay()
    {
        error_ = frames::sides_error();
        if (!error_.empty())
            return;
        error_ = farm::read(OX_FARM_FRAME_DIR, frame_);
        if (!error_.empty())
            return;
        IDirect3DDevice9* device = frames::ours().GetDevice()->get_direct3d_device();
        for (const farm::TextureFile& t : frame_.textures) {
            std::unique_ptr<ImageLib::Image> png(ImageLib::GetPNGImage(std::string(OX_FARM_FRAME_DIR) + "/" + t.file));
            if (!png) {
                error_ = "cannot read the frame's " + t.file;
                return;
            }
            IDirect3DTexture9* texture = nullptr;
            D3DLOCKED_RECT locked{};
            // One level only, so there are no smaller mip levels to fill. A managed texture can be
            // locked directly.
            if (FAILED(device->CreateTexture(static_cast<UINT>(png->width), static_cast<UINT>(png->height), 1, 0,
                                             D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)) ||
                FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
                error_ = "cannot make our texture for " + t.file;
                return;
            }
            // Copied row by row because the locked rows may be padded: Pitch can be larger than
            // width * 4. The offset into the locked memory counts bytes, the one into the image
            // counts pixels.
            for (int y = 0; y < png->height; ++y)
                std::memcpy(static_cast<char*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch,
                            png->pixels + static_cast<std::size_t>(y) * png->width,
                            static_cast<std::size_t>(png->width) * 4);
            texture->UnlockRect(0);
            ours_[t.number] = texture;
            // ARGB8888 has the same layout as D3DFMT_A8R8G8B8, so the same pixels feed both sides
            // without conversion.
            SDL_Texture* peer = SDL_CreateTexture(frames::peer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                                  png->width, png->height);
            if (peer == nullptr || SDL_UpdateTexture(peer, nullptr, png->pixels, png->width * 4) != 0) {
                error_ = std::string("cannot make SDL's texture: ") + SDL_GetError();
                return;
            }
            peer_[t.number] = peer;
        }
        // Every draw must be one SDL's geometry can take.
        PeerState s;
        // Follows the vertex format through both lists in replay order, so each draw is judged by
        // the format in force at that point; a draw before any format is set fails too.
        // draw_peer() relies on this when it ignores peer_layout()'s result, and both sides' at()
        // lookups rely on the texture check. Testing ours_ is enough, as the loop above fills both
        // maps with the same numbers.
        for (const std::vector<farm::Op>* list : {&frame_.start, &frame_.ops})
            for (const farm::Op& op : *list) {
                int diffuse = 0, uv = 0;
                if (op.kind == farm::Op::fvf)
                    s.fvf = static_cast<DWORD>(op.args[0]);
                else if (op.kind == farm::Op::draw && !peer_layout(s.fvf, diffuse, uv))
                    error_ = "the frame draws vertices that are not pre-transformed";
                else if (op.kind == farm::Op::texture && op.args[1] != 0 &&
                         !ours_.count(static_cast<unsigned>(op.args[1])))
                    error_ = "the frame binds a texture it does not hold";
            }
        if (!error_.empty())
            return;
        // One frame on each side before any timing. The read-back has to come before the present,
        // after which the back buffer's contents can no longer be relied on.
        draw_ours();
        frames::write_shot("farm-ours", frames::read_frame_ours(), frame_.width, frame_.height);
        present_ours();
        draw_peer();
        frames::write_shot("farm-sdl_renderer", frames::read_frame_peer(), frame_.width, frame_.height);
        present_peer();
    }

    ~Replay()
    {
        for (auto& [number, texture] : ours_)
            texture->Release();
        for (auto& [number, texture] : peer_)
            SDL_DestroyTexture(texture);
    }

    const std::string& error() const { return error_; }
    // The frame's area, however often its draws cover the same pixel.
    long long pixels() const { return static_cast<long long>(frame_.width) * frame_.height; }

    // Through the device layer, which keeps its own record of the states it set.
    void draw_ours()
    {
        oxlin::g::d3d::Device& d = *frames::ours().GetDevice();
        d.begin_scene();
        // The previous frame ended with other states than this one begins with, so the start list
        // is replayed each time; without it the second frame would differ from the first.
        for (const farm::Op& op : frame_.start)
            apply_ours(d, op);
        for (const farm::Op& op : frame_.ops)
            apply_ours(d, op);
        d.end_scene();
    }

    void present_ours() { frames::ours().GetDevice()->present(nullptr, nullptr, nullptr); }

    void draw_peer()
    {
        SDL_Renderer* r = frames::peer();
        // Starts empty for every frame, so nothing carries over from the last one except what SDL
        // itself keeps.
        PeerState s;
        for (const farm::Op& op : frame_.start)
            apply_peer(s, op);
        for (const farm::Op& op : frame_.ops) {
            if (op.kind != farm::Op::draw) {
                apply_peer(s, op);
                continue;
            }
            int diffuse = 0, uv = 0;
            peer_layout(s.fvf, diffuse, uv);
            // A bound texture that no stage operation reads must not be drawn with, and a stage
            // may ask for a texture while none is bound.
            const bool textured = s.texture != 0 && reads(s.stage0, D3DTA_TEXTURE);
            const bool coloured = reads(s.stage0, D3DTA_DIFFUSE) && diffuse >= 0;
            // A draw's arguments are the primitive type, the number of primitives, the stride, the
            // byte offset into the frame's vertices and the length in bytes. With a stride of 28,
            // a length of 168 gives 6 vertices, enough for a list of two triangles.
            const auto type = static_cast<D3DPRIMITIVETYPE>(op.args[0]);
            const auto count = static_cast<int>(op.args[1]);
            const auto stride = static_cast<std::size_t>(op.args[2]);
            const std::uint8_t* bytes = frame_.vertices.data() + op.args[3];
            const std::size_t n = static_cast<std::size_t>(op.args[4]) / stride;
            // The vertex and index buffers are members so that their memory is reused from draw to
            // draw and frame to frame, which keeps most allocation out of the timing.
            vertices_.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t* p = bytes + i * stride;
                float xy[2], tex[2] = {0, 0};
                // Copied with memcpy because the vertices lie in a plain byte buffer. Only x and y
                // are taken; z and rhw are left out.
                std::memcpy(xy, p, 8);
                if (uv >= 0)
                    std::memcpy(tex, p + uv, 8);
                // White leaves the texture's colours as they are when SDL multiplies by the vertex
                // colour. The value is 0xAARRGGBB, so 0x80FF4020 splits into red FF, green 40,
                // blue 20 and alpha 80.
                std::uint32_t c = 0xFFFFFFFFu;
                if (coloured)
                    std::memcpy(&c, p + diffuse, 4);
                vertices_[i] = SDL_Vertex{{xy[0] + 0.5f, xy[1] + 0.5f},
                                          {static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8),
                                           static_cast<Uint8>(c), static_cast<Uint8>(c >> 24)},
                                          {tex[0], tex[1]}};
            }
            indices_.clear();
            // SDL takes only separate triangles, so strips and fans are spelled out as indices.
            // For two triangles a strip gives 0 1 2 and 1 2 3, a fan 0 1 2 and 0 2 3. The strip's
            // alternating winding needs no correction, as SDL does not cull by it.
            for (int i = 0; i < count; ++i) {
                if (type == D3DPT_TRIANGLELIST)
                    indices_.insert(indices_.end(), {3 * i, 3 * i + 1, 3 * i + 2});
                else if (type == D3DPT_TRIANGLESTRIP)
                    indices_.insert(indices_.end(), {i, i + 1, i + 2});
                else if (type == D3DPT_TRIANGLEFAN)
                    indices_.insert(indices_.end(), {0, i + 1, i + 2});
            }
            SDL_Texture* texture = textured ? peer_.at(s.texture) : nullptr;
            const SDL_BlendMode blend = sdl_blend(s);
            // SDL_RenderGeometry takes the blend mode from the texture when there is one and from
            // the renderer otherwise, so it has to be set on the right one before each draw.
            if (texture != nullptr) {
                SDL_SetTextureBlendMode(texture, blend);
                // SDL has a single scale mode per texture, so the magnification filter decides for
                // both directions.
                SDL_SetTextureScaleMode(texture, value(s.sampler0, D3DSAMP_MAGFILTER) == D3DTEXF_LINEAR
                                                     ? SDL_ScaleModeLinear
                                                     : SDL_ScaleModeNearest);
            } else {
                SDL_SetRenderDrawBlendMode(r, blend);
            }
            SDL_RenderSetClipRect(r, value(s.render, D3DRS_SCISSORTESTENABLE) ? &s.scissor : nullptr);
            SDL_RenderGeometry(r, texture, vertices_.data(), static_cast<int>(n), indices_.data(),
                               static_cast<int>(indices_.size()));
        }
        // The clip rectangle stays with the renderer, so the last draw's would otherwise still be
        // in force after this frame.
        SDL_RenderSetClipRect(r, nullptr);
    }

    void present_peer() { SDL_RenderPresent(frames::peer()); }

private:
    void apply_ours(oxlin::g::d3d::Device& d, const farm::Op& op)
    {
        const auto& a = op.args;
        switch (op.kind) {
        case farm::Op::render_state:
            d.set_render_state(static_cast<D3DRENDERSTATETYPE>(a[0]), static_cast<DWORD>(a[1]));
            break;
        case farm::Op::stage_state:
            d.set_texture_stage_state(static_cast<DWORD>(a[0]), static_cast<D3DTEXTURESTAGESTATETYPE>(a[1]),
                                      static_cast<DWORD>(a[2]));
            break;
        case farm::Op::sampler_state:
            d.set_sampler_state(static_cast<DWORD>(a[0]), static_cast<D3DSAMPLERSTATETYPE>(a[1]),
                                static_cast<DWORD>(a[2]));
            break;
        case farm::Op::texture:
            // Number 0 stands for no texture and unbinds the stage.
            d.set_texture(static_cast<DWORD>(a[0]), a[1] == 0 ? nullptr : ours_.at(static_cast<unsigned>(a[1])));
            break;
        case farm::Op::fvf:
            d.set_fvf(static_cast<DWORD>(a[0]));
            break;
        case farm::Op::scissor:
            d.set_scissor_rect(RECT{static_cast<LONG>(a[0]), static_cast<LONG>(a[1]), static_cast<LONG>(a[2]),
                                    static_cast<LONG>(a[3])});
            break;
        case farm::Op::draw:
            d.draw_primitive_up(static_cast<D3DPRIMITIVETYPE>(a[0]), static_cast<UINT>(a[1]),
                                frame_.vertices.data() + a[3], static_cast<UINT>(a[2]));
            break;
        }
    }

    void apply_peer(PeerState& s, const farm::Op& op)
    {
        const auto& a = op.args;
        switch (op.kind) {
        case farm::Op::render_state:
            s.render[a[0]] = a[1];
            break;
        case farm::Op::stage_state:
            // Other stages are dropped, since SDL's side draws with one texture at most.
            if (a[0] == 0)
                s.stage0[a[1]] = a[2];
            break;
        case farm::Op::sampler_state:
            if (a[0] == 0)
                s.sampler0[a[1]] = a[2];
            break;
        case farm::Op::texture:
            if (a[0] == 0)
                s.texture = static_cast<unsigned>(a[1]);
            break;
        case farm::Op::fvf:
            s.fvf = static_cast<DWORD>(a[0]);
            break;
        case farm::Op::scissor:
            // The list holds left, top, right and bottom, while SDL wants a position and a size:
            // 100, 50, 300, 200 becomes x 100, y 50, width 200, height 150.
            s.scissor = SDL_Rect{static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2] - a[0]),
                                 static_cast<int>(a[3] - a[1])};
            break;
        // draw_peer() makes the draws of the main list itself. The start list must therefore hold
        // states only, as a draw there would be made on our side alone.
        case farm::Op::draw:
            break;
        }
    }

    // Must stay unchanged while frames run: every frame walks its lists again and reads vertices
    // straight from its buffer.
    farm::Frame frame_;
    std::string error_;
    std::map<unsigned, IDirect3DTexture9*> ours_;
    std::map<unsigned, SDL_Texture*> peer_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

// Made at its first case; ended with the process (its textures go with the devices).
Replay& replay()
{
    // Held by a pointer and never deleted, so no destructor runs at exit to release textures whose
    // device or renderer may already be gone.
    static Replay* r = new Replay;
    return *r;
}

// The variable exists for its initializer, which registers the cases before main. Nothing here may
// call replay() directly; the lambdas put that off until a case runs.
const bool registered = [] {
    const frames::FrameSteps sides[2] = {
        {[] { replay().draw_peer(); }, frames::read_pixel_peer, [] { replay().present_peer(); }},
        {[] { replay().draw_ours(); }, frames::read_pixel_ours, [] { replay().present_ours(); }}};
    // Index 1 of sides is ours and index 0 is SDL's. Each case captures its own copy of the steps,
    // because the array is gone by the time it runs. Wall time is used since waiting for the
    // graphics driver may cost this thread little processor time.
    for (const bool ours : {true, false})
        benchmark::RegisterBenchmark((std::string(case_name) + (ours ? "/ours" : "/sdl_renderer")).c_str(),
                                     [steps = sides[ours ? 1 : 0], ours](benchmark::State& s) {
                                         // The first call here builds the Replay, so loading the
                                         // textures and the two trial frames fall outside the
                                         // timed loop. A failed setup skips both cases with the
                                         // same text.
                                         if (!replay().error().empty())
                                             s.SkipWithError(replay().error().c_str());
                                         else
                                             frames::run_frames(s, steps, ours, replay().pixels());
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();

} // namespace
