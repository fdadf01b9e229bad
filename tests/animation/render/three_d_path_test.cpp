// The 3D path: the matrices each chunk is drawn with, the orthographic stand-in for a missing camera, and the
// depth keys that order the chunks.
#include "tests/animation/render/render_fixtures.h"

namespace render_test {
namespace {

const Kite::Color three_d_white(255, 255, 255, 255);

// Compares element by element with a tolerance, since the matrices are float products that may
// differ in the last digits.
void expect_matrix(const Matrix4& a, const Matrix4& b, const char* what)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a(r, c), b(r, c), 1e-4) << what << " [" << r << "][" << c << "]";
}

// Two quads share a texture but differ in world matrix, so they must arrive as two calls. View and
// projection are common to both; the world and texture matrices belong to the chunk.
TEST(ThreeDPath, EachChunkWithItsMatrices)
{
    auto camera = boost::make_shared<a3d::Camera>();
    camera->transformation().set_position(Vec3(1, 30, 2));
    camera->set_viewport(a3d::CameraViewport{0, 0, 200, 100});
    camera->set_near_plane(1);
    camera->set_far_plane(500);
    camera->set_fov(1.2f);

    auto image = texture(16, 16);
    auto a = quad(image, 0, 0, 4, 4);
    a->transformation().set_position(Vec3(5, 0, 0));
    Matrix4 ta;
    ta.translate(0.5f, 0, 0);
    a->material().map().set_texture_matrix(ta);
    Matrix4 tb;
    tb.scale(oxlin::math::Vector4(2, 2, 1, 1));
    a->material().second_map().set_texture_matrix(tb);
    auto b = quad(image, 0, 0, 4, 4);
    b->transformation().set_position(Vec3(-5, 0, 0));
    // Chunks are drawn from the largest depth key to the smallest, and the offset is added to the
    // key, so -1000 puts b second.
    b->set_depth_offset(-1000); // drawn after a
    auto animation = scene({a, b});
    animation->is_3d = true;
    animation->cameras["c"] = camera;
    // A plain pointer: the entry in cameras shares ownership and keeps the camera alive.
    animation->current_camera = camera.get();

    Matrix4 instance;
    instance.translate(7, 8, 0);
    Recorder dest;
    Kite::Graphics g(&dest);
    animation->render(&g, instance, 0, three_d_white, -1, -1);
    ASSERT_EQ(dest.calls.size(), 2u);

    // The order matters: points are multiplied from the left, so the instance matrix acts before
    // the camera's view.
    Matrix4 view = instance;
    view *= camera->view();
    for (const DrawCall& call : dest.calls) {
        EXPECT_TRUE(call.three_d);
        expect_matrix(call.view, view, "view = instance x camera view");
        expect_matrix(call.projection, camera->projection(), "projection");
        EXPECT_EQ(call.count, 2);
    }
    expect_matrix(dest.calls[0].world, a->transformation().matrix(), "world of a");
    expect_matrix(dest.calls[0].texture0, ta, "texture matrix of a");
    expect_matrix(dest.calls[0].texture1, tb, "second texture matrix of a");
    expect_matrix(dest.calls[1].world, b->transformation().matrix(), "world of b");
    // Object-space vertices, both coordinate pairs from the mesh.
    const Kite::TriangleVertex& v = dest.calls[0].vertices[2];
    // Index 2 is the corner (4, 4) of the mesh. Had the object's position of 5 been worked into
    // the vertices, x would be 9.
    EXPECT_EQ(v.x, 4.0f);
    EXPECT_EQ(v.y, 4.0f);
    EXPECT_EQ(v.u2, v.u);
    EXPECT_EQ(v.v2, v.v);
    // After the draw the context is back to draw mode 0 and holds no second texture.
    EXPECT_EQ(g.GetDrawMode(), 0);
    EXPECT_EQ(g.GetStage1Texture(), nullptr);
}

