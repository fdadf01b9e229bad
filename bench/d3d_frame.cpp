// One 800 x 600 game-like frame through the drawing interface on the OpenGL device, against SDL's own OpenGL
// renderer drawing the same rectangles: an opaque background, 1,000 alpha-blended 32 x 32 sprites from one
// 256 x 256 atlas at seeded positions, and 200 coloured 16 x 16 glyphs from one glyph atlas. Every frame ends
// with a one-pixel read-back and the present, on both sides, so the GPU's work is inside the timing.
//
// The frame is one in motion, as a game's is: each frame every sprite and glyph moves a pixel right and down from
// where it was (wrapping at the frame's edges), the same on both sides. A frame drawn the same each time would let
// the GL device's kept frames find nothing changed and draw nothing, an easier case than the program's; moving
// everything changes the frame everywhere, so the case times the whole path of a frame in motion, kept frames on.
//
// Runs with SDL_VIDEODRIVER=offscreen and BRACKENFOLD_D3D=gl (make bench sets both). Before timing, both frames
// are read back whole and must agree: within 2 on red, green and blue everywhere, and within 1 on all but 0.5%
// of the pixels outside the coloured glyphs. Items are pixels of the frame; the counters give frames per second,
// our GL draws per frame (the goal: at most 4) and the main thread's CPU time in the frame's draw calls alone.
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "appframework/app/kite_app_base.h"
#include "appframework/codecs/image_files.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/d3d/texture_data.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "bench/bench_support.h"
#include "bench/d3d_frame.h"
#include "d3d/device/device.h"
#include "platform/d3d/backend.h"
#include "platform/d3d/gl/gl_testing.h"
#include "platform/files/paths_testing.h"
#include "platform/win32.h"

namespace {

constexpr int frame_w = 800;
constexpr int frame_h = 600;
constexpr int sprite_count = 1000;
constexpr int glyph_count = 200;
// Both sides register under this text with a different suffix, so their results line up. It spells
// out the frame size and counts, so it has to change together with the constants above.
constexpr const char* case_name = "frame 800x600: 1000 sprites, 200 coloured glyphs";

// One copy from an atlas. The width and height of src are also the size drawn at (x, y), so
// nothing is scaled; the default white leaves the texels untinted.
struct Quad {
    int x, y;
    SDL_Rect src;
    std::uint8_t r = 255, g = 255, b = 255;
};

// Where a quad lies at a frame: `step` pixels right and down from its seeded place, wrapping inside the frame.
SDL_Rect moved(const Quad& q, int step)
{
    return {(q.x + step) % (frame_w - q.src.w), (q.y + step) % (frame_h - q.src.h), q.src.w, q.src.h};
}

// The frame's content, the same for both sides.
struct FrameData {
    // Member initializers run before the constructor body. The background has alpha 255
    // throughout, while the sprite atlas has alpha from 16 to 239, so each sprite pixel needs real
    // blending on both sides.
    std::vector<std::uint32_t> background = bench::picture(frame_w, frame_h, true, 3);
    std::vector<std::uint32_t> atlas = bench::picture(256, 256, false, 5);
    std::vector<std::uint32_t> glyphs;
    std::vector<Quad> sprites;
    std::vector<Quad> letters;

