#pragma once
// The render chunks of an animation: one per visible object, rebuilt for a time. The flat path keeps screen-space
// triangles projected on the processor and drawn in batches; the 3D path keeps the object's own triangles with its
// world matrix and lets the drawing state project them. The same flat chunks give the animation's screen
// rectangle and its colour at a point.
//
// A chunk's vertices are the drawing interface's triangle vertices (nine 32-bit fields, 36 bytes), so a flat
// batch is handed to Graphics::DrawTrianglesTex as it stands. Geometry that would be read out of bounds (a
// triangle with an index beyond its mesh, a morph key naming a missing or short frame, a sprite frame index
// outside its map's lists) is dropped instead.
#include <vector>

#include "animation/file/animation.h"
#include "appframework/image/memory_image.h"
#include "oxlin/utils/math.h"

namespace oxlin::kite::a3d {

using ChunkVertex = Kite::TriangleVertex;

// The depth of a chunk before its first vertex, and of a 3D chunk that has none.
inline constexpr float no_depth = -1000000.0f;

struct Animation::RenderChunk {
    std::vector<ChunkVertex> vertices; // three per triangle
    Material* material = nullptr;
    float depth = no_depth; // the largest projected z of the vertices
    float alpha = 0;        // material alpha x object visibility
};

struct Animation::RenderChunkUT {
    std::vector<ChunkVertex> vertices; // in object space
    Material* material = nullptr;
    math::Matrix4 world;
    const math::Matrix4* texture_matrix = nullptr;
    const math::Matrix4* second_texture_matrix = nullptr;
    float depth = no_depth;
    float alpha = 0;
    Object* object = nullptr;
};

namespace render_detail {

// scale(1, -1, 1): scene y grows upwards, screen y downwards.
math::Matrix4 flip_y();
// scale(x, y, z) and translation(x, y, z) as matrices of their own.
math::Matrix4 scaling(float x, float y, float z);
math::Matrix4 translation(float x, float y, float z);
// a x b.
math::Matrix4 product(const math::Matrix4& a, const math::Matrix4& b);
bool is_power_of_two(int n);
// Whether a chunk of the material draws at all: an image on the first map, some alpha, some visibility.
bool draws(const Object& object);
// How a chunk is drawn: its colour (the drawing colour times the material's, the alpha from the chunk's),
// mode, culling, wrap flags and textures. Batches join chunks whose colour, mode, culling and textures agree.
struct ChunkState {
    Kite::Color color;
    int mode = 0;
    bool two_sided = false;
    bool wrap_u = false;
    bool wrap_v = false;
    bool wrap_u1 = false;
    bool wrap_v1 = false;
    Kite::Image* second = nullptr;
    Kite::Image* texture = nullptr;

    bool joins(const ChunkState& chunk) const
    {
        return color == chunk.color && mode == chunk.mode && two_sided == chunk.two_sided && second == chunk.second &&
               texture == chunk.texture;
    }
    // Colour, mode, culling, wrap flags and second texture into the drawing state.
    void apply(Kite::Graphics* g) const;
};
// False when the chunk is not drawn: an alpha that truncates to 0, or no image on the first map.
bool chunk_state(const Material& material, float alpha, const Kite::Color& color, int draw_mode, ChunkState& out);

// The drawing state both paths save and put back.
struct SavedState {
    explicit SavedState(Kite::Graphics* g);
    void restore_culling_and_wrap(Kite::Graphics* g) const;
    int draw_mode;
    bool colorize;
    bool no_culling;
    bool wrap_u;
    bool wrap_v;
    bool wrap_u1;
    bool wrap_v1;
};

// The fog state of the drawing context, saved while the animation's own fog is set.
class FogScope {
public:
    FogScope(Kite::Graphics* g, const Fog& fog);
    ~FogScope();
    FogScope(const FogScope&) = delete;
    FogScope& operator=(const FogScope&) = delete;

private:
    Kite::Graphics* g_;
    bool enabled_;
    float density_;
    Kite::Color color_;
};

// Largest depth first; chunks of equal depth keep their order.
void sort_by_depth(std::vector<boost::shared_ptr<Animation::RenderChunkUT>>& list);

} // namespace render_detail

} // namespace oxlin::kite::a3d
