#pragma once
// The two sides of d3d_bench's frames, shared by its cases: the drawing interface on the OpenGL device and SDL's
// OpenGL renderer, each on an 800 x 600 window of its own, made at the first case and kept for the whole run.
// A case gives the steps of one frame on one side; every frame ends with a one-pixel read-back, so that the
// rasterizer's work is inside the timing, and the present.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kite {
class D3DInterface;
}

namespace bench::d3d_frame {

// Empty when both sides are ready, else why not.
const std::string& sides_error();
Kite::D3DInterface& ours();
SDL_Renderer* peer();
std::uint32_t read_pixel_ours();
std::uint32_t read_pixel_peer();
// The whole back buffer before it is presented, 0xAARRGGBB from the top row; empty when it cannot be read.
std::vector<std::uint32_t> read_frame_ours();
std::vector<std::uint32_t> read_frame_peer();
// With OX_D3D_BENCH_SHOTS=<folder> a case writes one frame of each side there as <name>.png, for a look.
void write_shot(const std::string& name, const std::vector<std::uint32_t>& argb, int width, int height);

struct FrameSteps {
    std::function<void()> draw;
    std::function<std::uint32_t()> read_pixel;
    std::function<void()> present;
};
// Times the frames; `pixels` is a frame's items. Our side also counts its GL draws per frame.
void run_frames(benchmark::State& state, const FrameSteps& steps, bool ours_side, long long pixels);

} // namespace bench::d3d_frame