    FrameData()
    {
        // A glyph atlas of 8 x 8 cells of 16 x 16: white strokes with soft edges on transparent black.
        glyphs.assign(128 * 128, 0);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                // Cells are numbered row by row: x = 20, y = 35 lies in column 1 of row 2, which
                // is cell 17.
                const int cell = (y / 16) * 8 + x / 16;
                const int gx = x % 16;
                const int gy = y % 16;
                // The sum modulo 9 gives diagonal stripes whose slope depends on the cell, and d
                // is the distance from the stripe's centre, 0 to 4. In cell 0 on row gy = 0, gx =
                // 4 gives d = 0 and alpha 255, gx = 3 gives d = 1 and alpha 128, and gx = 0 gives
                // d = 4 and alpha 0.
                const int d = std::abs((gx * (cell % 5 + 1) + gy * (cell % 3 + 1)) % 9 - 4);
                const int a = d == 0 ? 255 : d == 1 ? 128 : 0;
                // Red, green and blue stay 255 even where alpha is 0; only the alpha carries the
                // shape, so the tint alone decides a glyph's colour.
                glyphs[static_cast<std::size_t>(y) * 128 + x] = static_cast<std::uint32_t>(a) << 24 | 0xFFFFFFu;
            }
        // The standard fixes the output of mt19937 for a given seed, so each run draws the same
        // frame. Adding, removing or reordering a rng() call below changes all the quads after it.
        std::mt19937 rng(20261219);
        for (int i = 0; i < sprite_count; ++i) {
            Quad q;
            // The remainder keeps the quad inside the frame: x is at most 767, so its right edge
            // is at most 799.
            q.x = static_cast<int>(rng() % (frame_w - 32));
            q.y = static_cast<int>(rng() % (frame_h - 32));
            const int cell = static_cast<int>(rng() % 64);
            // Cell 13 of the 8 x 8 grid is column 5 of row 1, so its source starts at (160, 32).
            q.src = SDL_Rect{(cell % 8) * 32, (cell / 8) * 32, 32, 32};
            sprites.push_back(q);
        }
        for (int i = 0; i < glyph_count; ++i) {
            Quad q;
            // Glyphs are also kept wholly inside the frame. compare() relies on this when it marks
            // their pixels without a bounds check.
            q.x = static_cast<int>(rng() % (frame_w - 16));
            q.y = static_cast<int>(rng() % (frame_h - 16));
            const int cell = static_cast<int>(rng() % 64);
            q.src = SDL_Rect{(cell % 8) * 16, (cell / 8) * 16, 16, 16};
            q.r = static_cast<std::uint8_t>(rng() & 0xFF);
            q.g = static_cast<std::uint8_t>(rng() & 0xFF);
            q.b = static_cast<std::uint8_t>(rng() & 0xFF);
            letters.push_back(q);
        }
    }
};

// Built on the first call and shared from then on. Both sides and compare() read this one object,
// so the pictures and positions cannot drift apart.
const FrameData& frame_data()
{
    static const FrameData data;
    return data;
}

LRESULT CALLBACK plain_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcW(window, message, wparam, lparam);
}

// ---- ours: the drawing interface on the OpenGL device --------------------------------------------------------

