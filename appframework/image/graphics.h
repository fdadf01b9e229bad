#pragma once
// The drawing context: a destination image and the whole drawing state (translation, scale, clip, colour, font,
// draw mode, blending, texture, fog and alpha-test options of the renderer, and the five matrices of the 3D path),
// with a stack on which the state is saved around nested drawing.
#include <list>
#include <memory>
#include <string>

#include "appframework/base/color.h"
#include "appframework/fonts/font.h"
#include "appframework/image/image.h"
#include "appframework/base/rect.h"
#include "oxlin/utils/math.h"
#include "oxlin/utils/matrix.h"

namespace Kite {

struct TriangleVertex;

// The 3D path's drawing area: left, top, right, bottom.
struct GraphicsViewport {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

// Renderer option values the state starts with (Direct3D 9 numbering).
enum : int {
    TextureOpModulate = 4, // D3DTOP_MODULATE
    BlendSrcAlpha = 5,     // D3DBLEND_SRCALPHA
    BlendInvSrcAlpha = 6,  // D3DBLEND_INVSRCALPHA
    CompareAlways = 8,     // D3DCMP_ALWAYS
};

// The copyable state. Copies share the font and copy everything else, destination and matrices included.
class GraphicsState {
public:
    GraphicsState() = default;
    GraphicsState(const GraphicsState&) = default;
    GraphicsState& operator=(const GraphicsState&) = default;

    Image* mDestImage = nullptr;
    Image* mSecondTexture = nullptr;
    float mTransX = 0;
    float mTransY = 0;
    float mScaleX = 1;
    float mScaleY = 1;
    float mScaleOrigX = 0;
    float mScaleOrigY = 0;
    float mFogDensity = 0;
    Rect mClipRect;
    FRect mFloatClipRect; // the renderer's clip in floats
    Color mColor{0, 0, 0, 255};
    Color mFogColor{0, 0, 0, 255};
    std::shared_ptr<Font> mFont;
    int mDrawMode = 0;
    bool mColorizeImages = false;
    bool mFastStretch = false;
    bool mWriteColoredString = true; // honour colour codes in text
    bool mLinearBlend = true;
    bool mIsScreenImage = false;
    int mTexColorOp = TextureOpModulate;
    int mTexAlphaOp = TextureOpModulate;
    int mSrcBlend = BlendSrcAlpha;
    int mDestBlend = BlendInvSrcAlpha;
    bool mNoCulling = true;
    bool mFogEnabled = false;
    bool mWrapU = false;
    bool mWrapV = false;
    bool mWrapU1 = false;
    bool mWrapV1 = false;
    // Read only while the alpha test is on; given defined values so that a copied-in state never carries garbage.
    int mAlphaRef = 0;
    int mAlphaFunc = CompareAlways;
    bool mAlphaTest = false;
    GraphicsViewport mViewport;
    oxlin::math::Matrix4 mViewMatrix;
    oxlin::math::Matrix4 mProjectionMatrix;
    oxlin::math::Matrix4 mWorldMatrix;
    oxlin::math::Matrix4 mTextureMatrix0;
    oxlin::math::Matrix4 mTextureMatrix1;
};

class Graphics : public GraphicsState {
public:
    // Draws into the image, or into a static 0 by 0 image when there is none; drawing begins at once.
    explicit Graphics(Image* dest = nullptr);
    // Copies the state only: the stack starts empty and drawing is not begun.
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    // A copy of this context made by the copy constructor; the caller owns it.
    Graphics* Create();

    // Both are idempotent; each tells the destination which context draws into it.
    void BeginDraw();
    void EndDraw();
    bool IsDrawing() const { return mDrawingBegun; }

    void PushState();
    // Nothing when the stack is empty.
    void PopState();
    std::size_t GetStateDepth() const { return mStateStack.size(); }

    void Translate(int dx, int dy);
    void Translate(float dx, float dy);
    float GetTransX() const { return mTransX; }
    float GetTransY() const { return mTransY; }
    // Intersects the clip with the rectangle moved by the translation (truncated toward zero).
    void ClipRect(int x, int y, int w, int h);
    // The clip becomes the whole destination.
    void ClearClipRect();
    const Rect& GetClipRect() const { return mClipRect; }
    void SetFloatClipRect(float x, float y, float w, float h);
    const FRect& GetFloatClipRect() const { return mFloatClipRect; }

