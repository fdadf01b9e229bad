// The interface's set-up, scenes, frame end, cursor, image sets and error report.
#include "appframework/d3d/d3d_interface.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "appframework/app/kite_app_base.h"
#include "appframework/d3d/d3d_screen_image.h"
#include "appframework/d3d/rt_image.h"
#include "appframework/d3d/texture_data.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "appframework/resources/cursor_drawer.h"
#include "appframework/widgets/black_widgets_fader_effect.h"
#include "d3d/core/device_mode.h"
#include "oxlin/core/log.h"
#include "oxlin/core/stopwatch.h"
#include "platform/d3d9/dxerr.h"

namespace Kite {

int gMaxTextureWidth = 0;
int gMaxTextureHeight = 0;
int gMinTextureWidth = 0;
int gMinTextureHeight = 0;
int gMaxTextureAspectRatio = 0;
bool gTexturePowerOfTwo = false;
int gSupportedPixelFormats = 0;
bool gLinearFilter = false;

namespace {

// The largest texture side the renderer uses, whatever the device offers.
constexpr int texture_side_limit = 2048;

} // namespace

void SetTextureLimits(const D3DCAPS9& caps)
{
    gTexturePowerOfTwo = (caps.TextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL)) != 0;
    gMinTextureWidth = gMinTextureHeight = 2;
    gMaxTextureWidth = static_cast<int>(caps.MaxTextureWidth);
    gMaxTextureHeight = static_cast<int>(caps.MaxTextureHeight);
    gMaxTextureAspectRatio = static_cast<int>(caps.MaxTextureAspectRatio);
    gLinearFilter = false;
    // Caps that say nothing of the sizes (either side) get the smallest safe texture everywhere.
    if (caps.MaxTextureWidth == 0 || caps.MaxTextureHeight == 0) {
        gMinTextureWidth = gMinTextureHeight = 64;
        gMaxTextureWidth = gMaxTextureHeight = 64;
        gMaxTextureAspectRatio = 1;
    } else {
        if (caps.MaxTextureWidth > static_cast<DWORD>(texture_side_limit))
            gMaxTextureWidth = texture_side_limit;
        if (caps.MaxTextureHeight > static_cast<DWORD>(texture_side_limit))
            gMaxTextureHeight = texture_side_limit;
        if (caps.MaxTextureAspectRatio == 0 || caps.MaxTextureAspectRatio > 65536)
            gMaxTextureAspectRatio = 65536;
    }
    gSupportedPixelFormats = TextureKind8888 | TextureKind4444 | TextureKind565;
}

D3DInterface::D3DInterface(KiteAppBase* app) : mApp(app)
{
    gMaxTextureWidth = gMaxTextureHeight = 64;
    gMinTextureWidth = gMinTextureHeight = 64;
    gMaxTextureAspectRatio = 1;
    mScreenBatch = std::make_unique<oxlin::g::d3d::BatchRenderer<_D3DTLVERTEX>>();
    mDevice = std::make_unique<oxlin::g::d3d::Device>();
    mDevice->set_lost_callback([this] { ReleaseVideoMemory(); });
    try {
        oxlin::g::d3d::init();
    } catch (const std::exception&) {
        // No Direct3D: set-up fails and the application falls back.
    }
    mDirect3D = oxlin::g::d3d::direct3d();
}

D3DInterface::~D3DInterface()
{
    if (mFaderHost && &GetWidgetsFaderHost() == mFaderHost.get())
        SetWidgetsFaderHost(nullptr);
    if (mSceneDepth > 0)
        close_scene_level();
    mDevice->free();
    oxlin::g::d3d::exit();
    mDirect3D = nullptr;
    if (mScreenBatch->is_open())
        mScreenBatch->end();
    mScreenBatch.reset();
    mScreenImage.reset();
    mCursorDrawer.reset();
    mCursorImage.reset();
}

bool D3DInterface::InitFromWindow(HWND window, bool windowed)
{
    mWindow = window;
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    if (mApp != nullptr) {
        mWidth = mApp->mWidth;
        mHeight = mApp->mHeight;
    }
    mClientWidth = client.right - client.left;
    mClientHeight = client.bottom - client.top;
    mWindowed = windowed;
    return CreateDevice();
}

