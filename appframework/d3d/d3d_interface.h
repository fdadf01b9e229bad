#pragma once
// The application's drawing interface on one Direct3D 9 device: the bridge between Kite::Graphics with the image
// classes and the device layer.
//
// The application base makes one in its constructor and sets it up on its main window (InitFromWindow); the
// interface then chooses the adapter and mode, reads the refresh rate and the texture limits from the device,
// makes the screen image that stands for the back buffer, and ends each frame (Redraw: the custom cursor, the
// presentation, the borders around the draw area). Memory images get tiled textures at their first draw
// (texture_data.h); every draw operation first turns the Graphics' drawing state into device states, comparing
// each with the device's cache. When the device loses its video memory every texture is dropped and made again
// at the next draw; so are the textures of images no draw has used for some seconds (a screen's art once the
// screen is gone), which the image's own pixels can always make again.
//
// The units: d3d_interface.cpp (set-up and frame), d3d_textures.cpp (texture data), d3d_draw_state.cpp (drawing
// state), d3d_draw.cpp (fills, lines, blits), d3d_triangles.cpp (textured triangles).
//
// One lock guards the cursor drawer, the set of textured images and the end of each frame; loader threads
// release image textures under it too. Drawing, presentation and set-up run on the main thread; the cursor
// thread only stores the cursor position, as one 64-bit value.
#include <atomic>
#include <cstdint>
#include <memory>
#include <map>
#include <set>

#include "appframework/base/color.h"
#include "appframework/base/rect.h"
#include "appframework/d3d/batch_renderer.h"
#include "appframework/d3d/d3d_screen_image.h"
#include "oxlin/core/critical_section.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32.h"

namespace Kite {

class BaseCursorDrawer;
class Graphics;
class WidgetsFaderHost;
class Image;
class KiteAppBase;
class MemoryImage;
class RTImage;
struct Matrix3x3;
struct TriangleVertex;

// A corner of a filled polygon.
struct Point3D {
    int x = 0;
    int y = 0;
};

class D3DInterface {
public:
    explicit D3DInterface(KiteAppBase* app);
    virtual ~D3DInterface();
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;

    // ---- set-up and frame ----------------------------------------------------------------------------------------
    // False when the renderer cannot run in the window (no Direct3D, no display mode, no caps, no device mode); a
    // failed device creation throws oxlin::g::d3d::ExcD3d.
    bool InitFromWindow(HWND window, bool windowed);
    // The application base's name for InitFromWindow.
    virtual bool InitD3D(HWND window, bool windowed) { return InitFromWindow(window, windowed); }
    bool CreateDevice();
    void UpdateViewport();
    // Closes an open scene level and releases the device; the base calls it before every new set-up.
    void Cleanup();
    void BeginScene();
    void EndScene();
    // The frame end: the custom cursor, then Present. The rectangle is not used.
    virtual bool Redraw(const Rect* rect);
    bool Present();
    D3dScreenImage* GetScreenImage() { return mScreenImage.get(); }
    int GetRefreshRate() const { return mRefreshRate; }
    int GetFrameTime() const { return mFrameTime; }
    int GetPresentationWidth() const { return mClientWidth; }
    int GetPresentationHeight() const { return mClientHeight; }

    // ---- the cursor ----------------------------------------------------------------------------------------------
    // False when the drawer is already installed.
    bool SetCursorDrawer(const std::shared_ptr<BaseCursorDrawer>& drawer);
    // An empty image removes the drawer.
    bool SetCursorImage(const std::shared_ptr<Image>& image);
    virtual void SetCursorPos(int x, int y);
    void GetCursorPos(int* x, int* y) const;

    // ---- images --------------------------------------------------------------------------------------------------
    void AddRenderTargetImage(RTImage* image);
    void RemoveRenderTargetImage(RTImage* image);
    // Drops the image's texture data; any thread.
    void ReleaseImageTextures(MemoryImage* image);
    // The application base's name for ReleaseImageTextures.
    void ReleaseTextureData(MemoryImage* image) { ReleaseImageTextures(image); }
    // The device's lost callback: every texture data and render-target texture goes.
    void ReleaseVideoMemory();
    // The image's texture data, made or refreshed; true when the image has usable textures.
    bool GetTextureData(MemoryImage* image);
    // GetTextureData for an image that is no render target, without the call while its textures are current
    // (nearly every blit's); defined where the blits are.
    inline bool current_texture_data(MemoryImage* image);
    // The pixel (x, y) of the image as its texture holds it; false when the image has no texture there.
    bool ReadTexturePixel(MemoryImage* image, int x, int y, Color* out);

    // ---- drawing state -------------------------------------------------------------------------------------------
    // False: do not draw (minimised, or a stage-1 image without textures).
    bool ApplyGraphicsState(Graphics* g);
    // The first call of every draw; opens the frame's scene and sets the fixed 2D states at the frame's first.
    bool BeginDrawing(Graphics* g);
    void SetupDrawMode(int drawMode, const Color& color, Image* image, Graphics* g);