    Image* GetDestImage() const { return mDestImage; }

    void SetFont(const std::shared_ptr<Font>& font) { mFont = font; }
    const std::shared_ptr<Font>& GetFont() const { return mFont; }
    void SetColor(const Color& color) { mColor = color; }
    const Color& GetColor() const { return mColor; }
    void SetDrawMode(int mode) { mDrawMode = mode; }
    int GetDrawMode() const { return mDrawMode; }
    void SetColorizeImages(bool on) { mColorizeImages = on; }
    bool GetColorizeImages() const { return mColorizeImages; }
    void SetFastStretch(bool on) { mFastStretch = on; }
    bool GetFastStretch() const { return mFastStretch; }
    void SetLinearBlend(bool on) { mLinearBlend = on; }
    bool GetLinearBlend() const { return mLinearBlend; }
    void SetSecondTexture(Image* image) { mSecondTexture = image; }
    Image* GetStage1Texture() const { return mSecondTexture; }
    void SetNoCulling(bool on) { mNoCulling = on; }
    bool GetNoCulling() const { return mNoCulling; }
    void SetWrapU(bool on) { mWrapU = on; }
    bool GetWrapU() const { return mWrapU; }
    void SetWrapV(bool on) { mWrapV = on; }
    bool GetWrapV() const { return mWrapV; }
    void SetWrapU1(bool on) { mWrapU1 = on; }
    bool GetWrapU1() const { return mWrapU1; }
    void SetWrapV1(bool on) { mWrapV1 = on; }
    bool GetWrapV1() const { return mWrapV1; }
    void SetFogColor(const Color& color) { mFogColor = color; }
    const Color& GetFogColor() const { return mFogColor; }
    void SetFogDensity(float density) { mFogDensity = density; }
    float GetFogDensity() const { return mFogDensity; }
    void SetFogEnabled(bool on) { mFogEnabled = on; }
    bool GetFogEnabled() const { return mFogEnabled; }
    bool GetWriteColoredString() const { return mWriteColoredString; }
    void SetWriteColoredString(bool on) { mWriteColoredString = on; }
    bool IsScreenImage() const { return mIsScreenImage; }

    int GetTextureColorOp() const { return mTexColorOp; }
    int GetTextureAlphaOp() const { return mTexAlphaOp; }
    int GetSrcBlend() const { return mSrcBlend; }
    int GetDestBlend() const { return mDestBlend; }
    int GetAlphaRef() const { return mAlphaRef; }
    int GetAlphaFunc() const { return mAlphaFunc; }
    bool GetAlphaTestEnabled() const { return mAlphaTest; }

    void SetViewport(float left, float top, float right, float bottom) { mViewport = {left, top, right, bottom}; }
    const GraphicsViewport& GetViewport() const { return mViewport; }

    void SetViewMatrix(const oxlin::math::Matrix4& m) { mViewMatrix = m; }
    void SetProjectionMatrix(const oxlin::math::Matrix4& m) { mProjectionMatrix = m; }
    void SetWorldMatrix(const oxlin::math::Matrix4& m) { mWorldMatrix = m; }
    void SetTextureMatrix0(const oxlin::math::Matrix4& m) { mTextureMatrix0 = m; }
    void SetTextureMatrix1(const oxlin::math::Matrix4& m) { mTextureMatrix1 = m; }
    const oxlin::math::Matrix4* GetViewMatrix() const { return &mViewMatrix; }
    const oxlin::math::Matrix4* GetProjectionMatrix() const { return &mProjectionMatrix; }
    const oxlin::math::Matrix4* GetWorldMatrix() const { return &mWorldMatrix; }
    const oxlin::math::Matrix4* GetTextureMatrix0() const { return &mTextureMatrix0; }
    const oxlin::math::Matrix4* GetTextureMatrix1() const { return &mTextureMatrix1; }

