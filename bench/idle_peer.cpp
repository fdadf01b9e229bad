// The idle benchmark's peer: SDL_Renderer on OpenGL drawing a frame like the game's idle main menu, as often as
// the game may present it (at most 60 times a second), until it is stopped. The frame: the background, two
// drifting clouds, the logo, the menu's paper roll and five buttons, each with a label (16 textured copies a
// frame from six textures made once at the start). They are filtered as the game draws them: the background is a
// 1024 x 1024 picture shrunk onto the 800 x 600 window, linearly filtered and unblended; the clouds drift by
// fractions of a pixel, linearly filtered; the rest lies texel on pixel. It paces itself as the game's loop does:
// a present waits until 1/60 s has passed since the last one.
//
// Each present is followed by a flush. Under SDL's offscreen driver a swap of its buffer hands nothing to the
// rasterizer: without the flush, llvmpipe would keep gathering frames until its scene is full, and an opaque
// background would let it drop every frame but the last one of each scene undrawn. A swap to a window, and the
// game's device (which keeps the driver at most one frame behind), hand each frame over.
//
// With OX_IDLE_PEER_BOX=1 it draws the first start's frame instead, as the game shows it to a player who has no
// profile yet: the menu's background, clouds and logo with the list of players over them (its panel, title and
// empty list), all under a black veil at alpha 128, and the new player's box on top (its panel, the name field
// and two buttons with their labels).
//
// With OX_IDLE_PEER_FULL_SCREEN=1 its window takes the whole display (as the game's full screen does, keeping the
// display's mode) and the 800 x 600 frame is scaled onto it at its shape, with black bars where the shapes differ.
//
// It says "presented" on its standard output after its first frame. Every present is counted into the file that
// OX_PRESENT_COUNT_FILE names (as bench/present_counter.c counts the game's swaps), so that the benchmark reads
// both programs' rates the same way. SIGTERM ends it cleanly.
#include <SDL.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

volatile sig_atomic_t stop_requested = 0;

void on_term(int) { stop_requested = 1; }

int fail(const char* what)
{
    std::fprintf(stderr, "idle_peer: %s: %s\n", what, SDL_GetError());
    return 1;
}

// A texture of w x h pixels with a little pattern, so that the driver cannot treat it as one colour.
SDL_Texture* make_texture(SDL_Renderer* renderer, int w, int h, std::uint32_t base,
                          SDL_BlendMode blend = SDL_BLENDMODE_BLEND, SDL_ScaleMode scale = SDL_ScaleModeNearest)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                base ^ static_cast<std::uint32_t>((x / 8 + y / 8) & 1) * 0x00101010u;
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (texture == nullptr)
        return nullptr;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
    SDL_SetTextureBlendMode(texture, blend);
    SDL_SetTextureScaleMode(texture, scale);
    return texture;
}

// The count written in place at the start of the file, as the counter of the game's swaps does.
void write_count(int fd, std::uint64_t count)
{
    if (fd < 0)
        return;
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%20llu\n", static_cast<unsigned long long>(count));
    if (n > 0)
        (void)!pwrite(fd, text, static_cast<std::size_t>(n), 0);
}

std::uint64_t now_ns() { return SDL_GetPerformanceCounter() * 1000000000ull / SDL_GetPerformanceFrequency(); }

} // namespace