class Ours {
public:
    // Builds the app, the window and the device, then the pictures and the read-back surfaces. On
    // any other backend, or when the device cannot be set up, it stops early and leaves the later
    // pointers null, which the destructor allows for.
    Ours()
    {
        platform::testing::set_headless(true);
        app_ = std::make_unique<Kite::KiteAppBase>();
        app_->mWidth = frame_w;
        app_->mHeight = frame_h;
        app_->mRegKey = "Oxlinworks\\D3DBench";
        WNDCLASSW wc{};
        wc.lpfnWndProc = plain_window_proc;
        wc.lpszClassName = L"D3DBench";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, L"D3DBench", L"", WS_POPUP | WS_VISIBLE, 0, 0, frame_w, frame_h, nullptr, nullptr,
                                  nullptr, nullptr);
        d3d_ = app_->mD3DInterface;
        // The name is tested first, so InitFromWindow is not even tried on a backend other than
        // "gl".
        ready_ = std::string(platform::d3d::backend().name()) == "gl" && d3d_->InitFromWindow(window_, true);
        if (!ready_)
            return;
        const FrameData& f = frame_data();
        background_ = image(frame_w, frame_h, f.background, true);
        atlas_ = image(256, 256, f.atlas, false);
        glyphs_ = image(128, 128, f.glyphs, false);
        IDirect3DDevice9* device = d3d_->GetDevice()->get_direct3d_device();
        // The results of these two creations are not looked at here; ready() tests the pointers
        // instead.
        device->CreateTexture(1, 1, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &probe_target_,
                              nullptr);
        // GetRenderTargetData copies only into a system-memory surface of the same size and format
        // as its source, so this one matches the 1 x 1 target above.
        device->CreateOffscreenPlainSurface(1, 1, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &probe_copy_, nullptr);
    }

    // The order matters: the Direct3D objects go first, then the images, which were made with a
    // pointer to the app, then the app, and last the window that the device was set up on.
    ~Ours()
    {
        if (probe_copy_ != nullptr)
            probe_copy_->Release();
        if (probe_target_ != nullptr)
            probe_target_->Release();
        background_.reset();
        atlas_.reset();
        glyphs_.reset();
        app_.reset();
        if (window_ != nullptr)
            DestroyWindow(window_);
    }

    bool ready() const { return ready_ && probe_target_ != nullptr && probe_copy_ != nullptr; }

    void draw()
    {
        const FrameData& f = frame_data();
        // As the game's loop counts its widgets' draws: a frame with none is logged at Present.
        ++app_->mDrawsSinceFrame;
        Kite::Graphics g(d3d_->GetScreenImage());
        g.DrawImage(background_.get(), 0, 0);
        for (const Quad& q : f.sprites) {
            const SDL_Rect at = moved(q, step_);
            g.DrawImage(atlas_.get(), at.x, at.y, Kite::Rect(q.src.x, q.src.y, q.src.w, q.src.h));
        }
        g.SetColorizeImages(true);
        for (const Quad& q : f.letters) {
            const SDL_Rect at = moved(q, step_);
            g.SetColor(Kite::Color(q.r, q.g, q.b, 255));
            g.DrawImage(glyphs_.get(), at.x, at.y, Kite::Rect(q.src.x, q.src.y, q.src.w, q.src.h));
        }
        ++step_;
    }

    // The back buffer, whole, before presenting.
    std::vector<std::uint32_t> read_frame()
    {
        // Stays empty when any step below fails, and compare() reports an empty frame as an error.
        std::vector<std::uint32_t> out;
        IDirect3DDevice9* device = d3d_->GetDevice()->get_direct3d_device();
        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* copy = nullptr;
        // GetRenderTarget adds a reference to the back buffer, so it is released below on success
        // and failure alike. The conditions stop at the first failure, leaving a surface not yet
        // obtained null.
        if (device->GetRenderTarget(0, &back) == D3D_OK &&
            device->CreateOffscreenPlainSurface(frame_w, frame_h, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr) ==
                D3D_OK &&
            device->GetRenderTargetData(back, copy) == D3D_OK) {
            D3DLOCKED_RECT locked{};
            if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
                out.resize(static_cast<std::size_t>(frame_w) * frame_h);
                // Copied row by row because the locked surface's pitch may be larger than the
                // 3,200 bytes of a row, while the result is packed tightly.
                for (int y = 0; y < frame_h; ++y)
                    std::memcpy(&out[static_cast<std::size_t>(y) * frame_w],
                                static_cast<const char*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch,
                                frame_w * 4);
                copy->UnlockRect();
            }
        }
        if (copy != nullptr)
            copy->Release();
        if (back != nullptr)
            back->Release();
        return out;
    }

    // One pixel of the back buffer through a 1 x 1 target: the GPU must have finished the frame.
    std::uint32_t read_pixel()
    {
        IDirect3DDevice9* device = d3d_->GetDevice()->get_direct3d_device();
        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* level = nullptr;
        std::uint32_t pixel = 0;
        // The right and bottom edges of a RECT are exclusive, so this is the single pixel (400,
        // 300).
        const RECT centre{frame_w / 2, frame_h / 2, frame_w / 2 + 1, frame_h / 2 + 1};
        // The pixel goes from the back buffer to the 1 x 1 target, then to system memory, so only
        // four bytes are read back rather than the whole frame. A failed step gives 0.
        if (device->GetRenderTarget(0, &back) == D3D_OK && probe_target_->GetSurfaceLevel(0, &level) == D3D_OK &&
            device->StretchRect(back, &centre, level, nullptr, D3DTEXF_POINT) == D3D_OK &&
            device->GetRenderTargetData(level, probe_copy_) == D3D_OK) {
            D3DLOCKED_RECT locked{};
            if (probe_copy_->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
                std::memcpy(&pixel, locked.pBits, 4);
                probe_copy_->UnlockRect();
            }
        }
        if (level != nullptr)
            level->Release();
        if (back != nullptr)
            back->Release();
        return pixel;
    }

    // Called after the read-backs, because the back buffer's contents cannot be relied on once it
    // has been presented.
    void present() { d3d_->Present(); }
    IDirect3DDevice9* device() const { return d3d_->GetDevice()->get_direct3d_device(); }
    Kite::D3DInterface& interface() { return *d3d_; }

