// The drawing record: one pointer tested on each text and widget drawn while no record is set.
#include "appframework/image/drawing_record_testing.h"

#include "appframework/image/graphics.h"

namespace Kite::testing {

namespace {

// Borrowed from the caller, who must clear it with set_drawing_record(nullptr) before destroying
// the record.
DrawingRecord* record = nullptr;

bool into_record(const Graphics* g) { return record != nullptr && g != nullptr && g->mDestImage == record->picture; }

// Only the corner moves: with a translation of 10.6, x = 5 gives 15.6 and so 15. The size is kept
// as given.
Rect translated(const Graphics* g, int x, int y, int w, int h)
{
    // As the clip places it: the translation added, then truncated.
    return Rect(static_cast<int>(g->GetTransX() + static_cast<float>(x)),
                static_cast<int>(g->GetTransY() + static_cast<float>(y)), w, h);
}

} // namespace

void set_drawing_record(DrawingRecord* r) { record = r; }

DrawingRecord* drawing_record() { return record; }

bool note_drawn_text(const Graphics* g, int x, int baseline, int width, int ascent, int descent, int size,
                     const std::wstring& text, const Color& color)
{
    if (!into_record(g))
        return true;
    // With baseline 30, ascent 12 and descent 4, the box starts at y = 18 and is 16 high.
    return note_text_picture(g, Rect(x, baseline - ascent, width, ascent + descent), size, text, color);
}

bool note_text_picture(const Graphics* g, const Rect& box, int size, const std::wstring& text, const Color& color)
{
    if (!into_record(g))
        return true;
    // Blank text is not recorded and uses up no order number, but the return value still follows
    // hide_text.
    if (text.find_first_not_of(L" \t\r\n") != std::wstring::npos) {
        DrawnText drawn;
        drawn.text = text;
        drawn.box = translated(g, box.x, box.y, box.width, box.height);
        drawn.clip = g->GetClipRect();
        drawn.size = size;
        drawn.color = color;
        drawn.widget = record->current;
        drawn.order = record->next_order++;
        record->texts.push_back(drawn);
    }
    return !record->hide_text;
}

const void* note_drawn_widget(const Graphics* g, const void* widget, int width, int height)
{
    // For another picture the current widget is returned unchanged, so the caller's later restore
    // has no effect.
    if (!into_record(g))
        return record != nullptr ? record->current : nullptr;
    const void* previous = record->current;
    record->current = widget;
    record->widgets.push_back(DrawnWidget{widget, translated(g, 0, 0, width, height), record->next_order++});
    return previous;
}

// No picture test is needed, because note_drawn_widget hands back a value fit to restore in either
// case.
void restore_drawn_widget(const void* widget)
{
    if (record != nullptr)
        record->current = widget;
}

} // namespace Kite::testing
