// The flat path: the chunks' screen-space triangles are placed by the instance matrix and copied into one
// process-wide buffer, drawn in batches of consecutive chunks that share texture, colour and state.
#include <array>
#include <algorithm>
#include <cmath>
#include <optional>

#include "animation/render/render_chunks.h"
#include "appframework/image/graphics.h"
#include "oxlin/core/profiler.h"

namespace oxlin::kite::a3d {

namespace {

using namespace render_detail;

// The size of the shared buffer: 5000 triangles are 15000 vertices. It is also the largest single
// chunk the flat path draws.
constexpr int max_batch_triangles = 5000;
// A batch stops taking chunks once it holds more than this.
constexpr int batch_join_limit = 1000;
// The minimum starts high and the maximum low, so the first vertex replaces both: an x of 12 makes
// both 12.
constexpr float bounds_start = 1000000.0f;

// Shared by every animation and never reallocated; drawing is on the main thread only. Each entry starts at depth
// 0, rhw 1 and colour 0 (the vertex's own defaults).
std::array<ChunkVertex, 3 * max_batch_triangles>& batch_buffer()
{
    static std::array<ChunkVertex, 3 * max_batch_triangles> buffer{};
    return buffer;
}

// The triangles waiting in the shared buffer, with the state to draw them in and their bounds on
// the destination. While triangles is 0 the state is stale and must not be compared with.
struct Batch {
    ChunkState state;
    int triangles = 0;
    float min_x = bounds_start;
    float min_y = bounds_start;
    float max_x = -bounds_start;
    float max_y = -bounds_start;