private:
    // Makes an image from packed 0xAARRGGBB pixels; the vector must hold exactly w * h of them,
    // since its full size is copied into the image's bits.
    std::unique_ptr<Kite::MemoryImage> image(int w, int h, const std::vector<std::uint32_t>& pixels, bool opaque)
    {
        auto img = std::make_unique<Kite::MemoryImage>(app_.get());
        img->Create(w, h);
        std::memcpy(img->GetBits(), pixels.data(), pixels.size() * 4);
        // Needed after writing through GetBits, so that the image knows its pixels have changed.
        img->BitsChanged();
        img->mHasAlpha = !opaque;
        img->mHasTrans = !opaque;
        if (opaque)
            img->mTextureFlags = Kite::TextureFlagNo565;
        return img;
    }

    std::unique_ptr<Kite::KiteAppBase> app_;
    HWND window_ = nullptr;
    Kite::D3DInterface* d3d_ = nullptr;
    bool ready_ = false;
    std::unique_ptr<Kite::MemoryImage> background_;
    std::unique_ptr<Kite::MemoryImage> atlas_;
    std::unique_ptr<Kite::MemoryImage> glyphs_;
    int step_ = 0; // frames drawn: how far every quad has moved
    IDirect3DTexture9* probe_target_ = nullptr;
    IDirect3DSurface9* probe_copy_ = nullptr;
};

// ---- the peer: SDL_Renderer on OpenGL, batching on, no vsync ---------------------------------------------------

class Peer {
public:
    Peer()
    {
        // The hints have to be set before SDL_CreateRenderer, which reads them when it chooses and
        // sets up the renderer.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        // Each early return leaves the remaining pointers null, so ready() is false and the
        // destructor skips what was not made.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        window_ = SDL_CreateWindow("peer", 0, 0, frame_w, frame_h, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (window_ == nullptr)
            return;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ == nullptr)
            return;
        const FrameData& f = frame_data();
        // The background is copied without blending, so it overwrites the previous frame and no
        // clear is needed.
        background_ = texture(frame_w, frame_h, f.background, SDL_BLENDMODE_NONE);
        atlas_ = texture(256, 256, f.atlas, SDL_BLENDMODE_BLEND);
        glyphs_ = texture(128, 128, f.glyphs, SDL_BLENDMODE_BLEND);
    }

    ~Peer()
    {
        // Textures belong to their renderer and are freed with it, so they have to be destroyed
        // before it, and the renderer before its window.
        for (SDL_Texture* t : {background_, atlas_, glyphs_})
            if (t != nullptr)
                SDL_DestroyTexture(t);
        if (renderer_ != nullptr)
            SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr)
            SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Testing the textures is enough, because they are created only once the window and the
    // renderer exist.
    bool ready() const { return background_ != nullptr && atlas_ != nullptr && glyphs_ != nullptr; }

    void draw()
    {
        const FrameData& f = frame_data();
        SDL_RenderCopy(renderer_, background_, nullptr, nullptr);
        for (const Quad& q : f.sprites) {
            const SDL_Rect dst = moved(q, step_);
            SDL_RenderCopy(renderer_, atlas_, &q.src, &dst);
        }
        for (const Quad& q : f.letters) {
            const SDL_Rect dst = moved(q, step_);
            SDL_SetTextureColorMod(glyphs_, q.r, q.g, q.b);
            SDL_RenderCopy(renderer_, glyphs_, &q.src, &dst);
        }
        ++step_;
    }

    std::vector<std::uint32_t> read_frame()
    {
        std::vector<std::uint32_t> out(static_cast<std::size_t>(frame_w) * frame_h);
        // Asking for ARGB8888 gives the same layout as the other side's A8R8G8B8 surface, so
        // compare() can use the same shifts for both.
        if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), frame_w * 4) != 0)
            out.clear();
        return out;
    }

    std::uint32_t read_pixel()
    {
        std::uint32_t pixel = 0;
        const SDL_Rect centre{frame_w / 2, frame_h / 2, 1, 1};
        // Reading pixels makes SDL submit the batched copies and wait for their result, the
        // counterpart of the other side's one-pixel read-back.
        SDL_RenderReadPixels(renderer_, &centre, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
        return pixel;
    }

    void present() { SDL_RenderPresent(renderer_); }
    SDL_Renderer* renderer() const { return renderer_; }

private:
    SDL_Texture* texture(int w, int h, const std::vector<std::uint32_t>& pixels, SDL_BlendMode blend)
    {
        SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        if (t == nullptr)
            return nullptr;
        SDL_UpdateTexture(t, nullptr, pixels.data(), w * 4);
        SDL_SetTextureBlendMode(t, blend);
        return t;
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* background_ = nullptr;
    SDL_Texture* atlas_ = nullptr;
    SDL_Texture* glyphs_ = nullptr;
    int step_ = 0; // frames drawn: how far every quad has moved
};

// Takes one 8-bit channel out of a pixel: 0xFF804020 with shift 16 gives 0x80, or 128, and with
// shift 0 gives 0x20, or 32.
int channel(std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Empty when the frames agree, else why not.
std::string compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return "a frame could not be read back";
    // Both frames compared are each side's first, drawn at step 0.
    std::vector<bool> glyph(a.size(), false);
    for (const Quad& q : frame_data().letters) {
        const SDL_Rect at = moved(q, 0);
        for (int y = at.y; y < at.y + at.h; ++y)
            for (int x = at.x; x < at.x + at.w; ++x)
                glyph[static_cast<std::size_t>(y) * frame_w + x] = true;
    }
    long compared = 0;
    long beyond_one = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int d = 0;
        for (int shift : {0, 8, 16})
            d = std::max(d, std::abs(channel(a[i], shift) - channel(b[i], shift)));
        if (d > 2)
            return "pixel (" + std::to_string(i % frame_w) + ", " + std::to_string(i / frame_w) + ") differs by " +
                   std::to_string(d);
        if (!glyph[i]) {
            ++compared;
            beyond_one += d > 1 ? 1 : 0;
        }
    }
    if (beyond_one * 200 > compared)
        return std::to_string(beyond_one) + " pixels differ by more than 1";
    return {};
}