bool D3DInterface::CreateDevice()
{
    if (mDirect3D == nullptr)
        return false;

    UINT adapter = 0;
    bool perf_hud = false;
    const UINT adapters = mDirect3D->GetAdapterCount();
    for (UINT a = 0; a < adapters; ++a) {
        D3DADAPTER_IDENTIFIER9 id{};
        if (FAILED(mDirect3D->GetAdapterIdentifier(a, 0, &id)))
            continue;
        id.Description[sizeof id.Description - 1] = '\0';
        if (std::strstr(id.Description, "PerfHUD") != nullptr) {
            adapter = a;
            perf_hud = true;
            break;
        }
    }

    oxlin::g::d3d::DeviceModeRequest request;
    request.window = mWindow;
    request.adapter = adapter;
    request.width = mClientWidth;
    request.height = mClientHeight;
    request.pixel_format_class = 3;
    request.refresh_choice = 0;
    request.full_screen = mWindowed ? 0 : 1;
    request.device_type = perf_hud ? 4 : 0;
    request.back_buffer_count = 2;
    request.lockable_back_buffer = 0;
    request.multisampling = 0;
    request.depth_class = 0;
    request.pure_device = 0;
    oxlin::g::d3d::DeviceMode mode;
    try {
        mode.create(request);
    } catch (const oxlin::Exception&) {
        return false;
    }
    mode.multithreaded = 1;
    mode.adapter = adapter;
    if (perf_hud)
        mode.kind = oxlin::g::d3d::REF;
    mDevice->create(mode);

    D3DDISPLAYMODE display{};
    if (CheckDXError(mDirect3D->GetAdapterDisplayMode(0, &display), "") || display.Format == D3DFMT_UNKNOWN)
        return false;
    // Some drivers (and GL offscreen) report no rate at all: count it as the common 60 Hz.
    mRefreshRate = display.RefreshRate != 0 ? static_cast<int>(display.RefreshRate) : 60;
    mFrameTime = 1000 / mRefreshRate;

    D3DCAPS9 caps{};
    if (CheckDXError(mDevice->get_direct3d_device()->GetDeviceCaps(&caps), ""))
        return false;
    SetTextureLimits(caps);

    UpdateViewport();
    mDevice->clear(0, nullptr, D3DCLEAR_TARGET, 0, 0, 1.0f);

    // The old screen's texture belongs to the old device.
    if (mScreenImage)
        mScreenImage->release();
    mScreenImage.reset();
    mScreenImage = std::make_unique<D3dScreenImage>(this);
    mScreenImage->Create(mWidth, mHeight);
    const RECT& r = mScreenImage->GetDestRect();
    mDrawArea = Rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (!mFaderHost)
        mFaderHost = MakeRenderTargetFaderHost(this);
    SetWidgetsFaderHost(mFaderHost.get());
    return true;
}

void D3DInterface::UpdateViewport()
{
    RECT client{0, 0, 0, 0};
    GetClientRect(mWindow, &client);
    POINT top_left{client.left, client.top};
    POINT bottom_right{client.right, client.bottom};
    ClientToScreen(mWindow, &top_left);
    ClientToScreen(mWindow, &bottom_right);
    mViewport.X = 0;
    mViewport.Y = 0;
    mViewport.Width = static_cast<DWORD>(bottom_right.x - top_left.x);
    mViewport.Height = static_cast<DWORD>(bottom_right.y - top_left.y);
    mViewport.MinZ = 0.0f;
    mViewport.MaxZ = 1.0f;
    mDevice->set_viewport(mViewport);
}

void D3DInterface::Cleanup()
{
    if (mSceneDepth > 0)
        close_scene_level();
    mFrameBegun = false;
    mDevice->free();
}

// ---- scenes and the frame end ------------------------------------------------------------------------------------

void D3DInterface::BeginScene()
{
    if (mSceneDepth == 0 && mDevice->get_direct3d_device() != nullptr) {
        mDevice->begin_scene();
        mScreenBatch->begin(mDevice.get(), 2);
    }
    ++mSceneDepth;
}

void D3DInterface::EndScene()
{
    if (mSceneDepth > 0)
        close_scene_level();
}

void D3DInterface::close_scene_level()
{
    --mSceneDepth;
    if (mSceneDepth != 0)
        return;
    if (mScreenBatch->is_open())
        mScreenBatch->end();
    if (mDevice->in_scene())
        mDevice->end_scene();
}

