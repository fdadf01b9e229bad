// The state cache: which setters compare, what is counted, and what the device's own events do to the cache.
#include <gtest/gtest.h>

#include "d3d/core/excd3d.h"
#include "d3d/resources/texture.h"
#include "tests/d3d/device/device_fixture.h"

namespace d3d = oxlin::g::d3d;
using ox_test::t::call_texts;

namespace {

// Buffers go into a list that TearDown empties, because a failed ASSERT leaves the test body at
// once and a Release at its end would be skipped.
class DeviceState : public ox_test::DeviceTest {
protected:
    IDirect3DVertexBuffer9* make_buffer()
    {
        IDirect3DVertexBuffer9* b = device->create_vertex_buffer(4096, 0, 0, D3DPOOL_MANAGED);
        buffers_.push_back(b);
        return b;
    }
    void TearDown() override
    {
        // The buffers go before the base class tears the device down. Direct3D resources belong to
        // their device, so none should outlive it here.
        for (IDirect3DVertexBuffer9* b : buffers_)
            b->Release();
        DeviceTest::TearDown();
    }
    std::vector<IDirect3DVertexBuffer9*> buffers_;
};

TEST_F(DeviceState, StreamSourceAndScissorAreComparedFirstRenderStatesAreNot)
{
    start();
    IDirect3DVertexBuffer9* buffer = make_buffer();
    // Making the buffer may leave calls in the record. Clearing it lets the counts below start
    // from zero.
    ox_test::t::clear_calls();

    // The cache already holds null, 0, 0 for stream 0, so this equal set neither reaches Direct3D
    // nor counts.
    device->set_stream_source(0, nullptr, 0, 0);
    EXPECT_EQ(calls("SetStreamSource"), 0u);
    EXPECT_EQ(device->stats().stream_source_changes, 0u);
    device->set_stream_source(0, buffer, 32, 64);
    device->set_stream_source(0, buffer, 32, 64);
    // Stride comes before offset here and after it in Direct3D.
    EXPECT_EQ(call_texts("SetStreamSource"),
              (std::vector<std::string>{"SetStreamSource(0, " + id(buffer) + ", 64, 32)"}));
    EXPECT_EQ(device->stats().stream_source_changes, 1u);
    EXPECT_EQ(device->stream_source(0), (d3d::StreamSource{buffer, 32, 64}));
    // Only the offset differs, 64 before and 0 now, which shows that the offset takes part in the
    // comparison and not just the buffer.
    device->set_stream_source(0, buffer, 32, 0);
    EXPECT_EQ(device->stats().stream_source_changes, 2u);

    const RECT r{1, 2, 30, 40};
    device->set_scissor_rect(r);
    device->set_scissor_rect(r);
    EXPECT_EQ(calls("SetScissorRect"), 1u);

    // The value written is the one the cache already holds. Both writes still go through and
    // count, so a caller that wants to save calls must compare for itself.
    const DWORD blend = device->render_state(D3DRS_ALPHABLENDENABLE);
    device->set_render_state(D3DRS_ALPHABLENDENABLE, blend);
    device->set_render_state(D3DRS_ALPHABLENDENABLE, blend);
    EXPECT_EQ(calls("SetRenderState"), 2u);
    EXPECT_EQ(device->stats().render_state_changes, 2u);
    device->set_texture_stage_state(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->set_sampler_state(2, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // Nothing was bound to slot 3 in this test, yet setting null there still counts as one change.
    device->set_texture(3, nullptr);
    EXPECT_EQ(device->stats().texture_stage_state_changes, 1u);
    EXPECT_EQ(device->stats().sampler_state_changes, 1u);
    EXPECT_EQ(device->stats().texture_changes, 1u);
    EXPECT_EQ(device->sampler_state(2, D3DSAMP_MAGFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));
}

TEST_F(DeviceState, DrawsCountTrianglesOnlyAndUserPointerDrawsUnbindEveryStream)
{
    start();
    IDirect3DVertexBuffer9* a = make_buffer();
    IDirect3DVertexBuffer9* b = make_buffer();
    const float vertices[64] = {};

    // Set before the scene so that there is a count to lose: begin_scene puts the counters back to
    // zero.
    device->set_render_state(D3DRS_LIGHTING, FALSE);
    device->begin_scene();
    EXPECT_EQ(device->stats().render_state_changes, 0u);
    EXPECT_TRUE(device->in_scene());

    // The last field is what the draw should add to the primitive counter: the count itself for
    // the three triangle kinds, 0 for lines and points.
    struct Case {
        D3DPRIMITIVETYPE type;
        UINT count;
        std::uint32_t primitives;
    };
    std::uint32_t expected = 0, draws = 0;
    for (const Case& c :
         {Case{D3DPT_TRIANGLELIST, 2, 2}, Case{D3DPT_TRIANGLESTRIP, 3, 3}, Case{D3DPT_TRIANGLEFAN, 4, 4},
          Case{D3DPT_LINELIST, 5, 0}, Case{D3DPT_LINESTRIP, 6, 0}, Case{D3DPT_POINTLIST, 7, 0}}) {
        // Bound anew on each pass, since the draw below clears the bindings. Two streams are used
        // so that clearing stream 0 alone would fail the check on stream 1.
        device->set_stream_source(0, a, 16, 0);
        device->set_stream_source(1, b, 16, 0);
        // The array holds 16 vertices of 16 bytes. The largest case, a list of 5 lines, reads 10
        // of them.
        device->draw_primitive_up(c.type, c.count, vertices, 16);
        expected += c.primitives;
        EXPECT_EQ(device->stats().primitives, expected) << c.type;
        // Lines and points raise this counter too. After the loop there are 6 draws but only 2 + 3
        // + 4 = 9 primitives.
        EXPECT_EQ(device->stats().draw_calls, ++draws);
        for (UINT i = 0; i < d3d::Device::stream_count; ++i)
            EXPECT_EQ(device->stream_source(i), d3d::StreamSource{}) << i;
    }
    // A draw from a bound buffer is the contrast: it adds its 3 triangles, giving 12, and leaves
    // the stream as it was.
    device->set_stream_source(0, a, 16, 0);
    device->draw_primitive(D3DPT_TRIANGLELIST, 0, 3);
    EXPECT_EQ(device->stats().primitives, expected + 3);
    EXPECT_EQ(device->stream_source(0), (d3d::StreamSource{a, 16, 0}));
    device->end_scene();
    EXPECT_FALSE(device->in_scene());

    device->begin_scene();
    EXPECT_EQ(device->stats().primitives, 0u);
    EXPECT_EQ(device->stats().draw_calls, 0u);
    EXPECT_EQ(device->stats().stream_source_changes, 0u);
    device->end_scene();
}

TEST_F(DeviceState, RenderTargetWithoutDepthSwitchesDepthOffAndResetsTheViewAndScissor)
{
    start();
    IDirect3DSurface9* target = nullptr;
    // Made on the Direct3D device directly, so the wrapper first meets this surface in
    // set_render_target.
    ASSERT_EQ(d3d()->CreateRenderTarget(64, 32, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    // Fetched before the switch, because it is the way back to the 640 by 480 target at the end of
    // the test.
    auto back = device->get_render_target(0);
    ASSERT_NE(back->surface(), nullptr);
    // Puts this rectangle in the cache, so that the same one set after the switch would be dropped
    // if the cache were not told of the reset.
    device->set_scissor_rect(RECT{0, 0, 10, 10});
    ox_test::t::clear_calls();

    device->set_render_target(target, nullptr);
    // States 7 and 14 are depth testing and depth writing. Both go off because no depth surface
    // was passed, and the comparison fixes their order.
    EXPECT_EQ(call_texts("SetRenderState"),
              (std::vector<std::string>{"SetRenderState(7, 0)", "SetRenderState(14, 0)"}));
    EXPECT_EQ(device->render_state(D3DRS_ZENABLE), 0u);
    EXPECT_EQ(device->render_state(D3DRS_ZWRITEENABLE), 0u);
    // Starts at 1 so that a query that wrote nothing could not pass for a state that is off.
    DWORD value = 1;
    ASSERT_EQ(d3d()->GetRenderState(D3DRS_ZENABLE, &value), D3D_OK);
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(d3d()->GetRenderState(D3DRS_ZWRITEENABLE, &value), D3D_OK);
    EXPECT_EQ(value, 0u);
    // Direct3D sets the viewport to the whole new target by itself; the cached one must follow,
    // here to 64 by 32.
    EXPECT_EQ(device->viewport(), (d3d::CachedViewport{0, 0, 64, 32}));

    // Direct3D reset the scissor to the whole target: the old rectangle must reach the device again.
    device->set_scissor_rect(RECT{0, 0, 10, 10});
    // One call since the record was cleared: the switch sent none itself, and the repeated
    // rectangle was not taken for an equal one.
    EXPECT_EQ(calls("SetScissorRect"), 1u);
    RECT scissor{};
    ASSERT_EQ(d3d()->GetScissorRect(&scissor), D3D_OK);
    EXPECT_EQ(scissor.right, 10);
    EXPECT_EQ(scissor.bottom, 10);

    // Already off: no further state calls.
    ox_test::t::clear_calls();
    // The target switch does this comparison itself, since set_render_state passes equal values
    // on. The viewport follows the target back to its full size.
    device->set_render_target_surfaces(back.get(), nullptr);
    EXPECT_EQ(calls("SetRenderState"), 0u);
    EXPECT_EQ(device->viewport(), (d3d::CachedViewport{0, 0, 640, 480}));
    // No depth buffer: a Surface over null.
    EXPECT_EQ(device->get_depth_stencil_surface()->surface(), nullptr);
    // Gives up the reference from CreateRenderTarget once the surface is no longer the target.
    target->Release();
}

TEST_F(DeviceState, TransformsOutsideTheElevenCachedReachDirect3DOnly)
{
    start();
    oxlin::math::Matrix4 m;
    m.translate(1, 2, 3);
    device->set_transform(D3DTS_VIEW, m);
    device->set_transform(D3DTS_TEXTURE7, m);
    // The second world matrix, used for vertex blending. It has no slot in the cache, so the
    // device is the only place to read it back from.
    device->set_transform(D3DTS_WORLDMATRIX(1), m);
    EXPECT_EQ(call_texts("SetTransform").size(), 3u);
    EXPECT_EQ(*device->transform(D3DTS_VIEW), m);
    EXPECT_EQ(*device->transform(D3DTS_TEXTURE7), m);
    // The plain world matrix is index 0 of the same family. It must still be the default, or index
    // 1 has been stored in the wrong slot.
    EXPECT_EQ(*device->transform(D3DTS_WORLD), oxlin::math::Matrix4());
    EXPECT_EQ(device->transform(D3DTS_WORLDMATRIX(1)), nullptr);
    D3DMATRIX on_device{};
    ASSERT_EQ(d3d()->GetTransform(D3DTS_WORLDMATRIX(1), &on_device), D3D_OK);
    // The translation sits in the fourth row, as Direct3D expects, so the matrix arrives without
    // being transposed.
    EXPECT_EQ(on_device._41, 1.0f);
    EXPECT_EQ(on_device._43, 3.0f);
}

TEST_F(DeviceState, VertexShaderVersionFollowsTheKindAndMixedDevicesSwitchProcessing)
{
    start();
    // Each pass replaces the device with one of the given kind. Kinds 4 and 1 report version 0.0,
    // kinds 2 and 3 report 2.0.
    for (auto [type, version] : {std::pair{4, D3DVS_VERSION(0, 0)}, std::pair{1, D3DVS_VERSION(0, 0)},
                                 std::pair{2, D3DVS_VERSION(2, 0)}, std::pair{3, D3DVS_VERSION(2, 0)}}) {
        make_device(type);
        EXPECT_EQ(device->get_vertex_shader_version(), version) << type;
    }

    make_device(d3d::HAL_MIXED_VP);
    ASSERT_EQ(d3d()->GetSoftwareVertexProcessing(), FALSE);
    // Not the Direct3D default for stage 0, so finding it after the switch proves that the cached
    // value was sent again. It is set before begin_scene to stay out of the counts.
    device->set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->begin_scene();
    // The required version alone decides, even with a null shader: 3.0 turns software processing
    // on, and 1.1 further down turns it off.
    device->set_vertex_shader(nullptr, D3DVS_VERSION(3, 0));
    EXPECT_EQ(d3d()->GetSoftwareVertexProcessing(), TRUE);
    // Every state again through the counting setters, the cached values included.
    const d3d::FrameStats& s = device->stats();
    // Eight stages with 18 states each make 144 changes, and eight samplers with 13 each make 104.
    EXPECT_EQ(s.texture_stage_state_changes, 18u * 8);
    EXPECT_EQ(s.sampler_state_changes, 13u * 8);
    EXPECT_EQ(s.texture_changes, 8u);
    EXPECT_EQ(s.render_state_changes, 103u);
    DWORD op = 0;
    ASSERT_EQ(d3d()->GetTextureStageState(0, D3DTSS_COLOROP, &op), D3D_OK);
    EXPECT_EQ(op, static_cast<DWORD>(D3DTOP_SELECTARG2));
    EXPECT_EQ(device->vertex_shader_required_version(), D3DVS_VERSION(3, 0));

    // The same version again needs no switch, so nothing is sent a second time and the count stays
    // at 103.
    device->set_vertex_shader(nullptr, D3DVS_VERSION(3, 0));
    EXPECT_EQ(s.render_state_changes, 103u);
    device->set_vertex_shader(nullptr, D3DVS_VERSION(1, 1));
    EXPECT_EQ(d3d()->GetSoftwareVertexProcessing(), FALSE);
    // Going back to hardware sends every render state once more: 103 + 103 = 206.
    EXPECT_EQ(s.render_state_changes, 206u);
    device->end_scene();

    // Other kinds never ask.
    make_device(d3d::HAL_HARDWARE_VP);
    device->set_vertex_shader(nullptr, D3DVS_VERSION(3, 0));
    EXPECT_EQ(calls("GetSoftwareVertexProcessing"), 0u);
    EXPECT_EQ(calls("SetSoftwareVertexProcessing"), 0u);
}

} // namespace
