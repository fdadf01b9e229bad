// The flat path's batches: which chunks share a draw call, which are skipped, the colour and state they are drawn
// with, and the drawing state put back afterwards.
#include "tests/animation/render/render_fixtures.h"

namespace render_test {
namespace {

// White is the neutral tint: each channel is multiplied by 255 / 255, so the material's own colour
// comes through.
const Kite::Color flat_white(255, 255, 255, 255);

// Renders once at time 0 into a recorder and returns the recorded calls by value, since the
// recorder ends with this function. The defaults of -1 leave each material its own draw mode and
// let chunks of every mode through.
std::vector<DrawCall> draw(a3d::Animation& animation, const Matrix4& instance = Matrix4(),
                           Kite::Color color = flat_white, int draw_mode = -1, int filter = -1)
{
    Recorder dest;
    Kite::Graphics g(&dest);
    animation.render(&g, instance, 0, color, draw_mode, filter);
    return dest.calls;
}

TEST(FlatPath, ChunksShareACallOnlyOnAPowerOfTwoTexture)
{
    struct Case {
        int width, height;
        std::size_t calls;
    };
    // Both sides must be powers of two. 64 x 32 passes although it is not square, while 100 as
    // either width or height keeps the two quads apart.
    for (const Case c : {Case{64, 32, 1}, Case{100, 64, 2}, Case{64, 100, 2}}) {
        auto image = texture(c.width, c.height);
        auto animation = scene({quad(image, 0, -10, 10, 10), quad(image, 20, -10, 10, 10)});
        const std::vector<DrawCall> calls = draw(*animation);
        ASSERT_EQ(calls.size(), c.calls) << c.width << " x " << c.height;
        // A quad is two triangles, so a merged call counts 4 and separate ones 2 each.
        EXPECT_EQ(calls[0].count, c.calls == 1 ? 4 : 2);
        EXPECT_EQ(calls[0].texture, image.get());
    }
    // A different texture, colour or mode starts a new batch as well.
    auto a = texture(16, 16);
    auto tinted = quad(a, 20, -10, 10, 10);
    tinted->material().set_diffuse_color(a3d::RgbaF{1, 0, 0, 1});
    auto additive = quad(a, 40, -10, 10, 10);
    additive->material().set_draw_mode(1);
    // All the images are 16 x 16, so the size rule cannot be what splits these four quads into
    // four calls.
    auto animation = scene({quad(a, 0, -10, 10, 10), tinted, additive, quad(texture(16, 16), 60, -10, 10, 10)});
    EXPECT_EQ(draw(*animation).size(), 4u);
}

TEST(FlatPath, BatchAndChunkLimits)
{
    auto image = texture(16, 16);
    struct Case {
        int first, second;
        std::vector<int> counts; // triangles per call
    };
    // A chunk joins the open batch if that batch holds at most 1000 triangles and the sum stays
    // within 5000: 999 + 4001 = 5000 passes both tests, 1000 + 4001 = 5001 fails the second.
    const Case cases[] = {
        {1000, 1, {1001}},          // a batch of 1000 takes one more chunk
        {1001, 1, {1001, 1}},       // one of 1001 does not
        {1000, 4001, {1000, 4001}}, // nor one that would pass 5000
        {999, 4001, {5000}},
        {5000, 1, {5000, 1}}, // 5000 is drawn
        {5001, 1, {1}},       // 5001 is skipped
    };
    for (const Case& c : cases) {
        auto animation = scene({triangles(image, c.first), triangles(image, c.second)});
        // The counts are compared call by call, not as a total: 1000 and 1 in two calls add up to
        // the same 1001 as one merged call.
        std::vector<int> counts;
        for (const DrawCall& call : draw(*animation))
            counts.push_back(call.count);
        EXPECT_EQ(counts, c.counts) << c.first << " + " << c.second;
    }
}

TEST(FlatPath, DrawModeAndFilter)
{
    auto image = texture(16, 16);
    auto normal = quad(image, 0, -10, 10, 10);
    auto additive = quad(image, 20, -10, 10, 10);
    additive->material().set_draw_mode(1);
    auto animation = scene({normal, additive});

    // The filter goes by the material's own mode here, so the normal quad is left out and the
    // additive one remains.
    std::vector<DrawCall> calls = draw(*animation, Matrix4(), flat_white, -1, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].draw_mode, 1);
    EXPECT_NEAR(calls[0].vertices[0].x, 19.5f, 1e-4); // the second quad