// Both sides live for the whole run; the agreement is checked once.
struct Sides {
    // Members are built in this order before the constructor body runs, so the peer is set up even
    // when our side is not ready, and it is destroyed first.
    Ours ours;
    Peer peer;
    std::string error;

    Sides()
    {
        if (!ours.ready()) {
            error = "the drawing interface has no OpenGL device (run with BRACKENFOLD_D3D=gl)";
            return;
        }
        if (!peer.ready()) {
            error = std::string("SDL's OpenGL renderer is not available: ") + SDL_GetError();
            return;
        }
        // Each side is read between its draw and its present, while the back buffer still holds
        // the frame.
        ours.draw();
        const auto a = ours.read_frame();
        ours.present();
        peer.draw();
        const auto b = peer.read_frame();
        peer.present();
        error = compare(a, b);
        // The shots are written even when the comparison failed, so that the two frames can be
        // looked at; write_shot skips a frame that could not be read.
        bench::d3d_frame::write_shot("frame-ours", a, frame_w, frame_h);
        bench::d3d_frame::write_shot("frame-sdl_renderer", b, frame_w, frame_h);
    }
};

// Made at the first case and ended before main returns, while the platform is still whole.
std::unique_ptr<Sides> g_sides;

// The first call sets up both sides and compares their frames, which takes far longer than a
// frame. A failed setup is kept and not retried, so each later case reports the same error.
Sides& sides()
{
    if (!g_sides)
        g_sides = std::make_unique<Sides>();
    return *g_sides;
}

// The calling thread's CPU time: the draw calls' own cost, without the rasterizer's threads.
double thread_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// User and system time of all the process's threads, in seconds; the microseconds are divided by
// 1e6.
double process_cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