    // Draws the waiting triangles if their bounds touch the destination image, then empties the
    // batch either way. On an image 800 wide a batch starting at x 801 is dropped, while one
    // starting at 800 is still drawn.
    void flush(Kite::Graphics* g)
    {
        Kite::Image* dest = g->GetDestImage();
        if (max_x >= 0 && max_y >= 0 && min_x <= static_cast<float>(dest->GetWidth()) &&
            min_y <= static_cast<float>(dest->GetHeight())) {
            ProfileScope zone("a3d::Animation::render.DrawTrianglesTex");
            state.apply(g);
            g->DrawTrianglesTex(state.texture, batch_buffer().data(), triangles);
            // Cleared at once so that the batch's second texture does not carry over into later
            // drawing.
            g->SetSecondTexture(nullptr);
        }
        triangles = 0;
        min_x = min_y = bounds_start;
        max_x = max_y = -bounds_start;
    }
};

} // namespace

namespace render_detail {

bool chunk_state(const Material& material, float alpha, const Kite::Color& color, int draw_mode, ChunkState& out)
{
    // Both alphas are multiplied on the 0 to 255 scale and the result is cut to a whole number.
    // Chunk alpha 0.5 with colour alpha 128 gives 127.5 x 128 / 255 = 64; chunk alpha 0.003 with
    // 255 gives 0.765, which becomes 0, and the chunk is not drawn.
    const int a = static_cast<int>(
        std::trunc(static_cast<double>(static_cast<float>(color.alpha) * static_cast<float>(alpha * 255.0)) / 255.0));
    if (a <= 0 || !material.map().image())
        return false;
    const Kite::Color dc = material.diffuse_color();
    out.color = Kite::Color(dc.red * color.red / 255, dc.green * color.green / 255, dc.blue * color.blue / 255, a);
    // A draw_mode of -1 means the material's own mode; another value overrides it.
    out.mode = draw_mode != -1 ? draw_mode : material.draw_mode();
    out.two_sided = material.two_sided();
    out.wrap_u = material.map().wrap_u();
    out.wrap_v = material.map().wrap_v();
    out.wrap_u1 = material.second_map().wrap_u();
    out.wrap_v1 = material.second_map().wrap_v();
    // Borrowed pointers: the maps keep the images, so a state is good only while they do.
    out.second = material.second_map().image().get();
    out.texture = material.map().image().get();
    return true;
}

// Puts nothing back; the callers restore through SavedState. The first texture is not set here, as
// it goes with the draw call.
void ChunkState::apply(Kite::Graphics* g) const
{
    g->SetColor(color);
    g->SetDrawMode(mode);
    g->SetNoCulling(two_sided);
    g->SetWrapU(wrap_u);
    g->SetWrapV(wrap_v);
    g->SetWrapU1(wrap_u1);
    g->SetWrapV1(wrap_v1);
    g->SetSecondTexture(second);
}

// Only records the state, so it has to be built before the first change. There is no restoring
// destructor: the caller puts back the draw mode and colorizing itself.
SavedState::SavedState(Kite::Graphics* g)
    : draw_mode(g->GetDrawMode()), colorize(g->GetColorizeImages()), no_culling(g->GetNoCulling()),
      wrap_u(g->GetWrapU()), wrap_v(g->GetWrapV()), wrap_u1(g->GetWrapU1()), wrap_v1(g->GetWrapV1())
{
}

void SavedState::restore_culling_and_wrap(Kite::Graphics* g) const
{
    g->SetNoCulling(no_culling);
    g->SetWrapU(wrap_u);
    g->SetWrapV(wrap_v);
    g->SetWrapU1(wrap_u1);
    g->SetWrapV1(wrap_v1);
}

// The initialisers read the old fog before the body sets the animation's. The context must outlive
// this object, which writes to it again on destruction.
FogScope::FogScope(Kite::Graphics* g, const Fog& fog)
    : g_(g), enabled_(g->GetFogEnabled()), density_(g->GetFogDensity()), color_(g->GetFogColor())
{
    g->SetFogEnabled(fog.is_enabled());
    g->SetFogDensity(fog.density());
    g->SetFogColor(fog.color());
}

FogScope::~FogScope()
{
    g_->SetFogEnabled(enabled_);
    g_->SetFogDensity(density_);
    g_->SetFogColor(color_);
}

} // namespace render_detail

void Animation::render(Kite::Graphics* g, const math::Matrix4& instance, float t, Kite::Color color, int draw_mode,
                       int draw_mode_filter)
{
    ProfileScope zone("a3d::Animation::render");
    if (is_3d)
        render_ut(g, instance, t, color, draw_mode, draw_mode_filter);
    else
        render_t(g, instance, t, color, draw_mode, draw_mode_filter);
}

void Animation::render_at(Kite::Graphics* g, float x, float y, float t, float scale, Kite::Color color, int draw_mode)
{
    math::Matrix4 m = scaling(scale, scale, scale);
    m.translate(x, y, 0);
    // The last -1 switches the filter off, so chunks are taken whatever their material's draw
    // mode.
    render(g, m, t, color, draw_mode, -1);
}

// Copies chunks in depth order into the shared buffer and draws whenever the next one cannot join.
// Only neighbours are joined, so batching does not disturb the back-to-front order.
void Animation::render_t(Kite::Graphics* g, const math::Matrix4& instance, float t, Kite::Color color, int draw_mode,
                         int draw_mode_filter)
{
    ProfileScope zone("a3d::Animation::render_t");
    const SavedState saved(g);
    g->SetColorizeImages(true);
    get_render_chunks(t);
    std::array<ChunkVertex, 3 * max_batch_triangles>& buffer = batch_buffer();

    Batch batch;
    // The context's translation enters the bounds alone, for the test against the destination in
    // flush; the copied vertices do not include it.
    const float tx = g->GetTransX();
    const float ty = g->GetTransY();
    // Held in an optional so that the fog can end at a chosen point, after the last flush.
    std::optional<FogScope> fog_scope(std::in_place, g, fog);

    for (const boost::shared_ptr<RenderChunk>& chunk : chunks) {
        if (!chunk || chunk->vertices.empty() || !chunk->material)
            continue;
        const int triangles = static_cast<int>(chunk->vertices.size() / 3);
        if (triangles > max_batch_triangles)
            continue;
        // The filter looks at the material's own mode, even when draw_mode overrides it for
        // drawing.
        if (draw_mode_filter != -1 && chunk->material->draw_mode() != draw_mode_filter)
            continue;
        ChunkState state;
        if (!chunk_state(*chunk->material, chunk->alpha, color, draw_mode, state))
            continue;
        if (batch.triangles > 0) {
            const Kite::Image* texture = batch.state.texture;
            // A batch of 1000 triangles may still take a chunk of 4000, which fills the buffer
            // exactly; one of 1001 takes no more. The texture is not null here, since chunk_state
            // refuses a chunk without one.
            const bool joins = is_power_of_two(texture->GetWidth()) && is_power_of_two(texture->GetHeight()) &&
                               batch.state.joins(state) && batch.triangles <= batch_join_limit &&
                               batch.triangles + triangles <= max_batch_triangles;
            if (!joins)
                batch.flush(g);
        }
        batch.state = state;
        {
            ProfileScope copy_zone("a3d::Animation::render.copy_triangles");
            // Computed after a possible flush, which sets the count to 0 and so sends the chunk to
            // the start of the buffer. The checks above guarantee room for it.
            ChunkVertex* out = buffer.data() + 3 * batch.triangles;
            for (std::size_t k = 0; k < static_cast<std::size_t>(triangles) * 3; ++k) {
                ChunkVertex v = chunk->vertices[k];
                // The instance places the finished screen position in the plane; z, rhw, colour
                // and texture coordinates are copied unchanged.
                math::Vector4 p(v.x, v.y, 0, 1);
                p.transform(instance);
                v.x = p.x;
                v.y = p.y;
                out[k] = v;
                batch.min_x = std::min(batch.min_x, p.x + tx);
                batch.min_y = std::min(batch.min_y, p.y + ty);
                batch.max_x = std::max(batch.max_x, p.x + tx);
                batch.max_y = std::max(batch.max_y, p.y + ty);
            }
        }
        batch.triangles += triangles;
    }
    // The last batch has no following chunk to push it out. It must be drawn before the state and
    // the fog are put back.
    if (batch.triangles > 0)
        batch.flush(g);

    saved.restore_culling_and_wrap(g);
    fog_scope.reset();
    g->SetColorizeImages(saved.colorize);
    g->SetDrawMode(saved.draw_mode);
    g->SetSecondTexture(nullptr);
}

} // namespace oxlin::kite::a3d