    // A draw mode other than -1 replaces that of both materials. The quads already agree in
    // texture and colour, so nothing keeps them apart any longer.
    calls = draw(*animation, Matrix4(), flat_white, 1, -1);
    ASSERT_EQ(calls.size(), 1u); // both in mode 1 now share a batch
    EXPECT_EQ(calls[0].draw_mode, 1);
    EXPECT_EQ(calls[0].count, 4);
}

TEST(FlatPath, BatchColour)
{
    auto image = texture(16, 16);
    struct Case {
        Kite::Color color;
        float alpha;
        a3d::RgbaF diffuse;
        bool drawn;
        Kite::Color expected;
    };
    // The material's alpha scales the tint's: 128 * 0.5 = 64. With 255 * 0.001 = 0.255 the alpha
    // truncates to 0 and the batch is not drawn at all, so the expected colour of that case is
    // never compared.
    const Case cases[] = {
        {Kite::Color(255, 255, 255, 128), 0.5f, {1, 1, 1, 1}, true, Kite::Color(255, 255, 255, 64)},
        {Kite::Color(255, 255, 255, 255), 0.001f, {1, 1, 1, 1}, false, {}},
        // (200, 100, 51) x (128, 255, 10) / 255, each truncated.
        {Kite::Color(128, 255, 10, 255),
         1.0f,
         {200 / 255.0f, 100 / 255.0f, 51 / 255.0f, 1},
         true,
         Kite::Color(100, 100, 2, 255)},
    };
    for (const Case& c : cases) {
        auto object = quad(image, 0, -10, 10, 10);
        object->material().set_alpha(c.alpha);
        object->material().set_diffuse_color(c.diffuse);
        auto animation = scene({object});
        const std::vector<DrawCall> calls = draw(*animation, Matrix4(), c.color);
        ASSERT_EQ(calls.size(), c.drawn ? 1u : 0u) << c.alpha;
        if (c.drawn) {
            EXPECT_EQ(calls[0].color, c.expected);
        }
    }
}

TEST(FlatPath, OffScreenBatchesAreDropped)
{
    // The quad spans x -0.5 to 9.5 before it is placed.
    struct Case {
        float dx, dy;
        bool drawn;
    };
    // The test includes the edge itself: 9.5 - 9.5 = 0 still counts as visible, 9.5 - 9.6 = -0.1
    // does not. On the far side, -0.5 + 800.5 = 800 is kept and -0.5 + 801 = 800.5 is dropped. The
    // quad covers the same range in y, because its y from -10 to 0 is flipped and shifted by half
    // a pixel.
    const Case cases[] = {
        {-9.5f, 0, true}, // its right edge at x = 0
        {-9.6f, 0, false}, {0, -9.5f, true},
        {0, -9.6f, false}, {800.5f, 0, true}, // its left edge at the destination's width
        {801, 0, false},   {0, 601, false},
    };
    auto image = texture(16, 16);
    for (const Case& c : cases) {
        auto animation = scene({quad(image, 0, -10, 10, 10)});
        Matrix4 m;
        m.translate(c.dx, c.dy, 0);
        EXPECT_EQ(draw(*animation, m).size(), c.drawn ? 1u : 0u) << c.dx << ", " << c.dy;
    }
    // The context's translation counts too.
    auto animation = scene({quad(image, 0, -10, 10, 10)});
    Recorder dest;
    Kite::Graphics g(&dest);
    // Moves the right edge from 9.5 to -0.5. The instance matrix is the identity, so a test that
    // ignored the context's translation would still draw the quad.
    g.Translate(-10.0f, 0.0f);
    animation->render(&g, Matrix4(), 0, flat_white, -1, -1);
    EXPECT_TRUE(dest.calls.empty());
}

TEST(FlatPath, StateDuringTheCallAndAfterIt)
{
    auto image = texture(16, 16);
    auto second = texture(8, 8);
    auto object = quad(image, 0, -10, 10, 10);
    a3d::Material& material = object->material();
    // The settings of the material and the fog are chosen to differ from those given to the
    // context below, so that both applying them and putting the old ones back can be seen.
    material.set_two_sided(true);
    material.set_diffuse_color(a3d::RgbaF{0, 1, 0, 1});
    material.map().set_wrap(false, true);
    material.second_map().set_wrap(true, false);
    material.second_map().set_image(second);
    auto animation = scene({object});
    animation->fog.set_enabled(true);
    animation->fog.set_density(0.25f);
    animation->fog.set_color(a3d::RgbaF{1, 0, 0, 1});

    Recorder dest;
    // The context is built here instead of through draw(), because its state has to be read again
    // after the render.
    Kite::Graphics g(&dest);
    // Neither the material's mode, 0, nor the neutral override, -1, so a mode that was not put
    // back would show.
    g.SetDrawMode(2);
    g.SetColorizeImages(false);
    g.SetNoCulling(false);
    g.SetWrapU(true);
    g.SetWrapV(false);
    g.SetWrapU1(false);
    g.SetWrapV1(true);
    g.SetFogEnabled(false);
    g.SetFogDensity(0.5f);
    g.SetFogColor(Kite::Color(1, 2, 3, 4));
    g.SetColor(Kite::Color(9, 9, 9, 9));
    animation->render(&g, Matrix4(), 0, flat_white, -1, -1);

    ASSERT_EQ(dest.calls.size(), 1u);
    const DrawCall& call = dest.calls[0];
    EXPECT_EQ(call.draw_mode, 0);
    EXPECT_TRUE(call.colorize);
    EXPECT_TRUE(call.no_culling);
    // In the order U, V of the first map, then U, V of the second; each flag is the opposite of
    // what the context was given.
    EXPECT_EQ(std::vector<bool>(call.wrap, call.wrap + 4), (std::vector<bool>{false, true, true, false}));
    // The second map's image is bound for the call itself and is gone from the context afterwards,
    // as the check of the stage 1 texture below shows.
    EXPECT_EQ(call.second, second.get());
    EXPECT_TRUE(call.fog_enabled);
    EXPECT_FLOAT_EQ(call.fog_density, 0.25f);
    EXPECT_EQ(call.fog_color, Kite::Color(255, 0, 0, 255));

    // From here on the context must show the caller's values again, not those recorded in the
    // call.
    EXPECT_EQ(g.GetDrawMode(), 2);
    EXPECT_FALSE(g.GetColorizeImages());
    EXPECT_FALSE(g.GetNoCulling());
    EXPECT_TRUE(g.GetWrapU());
    EXPECT_FALSE(g.GetWrapV());
    EXPECT_FALSE(g.GetWrapU1());
    EXPECT_TRUE(g.GetWrapV1());
    EXPECT_FALSE(g.GetFogEnabled());
    EXPECT_FLOAT_EQ(g.GetFogDensity(), 0.5f);
    EXPECT_EQ(g.GetFogColor(), Kite::Color(1, 2, 3, 4));
    EXPECT_EQ(g.GetStage1Texture(), nullptr);
    // The colour is the exception to the restoring: green diffuse times white, not the (9, 9, 9,
    // 9) set before. A caller that draws with the same context afterwards has to set its own
    // colour again.
    EXPECT_EQ(g.GetColor(), Kite::Color(0, 255, 0, 255)); // left at the last batch's
}

} // namespace
} // namespace render_test
