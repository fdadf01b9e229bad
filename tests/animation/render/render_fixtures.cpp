/*
 * Builds the objects the render tests draw and captures what arrives at the destination. A test
 * makes textures and quads, gathers them in a scene and draws it through a Graphics whose
 * destination is a Recorder; the blit overrides pass the triangles to record, which stores them
 * with the context's state. Cues and keyed objects give the playback tests their sounds and play
 * time. The comparison helpers allow small tolerances, as transformed positions and filtered
 * colours are not exact.
 */
#include "tests/animation/render/render_fixtures.h"

#include <cstdlib>

#include "tests/animation/file/file_fixtures.h"

namespace render_test {

// Runs inside a blit, while the context is still set up for that chunk; the state is copied
// because the context may change before the test looks at it. The count is in triangles, hence
// three vertices for one. The texture pointers are kept without ownership, for comparing
// addresses.
void Recorder::record(bool three_d, Kite::Image* texture, const Kite::TriangleVertex* triangles, int count)
{
    const Kite::Graphics* g = GetCurrentGraphics();
    DrawCall call;
    call.three_d = three_d;
    call.texture = texture;
    call.vertices.assign(triangles, triangles + 3 * count);
    call.count = count;
    call.color = g->GetColor();
    call.draw_mode = g->GetDrawMode();
    call.colorize = g->GetColorizeImages();
    call.no_culling = g->GetNoCulling();
    call.wrap[0] = g->GetWrapU();
    call.wrap[1] = g->GetWrapV();
    call.wrap[2] = g->GetWrapU1();
    call.wrap[3] = g->GetWrapV1();
    call.fog_enabled = g->GetFogEnabled();
    call.fog_density = g->GetFogDensity();
    call.fog_color = g->GetFogColor();
    call.second = g->GetStage1Texture();
    call.world = *g->GetWorldMatrix();
    call.view = *g->GetViewMatrix();
    call.projection = *g->GetProjectionMatrix();
    call.texture0 = *g->GetTextureMatrix0();
    call.texture1 = *g->GetTextureMatrix1();
    calls.push_back(std::move(call));
}

std::shared_ptr<Kite::MemoryImage> texture(int w, int h, std::uint32_t argb)
{
    auto image = std::make_shared<Kite::MemoryImage>();
    image->Create(w, h);
    for (int i = 0; i < w * h; ++i)
        image->GetBits()[i] = argb;
    // The pixels were written through the raw buffer, so the image has to be told; tests that
    // repaint it do the same.
    image->BitsChanged();
    return image;
}

boost::shared_ptr<a3d::Object> quad(std::shared_ptr<Kite::Image> image, float x, float y, float w, float h, float z)
{
    auto object = boost::make_shared<a3d::Object>();
    std::vector<a3d::Vertex> corners(4);
    // The corners run round from (x, y): for x 0, y -4 and size 4 x 4 they are (0, -4), (4, -4),
    // (4, 0) and (0, 0).
    const float xy[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    // Upright on screen: the scene's top edge (y + h) carries v = 0.
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        corners[i].position = Vec3(xy[i][0], xy[i][1], z);
        corners[i].u = uv[i][0];
        corners[i].v = uv[i][1];
    }
    object->mesh().set_vertices(corners);
    object->mesh().set_indices({0, 1, 2, 0, 2, 3});
    object->set_render_type(0);
    object->material().set_diffuse_color(a3d::RgbaF{1, 1, 1, 1});
    object->material().map().set_image(std::move(image));
    return object;
}

// The copies share the quad's first three vertices, so n sets the triangle count without adding
// vertices; 0 leaves the index list empty.
boost::shared_ptr<a3d::Object> triangles(std::shared_ptr<Kite::Image> image, int n)
{
    auto object = quad(std::move(image), 0, -10, 10, 10);
    std::vector<std::uint16_t> indices;
    for (int i = 0; i < n; ++i)
        indices.insert(indices.end(), {0, 1, 2});
    object->mesh().set_indices(indices);
    return object;
}

boost::shared_ptr<a3d::Animation> scene(std::vector<boost::shared_ptr<a3d::Object>> objects)
{
    auto animation = boost::make_shared<a3d::Animation>();
    animation->objects = std::move(objects);
    return animation;
}

void expect_vertex(const Kite::TriangleVertex& v, float x, float y, float u, float v_, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-4) << what;
    EXPECT_NEAR(v.y, y, 1e-4) << what;
    EXPECT_NEAR(v.u, u, 1e-5) << what;
    EXPECT_NEAR(v.v, v_, 1e-5) << what;
}

::testing::AssertionResult near_color(std::uint32_t actual, std::uint32_t expected)
{
    // Channels are compared as signed ints so that a difference cannot wrap: 0xFD passes against
    // 0xFF, 0xFC does not.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > 2)
            return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
    }
    return ::testing::AssertionSuccess();
}

boost::shared_ptr<a3d::Animation::SoundInfo> cue(const std::string& name, float start, std::vector<int> ids, bool loop,
                                                 float stop, bool fade_in)
{
    auto info = boost::make_shared<a3d::Animation::SoundInfo>();
    info->name = name;
    info->start_time = start;
    info->stop_time = stop;
    info->loop = loop;
    info->fade_in = fade_in;
    for (int id : ids)
        info->variants.push_back(boost::make_shared<int>(id));
    return info;
}

boost::shared_ptr<a3d::Object> keyed_until(float end)
{
    auto object = quad(texture(4, 4), 0, 0, 1, 1);
    object->transformation().set_end_time(0); // an unkeyed transformation has no window
    // Both keys hold alpha 1, so the look stays constant and the track matters for its end time.
    object->material().add_controller(file_test::alpha_controller({{0, 1}, {end, 1}}));
    return object;
}

} // namespace render_test