    // ---- drawing -------------------------------------------------------------------------------------------------
    // Positions are in this context's own coordinates: the translation is added, the clip applied, and views are
    // drawn through the image that holds their pixels. Image calls use the colour only when colorize-images is on.
    void FillRect(int x, int y, int w, int h);
    void FillRect(const Rect& r) { FillRect(r.x, r.y, r.width, r.height); }
    // The outline of a (w + 1) x (h + 1) box.
    void DrawRect(int x, int y, int w, int h);
    void DrawRect(const Rect& r) { DrawRect(r.x, r.y, r.width, r.height); }
    void DrawLine(int x1, int y1, int x2, int y2);
    // Clips a segment to the clip rectangle (right and bottom edges exclusive); the upper end point comes back
    // first. False when nothing of it is inside.
    bool ClipLine(double& x1, double& y1, double& x2, double& y2) const;
    // y is the baseline; nothing without a font.
    void DrawString(const std::wstring& text, int x, int y);

    void DrawImage(Image* image, int x, int y);
    void DrawImage(Image* image, int x, int y, const Rect& src);
    void DrawImage(const std::shared_ptr<Image>& image, int x, int y) { DrawImage(image.get(), x, y); }
    void DrawImage(const std::shared_ptr<Image>& image, int x, int y, const Rect& src)
    {
        DrawImage(image.get(), x, y, src);
    }
    // Stretching forms; they ignore the scale.
    void DrawImage(Image* image, int x, int y, int w, int h);
    void DrawImage(Image* image, const Rect& dest, const Rect& src);
    void DrawImageF(Image* image, float x, float y);
    void DrawImageF(Image* image, float x, float y, const Rect& src);
    void DrawImageMirror(Image* image, int x, int y, const Rect& src, bool mirror);
    void DrawImageMirror(Image* image, const Rect& dest, const Rect& src, bool mirror);
    // The centre is relative to the source rectangle's corner; a null source means the whole image.
    void DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY,
                           const Rect* src = nullptr);
    void DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY,
                          const Rect* src = nullptr);
    // The image and source rectangle go to the destination as they are (views are not resolved).
    void DrawImageMatrix(Image* image, const Matrix3x3& matrix, const Rect& src, float x, float y);
    // The image centred on the transform's origin, placed at (x, y). The integer forms truncate positions.
    void DrawImageTransform(Image* image, const Transform2D& transform, float x, float y);
    void DrawImageTransform(Image* image, const Transform2D& transform, const Rect& src, float x, float y);
    void DrawImageTransformF(Image* image, const Transform2D& transform, float x, float y);
    void DrawImageTransformF(Image* image, const Transform2D& transform, const Rect& src, float x, float y);
    void DrawTrianglesTex(Image* texture, const TriangleVertex* triangles, int count);
    void DrawTrianglesTex3D(Image* texture, const TriangleVertex* triangles, int count);
    // A nine-piece box: corners at the source's size, edges and centre tiled.
    void DrawImageBox(const Rect& src, const Rect& dest, Image* image);
    void DrawImageBox(const Rect& dest, Image* image);

    // ---- text ----------------------------------------------------------------------------------------------------
    // Text with inline colour codes ("^RRGGBB^", "^oldclr^", "^^" for '^') while the colour-codes flag is set.
    // Justification 0 centres in `width`, 1 aligns right, anything else left. Returns the width in pixels; when
    // drawing, the colour of the last code stays set. oldColor -1 means the current colour.
    int DrawColorCodedText(const std::wstring& text, int x, int y, int width, int justification, bool draw = true,
                           int first = 0, int length = -1, int oldColor = -1);
    // Word-wrapped text in the rectangle's width (its height is not used); returns the height used. spacing -1
    // takes the font's; limit -1 draws the whole text; *lineOffset (in and out) continues a line already begun.
    int DrawWrappedText(const Rect& rect, const std::wstring& text, int spacing = -1, int justification = -1,
                        int* widest = nullptr, int limit = -1, int* lineOffset = nullptr);
    int MeasureWrappedText(int width, const std::wstring& text, int spacing = -1, int* widest = nullptr);

private:
    Color image_color() const { return mColorizeImages ? mColor : Color::White; }
    bool scaled() const { return mScaleX != 1.0f || mScaleY != 1.0f; }
    void draw_image_transform(Image* image, const Transform2D& t, const Rect& src, float x, float y, bool floats);

    std::list<GraphicsState> mStateStack;
    bool mDrawingBegun = false;
};

} // namespace Kite
