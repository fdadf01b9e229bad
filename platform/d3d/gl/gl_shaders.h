#pragma once
// Fragment shaders made for the state they draw: the texture stages, the alpha test and fog that a draw state
// uses are written into the program's text, so that a fragment samples only the textures its stages read and
// branches on nothing. A software rasteriser (llvmpipe) runs the fragment program once per pixel, and a general
// program that sampled both stages and tested every operation at run time cost most of a frame there.
#include <cstdint>
#include <string>

namespace platform::d3d::gl {

struct DrawState;

// What a fragment program depends on, packed; equal keys draw with one program. The alpha reference, the fog
// colour and density stay uniforms, so that draws differing only in those share a program.
std::uint64_t shader_key(const DrawState& state);

// The vertex program every variant shares, and the fragment program of a key.
const char* vertex_shader_source();
std::string fragment_shader_source(std::uint64_t key);

} // namespace platform::d3d::gl