namespace bench::d3d_frame {

// Any of these functions sets up both sides on first use. The error should be looked at before the
// others are used: the peer's renderer, for one, is null when it could not be created.
const std::string& sides_error() { return sides().error; }
Kite::D3DInterface& ours() { return sides().ours.interface(); }
SDL_Renderer* peer() { return sides().peer.renderer(); }
std::uint32_t read_pixel_ours() { return sides().ours.read_pixel(); }
std::uint32_t read_pixel_peer() { return sides().peer.read_pixel(); }
std::vector<std::uint32_t> read_frame_ours() { return sides().ours.read_frame(); }
std::vector<std::uint32_t> read_frame_peer() { return sides().peer.read_frame(); }

// Does nothing unless the environment variable names a folder. A size mismatch, which includes the
// empty result of a failed read-back, is skipped silently.
void write_shot(const std::string& name, const std::vector<std::uint32_t>& argb, int width, int height)
{
    const char* folder = std::getenv("OX_D3D_BENCH_SHOTS");
    if (folder == nullptr || argb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return;
    ImageLib::Image png;
    png.width = width;
    png.height = height;
    png.pixels = new std::uint32_t[argb.size()];
    std::copy(argb.begin(), argb.end(), png.pixels);
    ImageLib::WritePNGImage(std::string(folder) + "/" + name + ".png", png);
}

// Times one side's frames as draw, one-pixel read-back, present. The pixels argument is the count
// per frame; ours_side adds the counters that only our OpenGL device can supply.
void run_frames(benchmark::State& state, const FrameSteps& steps, bool ours_side, long long pixels)
{
    // This call also makes sure that the setup and the comparison are done before the timed loop
    // starts.
    if (!sides().error.empty()) {
        state.SkipWithError(sides().error.c_str());
        return;
    }
    long long draws = 0;
    double draw_cpu = 0;
    const double cpu_before = process_cpu_seconds();
    for (auto _ : state) {
        // Reset for each frame, so that the previous present's draws are not counted.
        if (ours_side)
            platform::d3d::gl::testing::reset_counters();
        const double draw_begin = thread_cpu_seconds();
        steps.draw();
        draw_cpu += thread_cpu_seconds() - draw_begin;
        benchmark::DoNotOptimize(steps.read_pixel());
        // Read after the read-back, so that draws held in a batch until then are counted, and
        // before the present, whose own draws are not.
        if (ours_side)
            draws += platform::d3d::gl::testing::draw_calls();
        steps.present();
    }
    const double cpu = process_cpu_seconds() - cpu_before;
    state.SetItemsProcessed(state.iterations() * pixels);
    // The whole process's CPU time per frame, the rasterizer's threads with it: on a loaded machine the wall
    // clock swings with the neighbours, this much less.
    if (state.iterations() > 0) {
        // Half a second of CPU time over 100 frames gives 5 ms. The guard avoids dividing by zero
        // when no iteration ran.
        state.counters["process_cpu_ms_per_frame"] = cpu * 1000.0 / static_cast<double>(state.iterations());
        // The main thread's time in the frame's draw calls, before the GPU (or llvmpipe) is asked for anything.
        state.counters["draw_calls_cpu_ms_per_frame"] = draw_cpu * 1000.0 / static_cast<double>(state.iterations());
    }
    // kIsRate divides the frame count by the measured time, which is wall time because the cases
    // registered below ask for UseRealTime.
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (ours_side && state.iterations() > 0) {
        state.counters["gl_draws_per_frame"] = static_cast<double>(draws) / static_cast<double>(state.iterations());
        // 1 while the back buffer is the window's own framebuffer (Present only swaps), 0 once it went offscreen.
        state.counters["drawn_into_window"] = platform::d3d::gl::testing::window_target(sides().ours.device());
    }
}

} // namespace bench::d3d_frame

namespace {

// Works for both classes because each has draw, read_pixel and present. The steps hold a
// reference, so the side must outlive them; both sides last until main resets g_sides.
template <class Side>
bench::d3d_frame::FrameSteps steps_of(Side& side)
{
    return {[&side] { side.draw(); }, [&side] { return side.read_pixel(); }, [&side] { side.present(); }};
}

// The initializer registers both cases before main runs. The lambdas call sides() only when a case
// is run, so no window or device is made during static initialization.
const bool registered = [] {
    using bench::d3d_frame::run_frames;
    benchmark::RegisterBenchmark(
        (std::string(case_name) + "/ours").c_str(),
        [](benchmark::State& s) { run_frames(s, steps_of(sides().ours), true, frame_w * frame_h); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(
        (std::string(case_name) + "/sdl_renderer").c_str(),
        [](benchmark::State& s) { run_frames(s, steps_of(sides().peer), false, frame_w * frame_h); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // An unknown argument ends the program before either side has been created.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    (void)registered;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // No case can run any more, so the references held by the steps are out of use when both sides
    // are destroyed.
    g_sides.reset();
    return 0;
}
