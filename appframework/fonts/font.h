#pragma once
// The abstract font every piece of text is drawn through: four metrics in pixels and the measuring and drawing
// operations. System fonts and image fonts derive from it; holders keep fonts in shared pointers.
#include <string>

#include "appframework/base/color.h"
#include "appframework/base/rect.h"

namespace Kite {

class Graphics;

class Font {
public:
    Font() = default;
    Font(const Font&) = default;
    Font& operator=(const Font&) = default;

    virtual ~Font() = default;
    virtual int GetMemorySize() { return static_cast<int>(sizeof(Font)); }
    virtual int GetAscent() { return mAscent; }
    virtual int GetAscentPadding() { return mAscentPadding; }
    virtual int GetDescent() { return mHeight - mAscent; }
    virtual int GetHeight() { return mHeight; }
    virtual int GetLineSpacingOffset() { return mLineSpacingOffset; }
    virtual int GetLineSpacing() { return mHeight + mLineSpacingOffset; }
    virtual int StringWidth(const std::wstring&) { return 0; }
    virtual int CharWidth(wchar_t ch) { return StringWidth(std::wstring(1, ch)); }
    // The base ignores the previous character.
    virtual int CharWidthKern(wchar_t ch, wchar_t /*previous*/) { return CharWidth(ch); }
    // y is the baseline.
    virtual void DrawString(Graphics*, int /*x*/, int /*y*/, const std::wstring&, const Color&, const Rect& /*clip*/) {}
    // A new copy of the concrete font; the caller owns it.
    virtual Font* Duplicate() = 0;

    int mAscent = 0;
    int mAscentPadding = 0; // taken off the ascent where wrapped text places its first baseline
    int mHeight = 0;
    int mLineSpacingOffset = 0; // added to the height to give the distance between baselines
};

} // namespace Kite