bool D3DInterface::Redraw(const Rect*)
{
    CritSectLock lock(mCritSect);
    if (mCursorDrawer) {
        // Runs for the whole process, started at the first frame with a cursor.
        static oxlin::Stopwatch watch;
        const std::uint64_t ms = watch.elapsed_ms();
        mCursorDrawer->update(static_cast<float>(ms) / 1000.0f);
        watch.restart(0);
        Graphics g(mScreenImage.get());
        int x = 0;
        int y = 0;
        GetCursorPos(&x, &y);
        mCursorDrawer->draw(&g, x, y);
    }
    return Present();
}

bool D3DInterface::Present()
{
    if (mApp != nullptr) {
        if (mApp->mDrawsSinceFrame == 0)
            oxlin::info_log << "Flush without drawing" << std::endl;
        mApp->mDrawsSinceFrame = 0;
    }
    if (mFrameBegun) {
        if (mScreenImage)
            mScreenImage->copy_to_back_buffer();
        if (mSceneDepth > 0)
            close_scene_level();
        mFrameBegun = false;
    }
    if (mDevice->get_direct3d_device() == nullptr)
        return true;
    mDevice->present(nullptr, nullptr, nullptr);
    clear_borders();
    release_idle_textures();
    return true;
}

void D3DInterface::release_idle_textures()
{
    // A texture is the third copy of its picture (beside the image's pixels and the driver's own store), and a
    // screen's art stays in the image caches long after the screen is gone. Counted in frames, so a replay drops
    // the same textures at the same moments as its recording; the next draw makes them again from the pixels.
    constexpr int idle_frames = 600;
    constexpr int look_every = 60;
    if (++frames_presented_ % look_every != 0)
        return;
    CritSectLock lock(mCritSect);
    // A purged picture that a software draw (a fader's or an inactive screen's picture) or a read restored holds
    // its pixels twice over; unchanged since, its compressed copy is still the picture.
    auto purge_restored = [](MemoryImage* image) {
        if (image->HasBits() && image->HasCompressedBits())
            image->PurgeBits();
    };
    for (MemoryImage* image : untextured_)
        purge_restored(image);
    purge_unshown();
    for (auto it = mTexturedImages.begin(); it != mTexturedImages.end();) {
        MemoryImage* image = *it;
        purge_restored(image);
        if (image->mTextureData != nullptr && frames_presented_ - image->mTextureData->mLastUsedFrame > idle_frames) {
            drop_texture_data(image);
            // Undrawn this long, no screen shows it: its 32-bit pixels go to their compressed copy too (given back
            // unchanged by the next draw or read). A render target's or a volatile image's pixels are not its own.
            if (image->GetRenderTarget() == nullptr && !image->mIsVolatile)
                image->PurgeBits();
            untextured_.insert(image);
            it = mTexturedImages.erase(it);
        } else {
            ++it;
        }
    }
}

void D3DInterface::purge_unshown()
{
    // A picture a cache loaded and no draw has used (a screen's art kept for later, a second copy of a picture
    // under another name, a loading screen's art after it) holds its 32-bit pixels from its loading on, since only
    // the first texture purges them. Left unchanged and untextured for two seconds of frames, it goes to its
    // compressed copy as an idle texture's picture does (given back unchanged by the next draw or read): a picture
    // loaded for the next screen is drawn well within that, and one kept for later no longer waits ten seconds. Each look keeps only the images
    // it met, so an image gone drops out at the next look; one made at its address meanwhile may go to its
    // compressed copy early, which loses nothing.
    constexpr int unshown_frames = 120;
    std::map<MemoryImage*, Unshown> waiting;
    if (mApp != nullptr) {
        for (MemoryImage* image : mApp->mMemoryImageSet) {
            if (image->mTextureData != nullptr || !image->HasBits() || image->HasCompressedBits() ||
                image->GetRenderTarget() != nullptr || image->mIsVolatile)
                continue;
            Unshown seen{image->GetChangeCount(), frames_presented_};
            const auto before = unshown_.find(image);
            if (before != unshown_.end() && before->second.change_count == seen.change_count)
                seen.since_frame = before->second.since_frame;
            if (frames_presented_ - seen.since_frame >= unshown_frames) {
                image->PurgeBits();
                // A picture that does not compress keeps its pixels: not tried again until it changes.
                if (!image->HasBits())
                    continue;
                seen.since_frame = std::numeric_limits<int>::max();
            }
            waiting.emplace(image, seen);
        }
    }
    unshown_.swap(waiting);
}