// The flat path gives screen positions directly, so its first vertex serves as the reference: the
// corner (3, -4) lands at (2.5, 3.5), with y flipped and half a pixel taken off both. The 3D path
// has to reach the same pixel through its matrices.
TEST(ThreeDPath, WithoutACameraItLandsWhereTheFlatPathDraws)
{
    auto object = quad(texture(16, 16), 3, -4, 1, 1);
    auto flat = scene({object});
    flat->get_render_chunks(0);
    const Kite::TriangleVertex& expected = flat->chunks[0]->vertices[0];

    auto animation = scene({quad(texture(16, 16), 3, -4, 1, 1)});
    animation->is_3d = true;
    Recorder dest(320, 200);
    Kite::Graphics g(&dest);
    animation->render(&g, Matrix4(), 0, three_d_white, -1, -1);
    ASSERT_EQ(dest.calls.size(), 1u);
    const DrawCall& call = dest.calls[0];
    // The vertex through world, view and projection, then from clip space to pixels.
    oxlin::math::Vector4 p(call.vertices[0].x, call.vertices[0].y, call.vertices[0].z, 1);
    p.transform(call.world).transform(call.view).transform(call.projection);
    // Clip x from -1 to 1 spans the 320 pixels of the destination, and y runs the other way over
    // its 200: x / w = -0.984375 gives 2.5.
    const float sx = (p.x / p.w + 1) * 0.5f * 320;
    const float sy = (1 - p.y / p.w) * 0.5f * 200;
    EXPECT_NEAR(sx, expected.x, 1e-3);
    EXPECT_NEAR(sy, expected.y, 1e-3);
    // A depth outside 0 to 1 would be clipped, even with the right screen position.
    EXPECT_GE(p.z / p.w, 0.0f);
    EXPECT_LE(p.z / p.w, 1.0f);
}

// The key is the z of the pivot track, or of the mesh centre when there is no such track, taken
// through the view, plus the depth offset. With a view that adds 1: 7 + 1 = 8, 7 + 1 + 3 = 11, 2 +
// 1 = 3 and 4 + 1 = 5.
TEST(ThreeDPath, DepthKeys)
{
    auto image = texture(16, 16);
    auto centred = quad(image, 0, 0, 1, 1);
    centred->mesh().set_centre(Vec3(0, 0, 7));
    auto offset = quad(image, 0, 0, 1, 1);
    offset->mesh().set_centre(Vec3(0, 0, 7));
    offset->set_depth_offset(3);
    auto pivoted = quad(image, 0, 0, 1, 1);
    pivoted->mesh().set_centre(Vec3(0, 0, 100)); // the pivot wins over the centre
    pivoted->set_depth_pivot("pivot");
    auto unknown_pivot = quad(image, 0, 0, 1, 1);
    unknown_pivot->mesh().set_centre(Vec3(0, 0, 4));
    unknown_pivot->set_depth_pivot("nowhere");
    auto empty = quad(image, 0, 0, 1, 1);
    // Gives a chunk without vertices, whose fixed key of -1000000 sorts it behind the others.
    empty->set_render_type(3);
    auto animation = scene({centred, offset, pivoted, unknown_pivot, empty});
    animation->transformations["pivot"].set_position(Vec3(0, 0, 2));

    Matrix4 view;
    view.translate(0, 0, 1);
    // Building the chunks leaves them in object order; sorting by depth happens in render.
    animation->get_render_chunks_ut(0, view);
    std::vector<float> depths;
    for (const auto& chunk : animation->chunks_ut)
        depths.push_back(chunk->depth);
    EXPECT_EQ(depths, (std::vector<float>{8, 11, 3, 5, -1000000.0f}));

    Recorder dest;
    Kite::Graphics g(&dest);
    animation->is_3d = true;
    animation->render(&g, Matrix4(), 0, three_d_white, -1, -1);
    depths.clear();
    for (const auto& chunk : animation->chunks_ut)
        depths.push_back(chunk->depth);
    // render sorts with the identity view: every key one less.
    EXPECT_EQ(depths, (std::vector<float>{10, 7, 4, 2, -1000000.0f}));
    EXPECT_EQ(dest.calls.size(), 4u); // the chunk without vertices draws nothing
}

} // namespace
} // namespace render_test
