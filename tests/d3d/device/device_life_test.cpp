// Creation, loss and restore, the dynamic vertex-buffer pool, palettes and texture sizes.
#include <gtest/gtest.h>

#include <algorithm>

#include "d3d/core/excd3d.h"
#include "d3d/resources/font.h"
#include "d3d/resources/texture.h"
#include "d3d/resources/vertex_buffer.h"
#include "tests/d3d/core/d3d_log_tail.h"
#include "tests/d3d/device/device_fixture.h"

namespace d3d = oxlin::g::d3d;
namespace t = ox_test::t;

namespace {

using DeviceLife = ox_test::DeviceTest;

// Builds the device by hand, because start() empties the call log after creation, and the calls
// made during creation are what is counted here.
TEST_F(DeviceLife, CreateRetriesOnceSendsTheCacheUncountedAndLogsItsBlock)
{
    t::configure(t::default_config());
    d3d::init();
    d3d::DeviceModeRequest request;
    request.full_screen = 0;
    request.depth_class = 0;
    mode.create(request);

    t::clear_calls();
    // The first CreateDevice fails and the retry goes through, hence two calls and no exception.
    t::fail_call("CreateDevice", 1, D3DERR_NOTAVAILABLE);
    device = std::make_unique<d3d::Device>();
    ox_test::D3dLogTail log;
    device->create(mode);
    EXPECT_EQ(calls("CreateDevice"), 2u);
    EXPECT_EQ(calls("SetRenderState"), 103u);
    // 18 stage states and 13 sampler states for each of 8 stages, 144 and 104 calls, plus one
    // texture per stage.
    EXPECT_EQ(calls("SetTextureStageState"), 18u * 8);
    EXPECT_EQ(calls("SetSamplerState"), 13u * 8);
    EXPECT_EQ(calls("SetTexture"), 8u);
    EXPECT_EQ(calls("SetStreamSource"), 0u);
    const d3d::FrameStats& s = device->stats();
    // Sending the cache is no change made by a frame: 103 + 144 + 104 + 8 = 359 calls went out and
    // the counters still stand at 0.
    EXPECT_EQ(s.render_state_changes + s.texture_stage_state_changes + s.sampler_state_changes + s.texture_changes, 0u);
    // The cache's own defaults, as sent.
    const auto texts = t::call_texts("SetRenderState");
    // Render states are DWORDs, so a float travels as its bit pattern: 64.0f is 0x42800000, which
    // is 1115684864.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SetRenderState(166, 1115684864)"),
              texts.end()); // POINTSIZE_MAX 64.0f
    EXPECT_EQ(device->render_state(D3DRS_ZENABLE), 1u);
    // Direct3D itself starts stage 3 with coordinate index 3 and the border colour with 0. The
    // cache holds other values, so it must be sent for the device to agree with it.
    EXPECT_EQ(device->texture_stage_state(3, D3DTSS_TEXCOORDINDEX), 0u);
    EXPECT_EQ(device->sampler_state(5, D3DSAMP_BORDERCOLOR), 15u);
    EXPECT_EQ(device->texture_stage_state(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(device->texture_stage_state(1, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_DISABLE));

    // The whole text is compared, so a log line added to or moved within create shows up here. The
    // CreateDevice line stands once although the call was made twice: the retry is silent.
    EXPECT_EQ(log.text(), ox_test::d3d_log_lines({
                              "--- begin Device::create() ---",
                              "starting in window",
                              "calling d3d_p->CreateDevice()...",
                              "initializing pointer to adapter capabilities...",
                              "initializing pointer to device capabilities...",
                              "initializing pointer to back buffer capabilities...",
                              "calling Device::update_pel_equs()...",
                              "calling Device::update_render_state_vals()...",
                              "calling Device::update_texture_stage_state_vals()...",
                              "calling Device::update_texture_vals()...",
                              "--- end Device::create_direct3d_texture() ---",
                              "texture size is 256x256",
                              "texture D3DFORMAT is D3DFMT_A4R4G4B4",
                              "texture D3DPOOL is 1",
                              "texture usage is 0",
                              "calling m_device_p->CreateTexture()...",
                              "--- end Device::create_direct3d_texture() ---",
                              "--- end Device::create() ---",
                          }));
    ASSERT_NE(device->font(), nullptr);

    // A second failure is thrown.
    device = std::make_unique<d3d::Device>();
    t::fail_call("CreateDevice", 1, D3DERR_NOTAVAILABLE);
    t::fail_call("CreateDevice", 2, D3DERR_NOTAVAILABLE);
    EXPECT_THROW(device->create(mode), d3d::ExcD3d);
    // No half-made device is left after the throw, and TearDown can destroy the object as usual.
    EXPECT_EQ(device->get_direct3d_device(), nullptr);
}

// Takes a device through a present that finds it lost and a second one that restores it. There is
// a texture and a vertex buffer in the default pool, which Direct3D wants released before Reset,
// and one of each in the managed pool, which survives it.
TEST_F(DeviceLife, LossWaitsUntilTheDeviceCanBeResetThenRestoresInOrder)
{
    start();
    d3d::Texture video(device.get());
    video.create(64, 64, D3DFMT_A8R8G8B8, 1, D3DPOOL_DEFAULT, 0, 1, nullptr);
    d3d::Texture managed(device.get());
    managed.create(64, 64, D3DFMT_A8R8G8B8, 1, D3DPOOL_MANAGED, 0, 1, nullptr);
    d3d::VertexBuffer buffer(device.get());
    buffer.init(256, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT);
    d3d::VertexBuffer kept(device.get());
    kept.init(256, 0, D3DPOOL_MANAGED);
    video.bind(0);
    managed.bind(1);
    buffer.bind_stream(0, 16, 0);
    // A vertex buffer comes into being at its first use, not in init. This one is never bound, so
    // the lock is what creates it.
    kept.lock(0, 0, 0);
    kept.unlock();
    PALETTEENTRY entries[256] = {};
    const unsigned slot = device->pal_add(entries);
    // A rectangle other than the empty one, so that its loss in the restore can be seen.
    device->set_scissor_rect(RECT{0, 0, 5, 5});
    int lost_calls = 0;
    device->set_lost_callback([&] { ++lost_calls; });
    ASSERT_NE(video.video_texture(), nullptr);
    ASSERT_NE(buffer.buffer(), nullptr);

    // Lost and not yet resettable: nothing is touched, and the next present asks again.
    t::script_present({D3DERR_DEVICELOST});
    // Both scripts hold a single answer, used up by the first present. The second present can then
    // go on to Reset.
    t::script_cooperative_level({D3DERR_DEVICELOST});
    t::clear_calls();
    device->present(nullptr, nullptr, nullptr);
    // Two backend calls in total, the present and the question about the cooperative level: no
    // release, no Reset and no state.
    EXPECT_EQ(t::call_texts().size(), 2u);
    EXPECT_TRUE(device->lost());
    EXPECT_NE(video.video_texture(), nullptr);
    EXPECT_EQ(lost_calls, 0);

    ox_test::D3dLogTail log;
    device->present(nullptr, nullptr, nullptr);
    EXPECT_FALSE(device->lost());
    // The callback belongs to the restore: it did not run while the device was merely lost, and it
    // runs once now.
    EXPECT_EQ(lost_calls, 1);
    EXPECT_EQ(log.text(), ox_test::d3d_log_lines({
                              "WARNING: Device lost!",
                              "WARNING: Device cannot reset!",
                              "--- begin Device::restore() ---",
                              "caling Device::free_all_video_mem()...",
                              "caling m_device_p->Reset()...",
                              "caling Device::update_texture_stage_state_vals()...",
                              "caling Device::update_texture_vals()...",
                              "update render states...",
                              "restoring palettes...",
                              "--- end Device::restore() ---",
                          }));
    // Reset went through, then stages, textures, render states and palettes in that order.
    std::vector<std::string> order;
    // Folds a run of calls to the same method into one entry, so that the order can be compared
    // without the counts. Stage and sampler states alternate eight times because they are sent
    // stage by stage.
    for (const t::Call& c : t::calls())
        if (order.empty() || order.back() != c.method)
            order.push_back(c.method);
    const auto reset = std::find(order.begin(), order.end(), "Reset");
    // An ASSERT, because the range built below starts at this iterator. Calls before Reset are
    // left out of the comparison.
    ASSERT_NE(reset, order.end());
    EXPECT_EQ(
        std::vector<std::string>(reset, order.end()),
        (std::vector<std::string>{"Reset",           "SetTextureStageState", "SetSamplerState", "SetTextureStageState",
                                  "SetSamplerState", "SetTextureStageState", "SetSamplerState", "SetTextureStageState",
                                  "SetSamplerState", "SetTextureStageState", "SetSamplerState", "SetTextureStageState",
                                  "SetSamplerState", "SetTextureStageState", "SetSamplerState", "SetTextureStageState",
                                  "SetSamplerState", "SetTexture",           "SetRenderState",  "SetPaletteEntries"}));
    EXPECT_EQ(t::call_texts("SetPaletteEntries").size(), 1u);
    // rfind from position 0 finds nothing but a prefix, so this checks the slot number and leaves
    // the other arguments open.
    EXPECT_EQ(t::call_texts("SetPaletteEntries")[0].rfind("SetPaletteEntries(" + std::to_string(slot) + ",", 0), 0u);
    // The cached bindings are dropped with the reset. If they were kept, a later bind of the same
    // object could look redundant and never reach the device.
    EXPECT_EQ(device->scissor_rect().right, 0);
    EXPECT_EQ(device->stream_source(0), d3d::StreamSource{});
    EXPECT_EQ(device->texture(0), nullptr);

    // Default-pool objects wait for their next use; managed ones kept theirs.
    EXPECT_EQ(video.video_texture(), nullptr);
    EXPECT_EQ(buffer.buffer(), nullptr);
    EXPECT_NE(managed.video_texture(), nullptr);
    EXPECT_NE(kept.buffer(), nullptr);
    // Counts the backend's objects, so the default pool is really empty and not just the wrappers'
    // pointers cleared.
    EXPECT_EQ(t::live(t::Kind::texture, D3DPOOL_DEFAULT), 0);
    EXPECT_EQ(t::live(t::Kind::vertex_buffer, D3DPOOL_DEFAULT), 0);
    video.bind(0);
    buffer.bind_stream(0, 16, 0);
    EXPECT_NE(video.video_texture(), nullptr);
    EXPECT_NE(buffer.buffer(), nullptr);

    // The first scissor after the reset reaches the device even when it equals the old one.
    t::clear_calls();
    device->set_scissor_rect(RECT{0, 0, 5, 5});
    EXPECT_EQ(calls("SetScissorRect"), 1u);
}

TEST_F(DeviceLife, DynamicPoolGrowsReplacesAndRewindsAtPresent)
{
    start();
    ox_test::D3dLogTail log;
    // Stride times count is the space needed, here 40 * 100 = 4000 bytes. Such a small request
    // gets a pool buffer of 400512 bytes, so many requests can share it.
    d3d::VertexBuffer* first = device->get_dynamic_vertex_buffer(0, 40, 100, 0);
    EXPECT_EQ(first->size(), 400512u);
    EXPECT_EQ(first->usage(), static_cast<DWORD>(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
    EXPECT_EQ(first->pool(), D3DPOOL_DEFAULT);
    // The pool entry exists without a Direct3D buffer, which is made at the first lock. Being
    // unlocked, it is handed out again for the next request.
    EXPECT_EQ(first->buffer(), nullptr);
    EXPECT_EQ(device->get_dynamic_vertex_buffer(0, 40, 100, 0), first);

    // A locked buffer is not free, so the request that follows has to add a second one to the
    // pool.
    ASSERT_NE(first->lock(0, 400, D3DLOCK_DISCARD), nullptr);
    d3d::VertexBuffer* second = device->get_dynamic_vertex_buffer(0, 40, 100, 0);
    EXPECT_NE(second, first);
    first->unlock();

    // A free buffer too small for the request is replaced by one of exactly the size.
    device->get_dynamic_vertex_buffer(0, 80, 10000, 0);
    const auto& pool = device->resources().dynamic_vertex_buffers;
    ASSERT_EQ(pool.size(), 2u);
    EXPECT_EQ(pool[0]->size(), 800000u);
    EXPECT_EQ(pool[1].get(), second);
    // One creation block for three pool entries, since first is the only one locked so far. The
    // totals are 400512, twice that, then 800000 + 400512 = 1200512. Usage 0x208 is
    // D3DUSAGE_DYNAMIC, 0x200, with D3DUSAGE_WRITEONLY, 0x8.
    EXPECT_EQ(log.text(), ox_test::d3d_log_lines({
                              "Summary size of dynamic vertex buffers = 400512 in 1 buffers",
                              "--- begin Device::create_vertex_buffer() ---",
                              "calling m_device_p->CreateVertexBuffer()",
                              "size  = 400512",
                              "usage = 0x000000208",
                              "fvf   = 0x000000000",
                              "pool  = 0x000000000",
                              "--- end Device::create_vertex_buffer() ---",
                              "Summary size of dynamic vertex buffers = 801024 in 2 buffers",
                              "Summary size of dynamic vertex buffers = 1200512 in 2 buffers",
                          }));

    second->lock(512, 64, D3DLOCK_NOOVERWRITE);
    second->unlock();
    // The position moves to the end of the locked range: 512 + 64 = 576.
    EXPECT_EQ(second->write_position(), 576u);
    device->present(nullptr, nullptr, nullptr);
    // Present moves the position to the buffer's end, not to 0, so there is no room behind it for
    // appending. The buffer that was never locked ends there as well.
    EXPECT_EQ(second->write_position(), second->size());
    EXPECT_EQ(pool[0]->write_position(), pool[0]->size());
}

TEST_F(DeviceLife, PalettesTakeTheLowestFreeSlotAndTheTableIsBounded)
{
    start();
    PALETTEENTRY entries[256] = {};
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_EQ(device->pal_add(entries), i);
    // Freed in the order 5, 2 but handed out as 2, 5: the lowest free slot wins, not the one freed
    // last. With no gap left, the next palette extends the table to slot 7.
    device->pal_remove(5);
    device->pal_remove(2);
    EXPECT_EQ(device->pal_add(entries), 2u);
    EXPECT_EQ(device->pal_add(entries), 5u);
    EXPECT_EQ(device->pal_add(entries), 7u);
    // Ends because the table has no free slot at this point, so each pal_add makes it one entry
    // longer.
    while (device->resources().palette_in_use.size() < d3d::DeviceResources::max_palettes)
        device->pal_add(entries);

    ox_test::DefaultLogTail log;
    try {
        device->pal_add(entries);
        FAIL() << "no exception";
    } catch (const oxlin::Exception& e) {
        EXPECT_STREQ(e.what(), "d3d::TextureContext::pal_add. No more space for palette.");
    }
    EXPECT_NE(log.text().find("src/d3d/Device(2804) : oxlin::g::d3d::Device::pal_add : "), std::string::npos)
        << log.text();
    // The refused call must not have grown the table.
    EXPECT_EQ(device->resources().palette_in_use.size(), d3d::DeviceResources::max_palettes);
    // A full table is no final state: freeing one slot makes room for exactly that slot. The limit
    // has to be above 16000 for this to work.
    device->pal_remove(16000);
    EXPECT_EQ(device->pal_add(entries), 16000u);
}

TEST_F(DeviceLife, TextureSizesFitTheCaps)
{
    start();
    // A writable reference into the adapter record. The device points at the same record, which
    // the next check makes sure of, so the cases can change its caps without creating it again.
    D3DCAPS9& caps = d3d::find_adapter(0)->find(mode.kind)->caps;
    ASSERT_EQ(device->caps(), &caps);
    struct Case {
        DWORD texture_caps;
        DWORD max_width, max_height, aspect;
        unsigned width, height;
        unsigned fitted_width, fitted_height;
    };
    const DWORD pow2 = D3DPTEXTURECAPS_POW2, square = D3DPTEXTURECAPS_SQUAREONLY;
    // In the first case 300 rises to the power of two 512, and a side of 0 becomes 4. An aspect
    // limit of 8 then cuts the width to 4 * 8 = 32. A side of 1 stays 1, while 4000 is held at the
    // maximum of 2048. Square textures take the larger side, 300, unless a maximum forbids it:
    // with a height limit of 200 they take the smaller, 100.
    for (const Case& c : {
             Case{pow2, 2048, 2048, 0, 300, 0, 512, 4},
             Case{pow2, 2048, 2048, 8, 300, 0, 32, 4},
             Case{pow2, 2048, 2048, 0, 4000, 1, 2048, 1},
             Case{0, 2048, 2048, 0, 300, 0, 300, 4},
             Case{square, 2048, 2048, 0, 300, 100, 300, 300},
             Case{square, 2048, 200, 0, 300, 100, 100, 100},
             Case{square, 2048, 2048, 0, 100, 300, 300, 300},
             // A maximum of 0 says nothing: the side stays unlimited, and no step divides by 0.
             Case{pow2, 0, 0, 8, 300, 0, 32, 4},
             Case{pow2, 0, 0, 0, 5000, 3000, 8192, 4096},
             Case{pow2 | square, 0, 0, 2, 0, 0, 4, 4},
         }) {
        caps.TextureCaps = c.texture_caps;
        caps.MaxTextureWidth = c.max_width;
        caps.MaxTextureHeight = c.max_height;
        caps.MaxTextureAspectRatio = c.aspect;
        // adjust_texture_size changes its arguments in place, so copies go in and the case keeps
        // the original size for the failure message.
        unsigned w = c.width, h = c.height;
        device->adjust_texture_size(w, h);
        EXPECT_EQ(w, c.fitted_width) << c.width << "x" << c.height << " caps " << c.texture_caps;
        EXPECT_EQ(h, c.fitted_height) << c.width << "x" << c.height << " caps " << c.texture_caps;
    }
}

} // namespace