void D3DInterface::clear_borders()
{
    if (mDevice->get_direct3d_device() == nullptr)
        return;
    const int x = mDrawArea.x;
    const int y = mDrawArea.y;
    const int w = mDrawArea.width;
    const int h = mDrawArea.height;
    std::vector<D3DRECT> rects;
    if (x > 0)
        rects.push_back(D3DRECT{0, 0, x, mClientHeight});
    if (x + w < mClientWidth)
        rects.push_back(D3DRECT{x + w, 0, mClientWidth, mClientHeight});
    if (y > 0)
        rects.push_back(D3DRECT{0, 0, mClientWidth, y});
    if (y + h < mClientHeight)
        rects.push_back(D3DRECT{0, y + h, mClientWidth, mClientHeight});
    mDevice->clear(static_cast<DWORD>(rects.size()), rects.empty() ? nullptr : rects.data(), D3DCLEAR_TARGET, 0, 0,
                   1.0f);
}

// ---- the cursor --------------------------------------------------------------------------------------------------

bool D3DInterface::SetCursorDrawer(const std::shared_ptr<BaseCursorDrawer>& drawer)
{
    CritSectLock lock(mCritSect);
    if (drawer == mCursorDrawer)
        return false;
    mCursorDrawer = drawer;
    mCursorImage.reset();
    return true;
}

bool D3DInterface::SetCursorImage(const std::shared_ptr<Image>& image)
{
    if (!image)
        return SetCursorDrawer(nullptr);
    CritSectLock lock(mCritSect);
    const bool changed = SetCursorDrawer(std::make_shared<CursorImageDrawer>(image));
    mCursorImage = image;
    return changed;
}

void D3DInterface::SetCursorPos(int x, int y)
{
    mCursorPos.store(static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) |
                     static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 32);
}

void D3DInterface::GetCursorPos(int* x, int* y) const
{
    const std::uint64_t both = mCursorPos.load();
    *x = static_cast<int>(static_cast<std::uint32_t>(both));
    *y = static_cast<int>(static_cast<std::uint32_t>(both >> 32));
}

// ---- the image sets ----------------------------------------------------------------------------------------------

void D3DInterface::AddRenderTargetImage(RTImage* image)
{
    CritSectLock lock(mCritSect);
    mRenderTargetImages.insert(image);
}

void D3DInterface::RemoveRenderTargetImage(RTImage* image)
{
    CritSectLock lock(mCritSect);
    mRenderTargetImages.erase(image);
}

void D3DInterface::drop_texture_data(MemoryImage* image)
{
    TextureData* data = image->mTextureData;
    if (data == nullptr)
        return;
    image->mTextureData = nullptr;
    image->TextureDataChanged();
    data->ReleaseTextures();
    delete data;
}

void D3DInterface::ReleaseImageTextures(MemoryImage* image)
{
    if (image == nullptr)
        return;
    // Loader threads release images too: the test, the deletion and the set change under one lock, so that the
    // device-loss walk never meets half-deleted texture data.
    CritSectLock lock(mCritSect);
    untextured_.erase(image);
    if (image->mTextureData == nullptr)
        return;
    drop_texture_data(image);
    mTexturedImages.erase(image);
}

void D3DInterface::ReleaseVideoMemory()
{
    CritSectLock lock(mCritSect);
    for (MemoryImage* image : mTexturedImages)
        drop_texture_data(image);
    mTexturedImages.clear();
    // A copy: an image's cleanup may call back into the set.
    const std::set<RTImage*> targets = mRenderTargetImages;
    mRenderTargetImages.clear();
    for (RTImage* image : targets) {
        drop_texture_data(image);
        image->cleanup();
    }
    if (mScreenImage)
        mScreenImage->release();
}

// ---- errors ------------------------------------------------------------------------------------------------------

bool CheckDXError(HRESULT hr, const char* context)
{
    if (hr >= 0)
        return false;
    const std::string text = std::string(context != nullptr ? context : "") + ": " + DXGetErrorString(hr);
    if (KiteAppBase* app = GetKiteApp())
        app->WriteRegistryString("Test3D\\RuntimeError", text);
    oxlin::error_log.begin_as("CheckDXError") << text << std::endl;
    return true;
}

} // namespace Kite
