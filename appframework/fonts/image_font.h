#pragma once
// The font that draws glyphs cut from images. Its font data (shared between copies) holds layers; the font's
// point size, scale and tags choose which layers are active, and each active layer keeps the glyph image it draws
// from (the layer's own, or a copy scaled for this font) with the rectangle of every glyph in it.
//
// Drawing queues every glyph of a string once per active layer into 256 order buckets (the layer's base order plus
// the character's order) and draws bucket by bucket, so shadows and outlines lie under the faces whatever their
// place in the string. The glyph queue is shared by all image fonts, so drawing is one call at a time per process.
#include <array>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "appframework/fonts/font.h"
#include "appframework/fonts/font_data.h"
#include "appframework/image/image.h"
#include "appframework/base/rect.h"

namespace Kite {

class FontHost;

class ActiveFontLayer {
public:
    using RectPage = std::array<Rect, FontLayer::PageSize>;

    explicit ActiveFontLayer(FontLayer* base) : mBaseFontLayer(base) {}
    // Shares the image and copies every rectangle table.
    ActiveFontLayer(const ActiveFontLayer& other);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer() = default;

    // The glyph rectangle of a character (its page, else page 0); null when neither exists or above U+FFFF.
    const Rect* GetRect(wchar_t c) const;

    FontLayer* mBaseFontLayer;
    std::shared_ptr<Image> mScaledImage;
    bool mOwnsImage = false; // the image is a scaled copy made for this font
    std::array<std::unique_ptr<RectPage>, FontLayer::PageCount> mScaledCharImageRects;
};

class ImageFont : public Font {
public:
    // Font data read from a descriptor; success is the font data's loaded flag.
    ImageFont(FontHost* app, const std::string& path);
    // One unnamed layer over the image (taken over), ascent and default height the image's height; the caller
    // fills the layer's characters.
    explicit ImageFont(Image* image);
    ImageFont(const ImageFont& other);
    ImageFont& operator=(const ImageFont&) = delete;
    ~ImageFont() override;

    int GetMemorySize() override;
    int StringWidth(const std::wstring& text) override;
    int CharWidth(wchar_t ch) override;
    int CharWidthKern(wchar_t ch, wchar_t previous) override;
    void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color, const Rect& clip) override;
    Font* Duplicate() override;

    virtual void GenerateActiveFontLayers();
    // Draws the text with the pen starting at x on the baseline y. The clip is not used (the drawing state's clip
    // applies). glyphRects, when given, receives each queued glyph's (x, y, source width, source height); width,
    // how far the pen moved.
    virtual void DrawStringEx(Graphics* g, int x, int y, const std::wstring& text, const Color& color, const Rect& clip,
                              std::list<Rect>* glyphRects, int* width);
    // Byte strings: each byte a character 0 to 255, always from page 0.
    virtual void DrawStringExNarrow(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                    const Rect& clip, std::list<Rect>* glyphRects, int* width);
    virtual int CharWidthNarrow(char ch);
    virtual int CharWidthKernNarrow(char ch, char previous);
    virtual int StringWidthNarrow(const std::string& text);
    virtual void DrawStringNarrow(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                  const Rect& clip);
    virtual void SetPointSize(int pointSize);
    virtual int GetPointSize();
    virtual void SetScale(double scale);
    virtual int GetDefaultPointSize();
    virtual bool AddTag(const std::string& tag);
    virtual bool RemoveTag(const std::string& tag);
    virtual bool HasTag(const std::string& tag);
    // The define's value as text ("" when there is none); a list as "(" + items joined by ", " + ")".
    virtual std::wstring GetDefine(const std::string& name);
    virtual void Prepare();

    // New font data from the same descriptor; tags and scale stay.
    void Reload();

    // Scaled glyph images are made white, keeping their alpha.
    void SetScaledImagesWhite(bool on)
    {
        mWantAlphaCorrection = on;
        mActiveListValid = false;
    }

    FontData* mFontData = nullptr;
    int mPointSize = 0;
    std::vector<std::wstring> mTagVector;
    bool mActiveListValid = false;
    std::list<ActiveFontLayer> mActiveLayerList;
    double mScale = 1.0;
    bool mWantAlphaCorrection = false;

    // Glyphs one drawing call can queue; past them a string is neither drawn nor advanced.
    static constexpr int GlyphPoolSize = 4096;

private:
    template <typename Text, typename EntryOf>
    void DrawText(Graphics* g, int x, int y, const Text& text, const Color& color, std::list<Rect>* glyphRects,
                  int* width, EntryOf entry_of);
    template <typename EntryOf>
    int KernedWidth(wchar_t ch, wchar_t previous, EntryOf entry_of);
};

} // namespace Kite