    // ---- draw operations -----------------------------------------------------------------------------------------
    void FillRect(const Rect& rect, const Color& color, int drawMode, Graphics* g);
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode, Graphics* g);
    void FillPolygon(const Point3D* points, int count, const Rect* clip, const Color& color, int drawMode, int dx,
                     int dy, Graphics* g);
    void Blt(Image* image, float x, float y, const Rect& src, const Color& color, int drawMode, Graphics* g,
             bool linear);
    void BltF(Image* image, float x, float y, const Rect& src, const Rect& clip, const Color& color, int drawMode,
              Graphics* g);
    void BltMirror(Image* image, float x, float y, const Rect& src, const Color& color, int drawMode, Graphics* g,
                   bool linear);
    void StretchBlt(Image* image, const Rect& dest, const Rect& src, const Rect& clip, const Color& color, int drawMode,
                    bool fastStretch, Graphics* g, bool mirror);
    void BltRotated(Image* image, float x, float y, const Rect& src, const Color& color, int drawMode, double angle,
                    float centerX, float centerY, const Rect& clip, Graphics* g);
    void BltMatrix(Image* image, const Rect* clip, const Color& color, int drawMode, const Rect& src,
                   const Matrix3x3& matrix, bool linear, Graphics* g, float x, float y, bool centred);
    // Textured triangles (count triangles of three vertices) in screen space moved by (dx, dy), or in 3D with
    // the Graphics' matrices. The maps are (u offset, v offset, u scale, v scale) of stage 0 and stage 1; null
    // means (0, 0, 1, 1).
    void BltTrianglesTex(const TriangleVertex* triangles, int count, const Color& color, int drawMode, Image* image,
                         Graphics* g, float dx, float dy, bool linear, const float* map0, const float* map1);
    void BltTrianglesTex3D(const TriangleVertex* triangles, int count, const Color& color, int drawMode, Image* image,
                           Graphics* g, float dx, float dy, bool linear, const float* map0, const float* map1);

    oxlin::g::d3d::Device* GetDevice() const { return mDevice.get(); }
    KiteAppBase* GetApp() const { return mApp; }

    HWND mWindow = nullptr;
    int mWidth = 640;
    int mHeight = 480;
    int mClientWidth = 0;
    int mClientHeight = 0;
    int mRefreshRate = 60;
    int mSceneDepth = 0;
    IDirect3D9* mDirect3D = nullptr; // not owned
    D3DVIEWPORT9 mViewport{0, 0, 0, 0, 0.0f, 1.0f};
    Rect mDrawArea;
    bool mFrameBegun = false;
    bool mWindowed = true;
    std::set<MemoryImage*> mTexturedImages;
    std::set<RTImage*> mRenderTargetImages;
    int mFrameTime = 16;
    // x in the low half, y in the high half: a reader never pairs coordinates of two different calls.
    std::atomic<std::uint64_t> mCursorPos{0};
    CriticalSection mCritSect;
    KiteAppBase* mApp;
    std::unique_ptr<oxlin::g::d3d::Device> mDevice;
    std::shared_ptr<BaseCursorDrawer> mCursorDrawer;
    // The image of the installed image drawer, empty for another drawer or none.
    std::shared_ptr<Image> mCursorImage;
    std::unique_ptr<D3dScreenImage> mScreenImage;
    std::unique_ptr<oxlin::g::d3d::BatchRenderer<_D3DTLVERTEX>> mScreenBatch;
    // Installed for the fader effects while the device exists: their pictures become render-target images.
    std::unique_ptr<WidgetsFaderHost> mFaderHost;

private:
    // What a plain blit's drawing state (ApplyGraphicsState, then SetupDrawMode) reads of its Graphics, its draw
    // mode and its image, packed so that two compare as bytes. A frame is a thousand blits in a few states: while
    // the device's states have not moved since a blit in the same state left them, the next one would set none
    // of them, and skips their compares (bltstate_holds).
    struct BltStateKey {
        // Runs of the Graphics' state, byte for byte: the fog density with the clip rectangle, the fog colour,
        // the texture operations with the blend, culling, fog and wrap flags, and the alpha test.
        unsigned char clip[sizeof(float) + sizeof(Rect)];
        unsigned char fog_colour[sizeof(Color)];
        unsigned char operations[4 * sizeof(int) + 6 * sizeof(bool)];
        unsigned char alpha_test[2 * sizeof(int) + sizeof(bool)];
        std::int32_t draw_mode;
        std::int32_t power_of_two;
    };
    // Whether the state the blit asks for is the one the device holds from the last blit kept.
    bool blt_state_holds(const Graphics* g, int drawMode, const Image& image) const;
    // Keeps the blit's state as the one the device now holds, when running the state steps again on it would
    // set nothing (see the .cpp).
    void keep_blt_state(const Graphics* g, int drawMode, const Image& image);
    BltStateKey blt_state_{};
    std::uint64_t blt_state_epoch_ = 0;
    bool blt_state_kept_ = false;

    // Closes one scene level; the last ends the screen batch and the device's scene.
    void close_scene_level();
    void clear_borders();
    void drop_texture_data(MemoryImage* image);
    // Every so many frames, drops the textures of images that no draw has used for a while (see Present).
    void release_idle_textures();

    int frames_presented_ = 0;
    // Images whose textures went for lack of use and that have not been drawn since: a software draw (a picture
    // of an inactive screen) may still restore their pixels, which the next look purges again.
    std::set<MemoryImage*> untextured_;
    // Pictures with 32-bit pixels that no draw has made a texture of: their change count when first seen so, and
    // the frame since (see purge_unshown).
    struct Unshown {
        int change_count = 0;
        int since_frame = 0;
    };
    std::map<MemoryImage*, Unshown> unshown_;
    void purge_unshown();
};

// The process-wide texture limits (texture_data.h) from a device's caps; the linear-filter flag goes off.
void SetTextureLimits(const D3DCAPS9& caps);

// Reports a failed Direct3D result: context + ": " + its DirectX name goes to the registry value
// "Test3D\RuntimeError" of the application and to the log under the name "CheckDXError". False for a result
// that is not a failure.
bool CheckDXError(HRESULT hr, const char* context);

} // namespace Kite