int main(int, char**)
{
    signal(SIGTERM, on_term);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return fail("SDL_Init");
    const char* full_screen_setting = std::getenv("OX_IDLE_PEER_FULL_SCREEN");
    const bool full_screen = full_screen_setting != nullptr && full_screen_setting[0] == '1';
    SDL_Window* window =
        SDL_CreateWindow("idle_peer", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 800, 600,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | (full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (window == nullptr)
        return fail("SDL_CreateWindow");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr)
        return fail("SDL_CreateRenderer");
    if (full_screen)
        SDL_RenderSetLogicalSize(renderer, 800, 600);
    SDL_Texture* background = make_texture(renderer, 1024, 1024, 0xFF6090C0u, SDL_BLENDMODE_NONE, SDL_ScaleModeLinear);
    SDL_Texture* cloud = make_texture(renderer, 200, 80, 0xC0FFFFFFu, SDL_BLENDMODE_BLEND, SDL_ScaleModeLinear);
    SDL_Texture* logo = make_texture(renderer, 360, 140, 0xFFE0C040u);
    SDL_Texture* roll = make_texture(renderer, 420, 380, 0xF0F0E0C0u);
    SDL_Texture* button = make_texture(renderer, 160, 40, 0xFF80A040u);
    SDL_Texture* label = make_texture(renderer, 100, 18, 0xFF203010u);
    SDL_Texture* players = make_texture(renderer, 396, 460, 0xF0807870u);
    SDL_Texture* list = make_texture(renderer, 318, 182, 0xE0909090u);
    SDL_Texture* panel = make_texture(renderer, 396, 195, 0xF8E8D8B0u);
    SDL_Texture* field = make_texture(renderer, 240, 30, 0xFFFFFFF0u);
    if (!background || !cloud || !logo || !roll || !button || !label || !players || !list || !panel || !field)
        return fail("SDL_CreateTexture");
    using GlFlush = void (*)();
    const auto flush = reinterpret_cast<GlFlush>(SDL_GL_GetProcAddress("glFlush"));
    const char* box_setting = std::getenv("OX_IDLE_PEER_BOX");
    const bool box = box_setting != nullptr && box_setting[0] == '1';

    const char* count_file = std::getenv("OX_PRESENT_COUNT_FILE");
    const int count_fd = count_file != nullptr ? open(count_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    constexpr std::uint64_t interval_ns = 1000000000ull / 60;
    std::uint64_t presents = 0;
    std::uint64_t last = 0;
    while (!stop_requested) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT)
                stop_requested = 1;
        const float t = static_cast<float>(presents % 1200) / 1200.0f;
        // The bars beside the frame are black in every frame.
        if (full_screen) {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
        }
        SDL_RenderCopy(renderer, background, nullptr, nullptr);
        const SDL_FRect clouds[2] = {{t * 800 - 200, 40, 200, 80}, {(1 - t) * 800, 120, 200, 80}};
        for (const SDL_FRect& r : clouds)
            SDL_RenderCopyF(renderer, cloud, nullptr, &r);
        const SDL_Rect logo_at{220, 40, 360, 140}, roll_at{190, 200, 420, 380};
        SDL_RenderCopy(renderer, logo, nullptr, &logo_at);
        if (!box) {
            SDL_RenderCopy(renderer, roll, nullptr, &roll_at);
            for (int i = 0; i < 5; ++i) {
                const SDL_Rect b{320, 240 + 60 * i, 160, 40}, l{350, 251 + 60 * i, 100, 18};
                SDL_RenderCopy(renderer, button, nullptr, &b);
                SDL_RenderCopy(renderer, label, nullptr, &l);
            }
        } else {
            const SDL_Rect players_at{202, 142, 396, 460}, title_at{270, 170, 260, 30}, list_at{241, 205, 318, 182};
            SDL_RenderCopy(renderer, players, nullptr, &players_at);
            SDL_RenderCopy(renderer, label, nullptr, &title_at);
            SDL_RenderCopy(renderer, list, nullptr, &list_at);
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 128);
            SDL_RenderFillRect(renderer, nullptr);
            const SDL_Rect panel_at{202, 394, 396, 195}, field_at{280, 472, 240, 30}, prompt_at{320, 422, 160, 18};
            SDL_RenderCopy(renderer, panel, nullptr, &panel_at);
            SDL_RenderCopy(renderer, label, nullptr, &prompt_at);
            SDL_RenderCopy(renderer, field, nullptr, &field_at);
            for (int i = 0; i < 2; ++i) {
                const SDL_Rect b{260 + 160 * i, 532, 120, 36}, l{270 + 160 * i, 541, 100, 18};
                SDL_RenderCopy(renderer, button, nullptr, &b);
                SDL_RenderCopy(renderer, label, nullptr, &l);
            }
        }
        const std::uint64_t now = now_ns();
        if (last != 0 && now - last < interval_ns)
            SDL_Delay(static_cast<Uint32>((interval_ns - (now - last) + 999999) / 1000000));
        last = now_ns();
        SDL_RenderPresent(renderer);
        if (flush != nullptr)
            flush();
        write_count(count_fd, ++presents);
        if (presents == 1) {
            std::fputs("presented\n", stdout);
            std::fflush(stdout);
        }
    }
    if (count_fd >= 0)
        close(count_fd);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
