// The layout editor's drawing: the selected rectangles, then the one captured or under the mouse with its
// position, name and size.
#include <string>

#include "appframework/app/kite_app_base.h"
#include "appframework/fonts/system_font.h"
#include "appframework/image/graphics.h"
#include "oxlin_kite/editor/visual_holders_editor.h"
#include "oxlin_kite/gui/controls/sys_font_cache.h"
#include "kite_base/properties/rect_property_holder.h"

namespace oxlin::kite {

namespace {

const Kite::Color selected_fill(155, 155, 255, 25);
const Kite::Color selected_outline(0, 0, 255, 255);
const Kite::Color captured_fill(255, 255, 155, 25);
const Kite::Color hovered_fill(255, 255, 255, 25);
const Kite::Color marked_outline(255, 0, 0, 255);
const Kite::Color label_box(0, 0, 0, 180);
const Kite::Color label_text(255, 255, 255, 255);

// Widens byte by byte without decoding, so each char becomes one wide character; the digits and
// separators of the labels are plain ASCII.
std::wstring widened(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Fills and then outlines, so the outline stays visible over the fill. The colour found on entry
// is put back after each step, and the caller's drawing state is unchanged.
void mark(Kite::Graphics* g, int x, int y, int w, int h, const Kite::Color& fill, const Kite::Color& outline)
{
    const Kite::Color kept = g->GetColor();
    g->SetColor(fill);
    g->FillRect(x, y, w - 1, h - 1);
    g->SetColor(kept);
    g->SetColor(outline);
    g->DrawRect(x, y, w - 1, h - 1);
    g->SetColor(kept);
}

// Bundles what each label needs. The font is held by reference, so the shared pointer in
// draw_labels must outlive this object.
struct Labeller {
    Kite::Graphics* g;
    Kite::SysFont& font;
    Kite::Rect screen;

    void box(int x, int y, int w, int h) const
    {
        const Kite::Color kept = g->GetColor();
        g->SetColor(label_box);
        g->FillRect(x, y, w, h);
        g->SetColor(kept);
    }
    // Takes the baseline, not the top of the text, which is why the callers work with the font's
    // ascent.
    void text(const std::wstring& text, int x, int baseline) const
    {
        font.DrawString(g, x, baseline, text, label_text, screen);
    }
};

void draw_labels(Kite::Graphics* g, RectanglePropertyHolderBase* holder, int screen_width, int screen_height)
{
    const std::shared_ptr<Kite::SysFont> font = SysFontCache::instance().get("Courier New", 8);
    const Labeller label{g, *font, Kite::Rect(0, 0, screen_width, screen_height)};
    const int fh = font->GetHeight();
    const int ascent = font->GetAscent();
    const math::Point2<int> p = holder->screen_position();
    const math::Dimensions2<int> d = holder->dimensions();
    const int x = p.x;
    const int y = p.y;

    // The position above the top-left corner, or inside it when that would leave the screen.
    const std::wstring position = widened(std::to_string(x) + "; " + std::to_string(y));
    const int pw = font->StringWidth(position);
    // The box above needs fh + 2 rows. With fh = 12, y = 14 puts it at row 0, while y = 13 would
    // start at -1, so it goes inside at row 14.
    const bool inside = y - fh - 2 < 0;
    const int box_x = inside ? x + 1 : x;
    const int box_y = inside ? y + 1 : y - fh - 2;
    const int baseline = inside ? y + ascent + 2 : y - 4;
    // The four extra columns leave a margin of two on either side of the text, which starts at
    // box_x + 2.
    label.box(box_x, box_y, pw + 4, fh + 2);
    label.text(position, box_x + 2, baseline);

    // The name centred over the rectangle, kept right of the position.
    const std::string& path = holder->path();
    const std::size_t slash = path.rfind('/');
    // Only the part after the last slash is shown; a path ending in a slash leaves nothing, and
    // then no name box is drawn.
    const std::wstring name = widened(slash == std::string::npos ? path : path.substr(slash + 1));
    if (!name.empty()) {
        const int nw = font->StringWidth(name);
        // With x = 100, width 200 and nw = 40 the name starts at 180. If the position box ends at
        // 164 that stands; a rectangle only 60 wide would give 110, which is pushed to 165. A name
        // wider than the rectangle makes the half negative and is caught the same way.
        int name_x = x + (d.width - nw) / 2 + (inside ? 1 : 0);
        const int position_right = box_x + pw + 4;
        if (name_x <= position_right)
            name_x = position_right + 1;
        label.box(name_x, box_y, nw + 4, fh + 2);
        label.text(name, name_x + 2, baseline);
    }

    // The size below the bottom-right corner, or inside it when that would leave the screen.
    const std::wstring size = widened(std::to_string(d.width) + " x " + std::to_string(d.height));
    const int sw = font->StringWidth(size);
    // With a screen height of 600 and fh = 12, a bottom edge at 586 still leaves room for the 14
    // rows below, and 587 moves the box inside. The box ends flush with the right edge when
    // outside, and one column and one row short of the corner when inside.
    if (screen_height < y + d.height + fh + 2) {
        label.box(x + d.width - sw - 5, y + d.height - fh - 3, sw + 4, fh + 2);
        label.text(size, x + d.width - sw - 3, y + d.height - 3);
    } else {
        label.box(x + d.width - sw - 4, y + d.height, sw + 4, fh + 2);
        label.text(size, x + d.width - sw - 3, y + d.height + ascent + 1);
    }
}

} // namespace

// Paints the selection first, so the marked rectangle and its labels lie on top when it is
// selected too. The selection is asked of the property window on every draw instead of being
// stored here.
void KiteVisualHoldersManager::Impl::Draw(Kite::Graphics* g)
{
    for (RectanglePropertyHolderBase* holder : selected_holders()) {
        const math::Point2<int> p = holder->screen_position();
        const math::Dimensions2<int> d = holder->dimensions();
        mark(g, p.x, p.y, d.width, d.height, selected_fill, selected_outline);
    }
    // The captured holder wins, so the mark stays on what is being dragged even when hovered names
    // another.
    RectanglePropertyHolderBase* marked = captured ? captured : hovered;
    if (!marked)
        return;
    const math::Point2<int> p = marked->screen_position();
    const math::Dimensions2<int> d = marked->dimensions();
    mark(g, p.x, p.y, d.width, d.height, captured ? captured_fill : hovered_fill, marked_outline);
    Kite::KiteAppBase* app = Kite::GetKiteApp();
    // The labels are fitted to the application's size; the widget's own size serves only when
    // there is no application.
    draw_labels(g, marked, app ? app->mWidth : mWidth, app ? app->mHeight : mHeight);
}

} // namespace oxlin::kite
