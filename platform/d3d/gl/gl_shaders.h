#pragma once
// Fragment shaders made for the state they draw: the texture stages, the alpha test and fog that a draw state
// uses are written into the program's text, so that a fragment samples only the textures its stages read and
// branches on nothing. A software rasteriser (llvmpipe) runs the fragment program once per pixel, and a general
// program that sampled both stages and tested every operation at run time cost most of a frame there.
#include <cstdint>
#include <string>

namespace platform::d3d::gl {

struct DrawState;

// How the diffuse colour varies over a batch's vertices: from vertex to vertex, only from draw to draw (each
// primitive has one colour), or not at all, white. The narrower kinds spare the rasterizer work per pixel and
// give the same pixels.
enum class Diffuse : int { varying = 0, flat = 1, white = 2 };
// The kind of a batch that holds draws of both kinds.
inline Diffuse widest(Diffuse a, Diffuse b) { return static_cast<int>(a) < static_cast<int>(b) ? a : b; }

// What a program depends on, packed; equal keys draw with one program. The alpha reference, the fog colour and
// density stay uniforms, so that draws differing only in those share a program.
// one_to_one: every triangle drawn with it puts one texel of stage 0 on each pixel, centre on centre.
std::uint64_t shader_key(const DrawState& state, Diffuse diffuse, bool one_to_one = false);

// Whether a program may be drawn on llvmpipe's fast path (a copy of texels) when its draws are one to one.
bool fast_path_program(const DrawState& state);

// An unblended draw into a target without alpha: its program writes alpha 255 itself, so that every channel is
// written and the rasterizer need not read the target to keep the alpha it holds (a masked write does).
bool opaque_write(const DrawState& state);

// The vertex and fragment programs of a key.
std::string vertex_shader_source(std::uint64_t key);
std::string fragment_shader_source(std::uint64_t key);

} // namespace platform::d3d::gl
