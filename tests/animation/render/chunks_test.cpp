// The flat chunks: projection and the pixel-centre shift, depth order, culling behind a camera, sprite quads,
// morph blending, the second map's coordinates, and one build per time.
#include "animation/scene/texture_cache.h"
#include "tests/animation/render/render_fixtures.h"

namespace render_test {
namespace {

const Kite::Color white(255, 255, 255, 255);

TEST(Chunks, ProjectionShiftsByHalfAPixel)
{
    auto object = quad(texture(16, 16), 2, 3, 4, 5, 0.25f);
    object->mesh().set_indices({0, 1, 2});
    object->transformation().set_position(Vec3(10, 20, 0));
    auto animation = scene({object});
    animation->get_render_chunks(0);
    ASSERT_EQ(animation->chunks.size(), 1u);
    const a3d::Animation::RenderChunk& chunk = *animation->chunks[0];
    ASSERT_EQ(chunk.vertices.size(), 3u);
    // (2, 3) moved by (10, 20), y flipped, less half a pixel.
    expect_vertex(chunk.vertices[0], 11.5f, -23.5f, 0, 1, "first corner");
    expect_vertex(chunk.vertices[2], 15.5f, -28.5f, 1, 0, "third corner");
    EXPECT_FLOAT_EQ(chunk.vertices[0].z, 0.25f);
    EXPECT_FLOAT_EQ(chunk.vertices[0].rhw, 1.0f);
    EXPECT_FLOAT_EQ(chunk.depth, 0.25f);
    EXPECT_FLOAT_EQ(chunk.alpha, 1.0f);
    EXPECT_EQ(chunk.vertices[0].u2, 0.0f); // no second map
}

TEST(Chunks, IndicesAreUnsignedAndCheckedAgainstTheVertices)
{
    auto object = quad(texture(16, 16), 0, 0, 1, 1);
    std::vector<a3d::Vertex> vertices(65536);
    vertices[40000].position = Vec3(7, 0, 0);
    vertices[65535].position = Vec3(9, 0, 0);
    object->mesh().set_vertices(vertices);
    object->mesh().set_indices({40000, 65535, 0, 0, 1, 2});
    auto animation = scene({object});
    animation->get_render_chunks(0);
    ASSERT_EQ(animation->chunks[0]->vertices.size(), 6u);
    EXPECT_FLOAT_EQ(animation->chunks[0]->vertices[0].x, 6.5f);
    EXPECT_FLOAT_EQ(animation->chunks[0]->vertices[1].x, 8.5f);

    vertices.resize(40000); // the first triangle now reaches beyond the vertices and is dropped
    object->mesh().set_vertices(vertices);
    animation->clear_render_chunks();
    animation->get_render_chunks(0);
    EXPECT_EQ(animation->chunks[0]->vertices.size(), 3u);
    EXPECT_EQ(animation->dimensions(0).max_x, -0.5f);
}

TEST(Chunks, DepthOrderAndWhatMakesNoChunk)
{
    auto image = texture(16, 16);
    auto near_a = quad(image, 0, 0, 1, 1, 1);
    auto far_ = quad(image, 0, 0, 1, 1, 5);
    auto near_b = quad(image, 0, 0, 1, 1, 1);
    auto hidden = quad(image, 0, 0, 1, 1, 9);
    hidden->set_visibility(0);
    auto clear = quad(image, 0, 0, 1, 1, 9);
    clear->material().set_alpha(0);
    auto bare = quad(nullptr, 0, 0, 1, 1, 9);
    auto animation = scene({near_a, hidden, far_, clear, near_b, bare});
    animation->get_render_chunks(0);
    std::vector<float> depths;
    for (const auto& chunk : animation->chunks)
        depths.push_back(chunk->depth);
    EXPECT_EQ(depths, (std::vector<float>{5, 1, 1}));
    EXPECT_EQ(animation->chunks[1]->material, &near_a->material()); // equal depths keep their order
}

TEST(Chunks, NothingBehindTheCamera)
{
    // An orthographic camera at y = 10 looking down -y at the origin, 100 x 100 pixels.
    auto camera = boost::make_shared<a3d::Camera>();
    camera->transformation().set_position(Vec3(0, 10, 0));
    camera->set_viewport(a3d::CameraViewport{0, 0, 100, 100});
    camera->set_near_plane(1);
    camera->set_far_plane(100);
    camera->set_orthographic(true);
    auto image = texture(16, 16);
    auto in_front = quad(image, 0, 0, 1, 1);
    auto behind = quad(image, 0, 0, 1, 1);
    behind->transformation().set_position(Vec3(0, 20, 0));
    auto animation = scene({in_front, behind});
    animation->cameras["c"] = camera;
    animation->current_camera = camera.get();
    animation->get_render_chunks(0);
    ASSERT_EQ(animation->chunks.size(), 1u);
    EXPECT_EQ(animation->chunks[0]->material, &in_front->material());
    EXPECT_GT(animation->chunks[0]->depth, 0);
}

class Sizes : public a3d::AnimationLoaderBase {
public:
    std::shared_ptr<Kite::Image> load_image(const std::string& path) override
    {
        return path.find("wide") != std::string::npos ? texture(40, 20) : texture(8, 4);
    }
};

TEST(Chunks, SpriteQuads)
{
    a3d::TextureCache::instance().clear();
    auto sprite = boost::make_shared<a3d::Object>();
    sprite->set_render_type(2);
    sprite->material().set_diffuse_color(a3d::RgbaF{1, 1, 1, 1});
    a3d::Map& map = sprite->material().map();
    a3d::MapFrame whole;
    whole.name = "render_sprite_wide";
    a3d::MapFrame cell;
    cell.name = "render_sprite_wide_cell";
    cell.uv[0] = 0.5f;
    cell.uv[1] = 0;
    cell.uv[2] = 0.75f;
    cell.uv[3] = 0.5f;
    cell.offset[0] = 3;
    cell.offset[1] = 4;
    cell.size[0] = 10;
    cell.size[1] = 6;
    map.set_frame_records({whole, cell});
    Sizes sizes;
    map.load_texture(&sizes, "", 2);
    auto animation = scene({sprite});

    // The sprite lies in the scene's x-z plane, facing a camera that looks along -y: a quarter turn about x.
    animation->get_render_chunks_ut(0, Matrix4());
    ASSERT_EQ(animation->chunks_ut.size(), 1u);
    const a3d::Animation::RenderChunkUT& chunk = *animation->chunks_ut[0];
    EXPECT_NEAR(chunk.world(1, 2), 1.0f, 1e-6);
    EXPECT_NEAR(chunk.world(2, 1), -1.0f, 1e-6);
    EXPECT_NEAR(chunk.world(1, 1), 0.0f, 1e-6);

    // The whole 40 x 20 image centred on the origin, y negated.
    std::vector<Kite::TriangleVertex> v = chunk.vertices;
    ASSERT_EQ(v.size(), 6u);
    expect_vertex(v[0], -20, 10, 0, 0, "whole 0");
    expect_vertex(v[1], 20, 10, 1, 0, "whole 1");
    expect_vertex(v[2], -20, -10, 0, 1, "whole 2");
    expect_vertex(v[3], 20, -10, 1, 1, "whole 3");
    expect_vertex(v[4], -20, -10, 0, 1, "whole 4");
    expect_vertex(v[5], 20, 10, 1, 0, "whole 5");
    EXPECT_EQ(v[3].u2, 1.0f);
    EXPECT_EQ(v[3].v2, 1.0f);
    EXPECT_EQ(v[0].color, 0u);
    EXPECT_EQ(v[0].rhw, 1.0f);

    // A cell: its size centred on its offset, as wide and high as its uv part of the image.
    map.set_frame(1);
    animation->clear_render_chunks();
    animation->get_render_chunks_ut(0, Matrix4());
    v = animation->chunks_ut[0]->vertices;
    ASSERT_EQ(v.size(), 6u);
    expect_vertex(v[0], -2, -1, 0.5f, 0, "cell 0");     // x0 = 3 - 10 / 2, y0 = 4 - 6 / 2
    expect_vertex(v[3], 8, -11, 0.75f, 0.5f, "cell 3"); // + 0.25 x 40, + 0.5 x 20

    // The flat path takes the same quad through the turn.
    animation->get_render_chunks(0);
    ASSERT_EQ(animation->chunks.size(), 1u);
    EXPECT_EQ(animation->chunks[0]->vertices.size(), 6u);
    EXPECT_NEAR(animation->chunks[0]->vertices[0].z, -1.0f, 1e-4); // the cell's y (-1) became its depth
}

TEST(Chunks, SpriteFrameOutsideItsListsGivesAnEmptyChunk)
{
    auto sprite = boost::make_shared<a3d::Object>();
    sprite->set_render_type(2);
    sprite->material().map().set_frame_records({a3d::MapFrame{}});
    sprite->material().map().set_image(texture(4, 4)); // the frame images were never loaded
    auto animation = scene({sprite});
    animation->get_render_chunks(0);
    ASSERT_EQ(animation->chunks.size(), 1u);
    EXPECT_TRUE(animation->chunks[0]->vertices.empty());
    EXPECT_EQ(animation->get_pixel(0, 0, 0, true, 1), 0u);
}

TEST(Chunks, MorphBlending)
{
    auto object = boost::make_shared<a3d::Object>();
    object->set_render_type(1);
    object->material().set_diffuse_color(a3d::RgbaF{1, 1, 1, 1});
    object->material().map().set_image(texture(4, 4));
    auto corner = [](float x, float y, float u, std::uint32_t color) {
        a3d::Vertex v;
        v.position = Vec3(x, y, 0);
        v.u = u;
        v.color = color;
        return v;
    };
    a3d::MeshMorph& morph = object->morph();
    morph.set_frames({{corner(0, 0, 0, 0x80000000u), corner(10, 0, 1, 0xFF0000FFu), corner(0, 10, 0, 7)},
                      {corner(20, 0, 0.5f, 0x00000000u), corner(10, 20, 0, 0xFF0000FFu), corner(0, 10, 0, 7)},
                      {corner(0, 0, 0, 0)}}); // too short for the triangle
    morph.set_indices({0, 1, 2, 0, 1, 5});    // the second triangle reaches beyond every frame
    morph.frame_track().add_key({0, 0.0f});
    morph.frame_track().add_key({1, 1.0f});
    morph.frame_track().add_key({2, 2.0f});
    morph.frame_track().add_key({9, 3.0f}); // names no frame
    auto animation = scene({object});

    struct Case {
        float morph_time;
        std::size_t vertices;
        float x0;
        std::uint32_t color0;
    };
    const Case cases[] = {
        // Halfway: positions blend per component, the colour as one 32-bit number (0x80000000 towards 0 wraps).
        {0.5f, 3, 9.5f, 0xC0000000u},
        {-1.0f, 3, -0.5f, 0x80000000u}, // before every key: the first key's frame
        {1.5f, 0, 0, 0},                // blending into a frame with too few vertices
        {2.5f, 0, 0, 0},                // blending into a frame that does not exist
        {5.0f, 0, 0, 0},                // after the last key, which names no frame
    };
    for (const Case& c : cases) {
        morph.set_morph_time(c.morph_time);
        animation->clear_render_chunks();
        animation->get_render_chunks(0);
        ASSERT_EQ(animation->chunks.size(), 1u);
        const std::vector<Kite::TriangleVertex>& v = animation->chunks[0]->vertices;
        ASSERT_EQ(v.size(), c.vertices) << c.morph_time;
        if (c.vertices == 0)
            continue;
        EXPECT_FLOAT_EQ(v[0].x, c.x0) << c.morph_time;
        EXPECT_EQ(v[0].color, c.color0) << c.morph_time;
        EXPECT_EQ(v[1].color, 0xFF0000FFu) << c.morph_time; // equal colours stay as they are
    }
    morph.set_morph_time(0.5f);
    animation->clear_render_chunks();
    animation->get_render_chunks(0);
    const std::vector<Kite::TriangleVertex>& v = animation->chunks[0]->vertices;
    EXPECT_FLOAT_EQ(v[0].u, 0.25f);
    EXPECT_FLOAT_EQ(v[1].y, -10.5f); // (0 + 20) / 2 up, flipped
}

TEST(Chunks, TextureMatricesOfBothMaps)
{
    auto object = quad(texture(16, 16), 0, 0, 10, 10);
    Matrix4 first;
    first.scale(oxlin::math::Vector4(2, 3, 1, 1));
    first.translate(0.5f, 0, 0);
    Matrix4 second;
    second.translate(0.25f, 0.75f, 0);
    object->material().map().set_texture_matrix(first);
    object->material().second_map().set_texture_matrix(second);
    auto animation = scene({object});

    animation->get_render_chunks(0);
    const Kite::TriangleVertex& v = animation->chunks[0]->vertices[1]; // uv (1, 1)
    EXPECT_FLOAT_EQ(v.u, 2.5f);
    EXPECT_FLOAT_EQ(v.v, 3.0f);
    EXPECT_EQ(v.u2, 0.0f); // the second map names no texture
    EXPECT_EQ(v.v2, 0.0f);

    object->material().second_map().set_texture_name("detail.png");
    animation->clear_render_chunks();
    animation->get_render_chunks(0);
    const Kite::TriangleVertex& w = animation->chunks[0]->vertices[1];
    EXPECT_FLOAT_EQ(w.u2, 1.25f);
    EXPECT_FLOAT_EQ(w.v2, 1.75f);
}

TEST(Chunks, OneProjectionForTwoInstancesAtOneTime)
{
    auto animation = scene({quad(texture(16, 16), 0, -10, 10, 10)});
    Recorder dest;
    Kite::Graphics g(&dest);
    animation->render_at(&g, 0, 0, 0.5f, 1, white, -1);
    const a3d::Animation::RenderChunk* built = animation->chunks[0].get();
    animation->render_at(&g, 100, 50, 0.5f, 2, white, -1);
    EXPECT_EQ(animation->chunks[0].get(), built);
    ASSERT_EQ(dest.calls.size(), 2u);
    EXPECT_FLOAT_EQ(dest.calls[0].vertices[0].x, -0.5f);
    EXPECT_FLOAT_EQ(dest.calls[1].vertices[0].x, 99.0f); // scaled by 2, then moved
    EXPECT_FLOAT_EQ(dest.calls[1].vertices[0].y, 69.0f);
    animation->render_at(&g, 0, 0, 0.75f, 1, white, -1);
    EXPECT_NE(animation->chunks[0].get(), built);
}

} // namespace
} // namespace render_test
