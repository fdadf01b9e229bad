// The 3D path: each chunk is drawn on its own with its world matrix, the view (the instance matrix times the
// camera's view) and the camera's projection set in the drawing state; without a camera an orthographic view of
// the drawing area stands in.
#include "animation/render/render_chunks.h"
#include "appframework/image/graphics.h"
#include "oxlin/core/profiler.h"

namespace oxlin::kite::a3d {

using namespace render_detail;

void Animation::render_ut(Kite::Graphics* g, const math::Matrix4& instance, float t, Kite::Color color, int draw_mode,
                          int draw_mode_filter)
{
    ProfileScope zone("a3d::Animation::render_ut");
    const math::Matrix4 view = current_camera ? current_camera->view() : math::Matrix4();
    get_render_chunks_ut(t, view);
    sort_by_depth(chunks_ut);
    draw_chunks_ut(chunks_ut, g, instance, color, draw_mode, draw_mode_filter);
}

void Animation::draw_chunks_ut(const std::vector<boost::shared_ptr<RenderChunkUT>>& list, Kite::Graphics* g,
                               const math::Matrix4& instance, Kite::Color color, int draw_mode, int draw_mode_filter)
{
    const SavedState saved(g);
    g->SetColorizeImages(true);
    math::Matrix4 w = instance;
    math::Matrix4 v;
    math::Matrix4 p;
    if (current_camera) {
        v = current_camera->view();
        p = current_camera->projection();
    } else {
        // The drawing area seen straight on, y down, with the pixel-centre shift of the flat path.
        w = product(translation(-0.5f, -0.5f, 0), w);
        const Kite::GraphicsViewport& port = g->GetViewport();
        const float width = port.right - port.left;
        const float height = port.bottom - port.top;
        const float cx = width * 0.5f;
        const float cy = -height * 0.5f;
        v = product(flip_y(), look_at_matrix(math::Vector3<float>(cx, cy, -10000.0f), math::Vector3<float>(cx, cy, 0),
                                             math::Vector3<float>(0, 1, 0)));
        p = orthographic_matrix(0, 1000000.0f, width, height);
        w = product(flip_y(), w);
    }
    g->SetProjectionMatrix(p);
    g->SetViewMatrix(product(w, v));
    {
        const FogScope fog_scope(g, fog);
        for (const boost::shared_ptr<RenderChunkUT>& chunk : list) {
            if (!chunk || chunk->vertices.empty() || !chunk->material)
                continue;
            if (draw_mode_filter != -1 && chunk->material->draw_mode() != draw_mode_filter)
                continue;
            ChunkState state;
            if (!chunk_state(*chunk->material, chunk->alpha, color, draw_mode, state))
                continue;
            ProfileScope draw_zone("a3d::Animation::render.DrawTrianglesTex");
            state.apply(g);
            g->SetWorldMatrix(chunk->world);
            if (chunk->texture_matrix)
                g->SetTextureMatrix0(*chunk->texture_matrix);
            if (chunk->second_texture_matrix)
                g->SetTextureMatrix1(*chunk->second_texture_matrix);
            g->DrawTrianglesTex3D(state.texture, chunk->vertices.data(), static_cast<int>(chunk->vertices.size() / 3));
            g->SetDrawMode(saved.draw_mode);
            g->SetSecondTexture(nullptr);
            saved.restore_culling_and_wrap(g);
        }
    }
    g->SetColorizeImages(saved.colorize);
}

} // namespace oxlin::kite::a3d
