#pragma once
// Test hooks of the drawing: a record of what one picture of the widget tree put where. Each text a font draws
// into the recorded picture is kept with its box, size and colour and the widget that drew it, and each widget
// with its box in the order drawn, so that a check can hold every text against the pixels behind it, its control
// and the other texts. While the record hides text, the fonts draw nothing into the picture: a second picture so
// drawn is what lies behind the glyphs.
//
// Only what is drawn into the record's own picture counts: text drawn into a cache or a veil's picture, which
// reaches the screen as a picture, is not text on the screen.
#include <string>
#include <vector>

#include "appframework/base/color.h"
#include "appframework/base/rect.h"

namespace Kite {
class Graphics;
class Image;
} // namespace Kite

namespace Kite::testing {

struct DrawnText {
    std::wstring text;
    Rect box;     // from the pen's start to its end, ascent above the baseline to descent below, in picture pixels
    Rect clip;    // the Graphics' clip when drawn
    int size = 0; // the font's line height in pixels (its layers' size)
    Color color;
    const void* widget = nullptr; // the widget container being drawn
    int order = 0;                // the place in the drawing, shared with the widgets'
};

struct DrawnWidget {
    const void* widget = nullptr;
    Rect box; // the widget's rectangle in picture pixels
    int order = 0;
};

struct DrawingRecord {
    explicit DrawingRecord(const Image* picture, bool hide = false) : picture(picture), hide_text(hide) {}
    const Image* picture;
    bool hide_text;
    std::vector<DrawnText> texts;
    std::vector<DrawnWidget> widgets;
    const void* current = nullptr;
    int next_order = 0;
};

// While set, the drawing fills the record; nullptr stops it. The caller owns the record.
void set_drawing_record(DrawingRecord* record);
DrawingRecord* drawing_record();

// The fonts call this before they draw text at the pen (x, baseline) in g; false means: draw nothing.
bool note_drawn_text(const Graphics* g, int x, int baseline, int width, int ascent, int descent, int size,
                     const std::wstring& text, const Color& color);
// A text that reaches g as a picture of itself (a cached caption), its box in g's coordinates; false means: draw
// nothing.
bool note_text_picture(const Graphics* g, const Rect& box, int size, const std::wstring& text, const Color& color);
// The widget containers call this as each widget starts to draw at g's origin; the returned widget is the one
// that was being drawn, to be put back with restore_drawn_widget when it is done.
const void* note_drawn_widget(const Graphics* g, const void* widget, int width, int height);
void restore_drawn_widget(const void* widget);

} // namespace Kite::testing
