#include "tests/game/readable/support/readable_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "appframework/codecs/image_files.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget.h"
#include "appframework/widgets/widget_manager.h"
#include "game/screens/common/tutorial_screen.h"
#include "oxlin/utils/string_utils.h"
#include "oxlin_kite/gui/controls/basic_button.h"
#include "oxlin_kite/gui/controls/control.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/screens/basic_screen.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/gui/skins/skin_testing.h"

namespace oxlin::brackenfold::readable {

namespace {

using Kite::Rect;

constexpr int large_line = 21;
// The margin a label keeps inside its button's picture, across and up and down.
constexpr int button_margin_x = 6;
constexpr int button_margin_y = 2;
// Two buttons of one screen stand at least this far apart, so that each reads (and is hit) as itself.
constexpr int button_gap = 4;

bool inside(const Rect& inner, const Rect& outer, int slack)
{
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.width <= outer.x + outer.width + slack &&
           inner.y + inner.height <= outer.y + outer.height + slack;
}

long long area(const Rect& r) { return static_cast<long long>(std::max(0, r.width)) * std::max(0, r.height); }

std::string rect_text(const Rect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

std::string narrow(const std::wstring& text)
{
    std::string out = Kite::WideToString(text);
    if (out.size() > 60)
        out = out.substr(0, 57) + "...";
    return "\"" + out + "\"";
}

// The pixel as it shows over the window's black.
std::uint32_t shown_rgb(std::uint32_t argb)
{
    const std::uint32_t a = argb >> 24;
    const auto channel = [&](int shift) { return (((argb >> shift) & 0xFF) * a / 255) << shift; };
    return channel(16) | channel(8) | channel(0);
}

std::uint32_t blend(std::uint32_t over, int alpha, std::uint32_t under)
{
    const auto channel = [&](int shift) {
        const std::uint32_t o = (over >> shift) & 0xFF;
        const std::uint32_t u = (under >> shift) & 0xFF;
        return ((o * static_cast<std::uint32_t>(alpha) + u * static_cast<std::uint32_t>(255 - alpha)) / 255) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

} // namespace

double luminance(std::uint32_t rgb)
{
    const auto linear = [](std::uint32_t c) {
        const double s = static_cast<double>(c & 0xFF) / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb >> 16) + 0.7152 * linear(rgb >> 8) + 0.0722 * linear(rgb);
}

double contrast_ratio(double a, double b)
{
    const double hi = std::max(a, b);
    const double lo = std::min(a, b);
    return (hi + 0.05) / (lo + 0.05);
}

namespace {

class Checker {
public:
    explicit Checker(const Look& look) : look_(look) {}

    std::vector<Failure> run()
    {
        // Under the topmost overlay the screens are dimmed and closed to the player on purpose: what they show is
        // held only to the rules of what covers it.
        // A full screen, or an overlay with a picture of its own over the whole window, hides the screens under
        // it altogether.
        for (std::size_t s = 0; s < look_.screens.size(); ++s) {
            const ScreenInfo& screen = look_.screens[s];
            const bool hides = covers_window(screen) && (!screen.overlay || screen.backed);
            if (screen.overlay || hides)
                top_ = static_cast<int>(s);
            if (hides)
                hidden_ = static_cast<int>(s);
        }
        glyph_boxes();
        for (std::size_t i = 0; i < look_.texts.size(); ++i) {
            keys(i);
            if (!open(look_.texts[i]))
                continue;
            contrast(i);
            text_fit(i);
        }
        overlaps();
        texts_apart();
        buttons_apart();
        control_fit();
        buttons();
        covers();
        balloons_say_something();
        veils();
        documents();
        return std::move(failures_);
    }

private:
    bool covers_window(const ScreenInfo& screen) const
    {
        return screen.root >= 0 && inside(Rect(0, 0, look_.width, look_.height),
                                          look_.controls[static_cast<std::size_t>(screen.root)].box, 0);
    }
    // Drawn, and on a screen the player works with now (a popup is on none).
    bool open(const ControlInfo& c) const { return c.order >= 0 && (c.screen_index < 0 || c.screen_index >= top_); }
    // Disabled by what holds it: a group a dialog closed, or a control inside a disabled one.
    static bool closed(const ControlInfo& c) { return !c.enabled && !c.greyed; }
    bool open(const TextInfo& t) const
    {
        const ControlInfo* c = control_of(t);
        return c == nullptr || open(*c);
    }
    const ControlInfo* control_of(const TextInfo& t) const
    {
        return t.control >= 0 ? &look_.controls[static_cast<std::size_t>(t.control)] : nullptr;
    }
    std::string screen_of(const TextInfo& t) const
    {
        const ControlInfo* c = control_of(t);
        return c != nullptr ? c->screen : "(no screen)";
    }
    std::string path_of(const TextInfo& t) const
    {
        const ControlInfo* c = control_of(t);
        return (c != nullptr ? c->path : "(no control)") + " " + narrow(t.drawn.text);
    }
    void fail(const std::string& rule, const std::string& screen, const std::string& path, const std::string& figures,
              const Rect& box, const Rect& other = Rect())
    {
        failures_.push_back(Failure{rule, screen, path, figures, box, other});
    }
    Rect on_frame(const Rect& r) const { return r.Intersection(Rect(0, 0, look_.width, look_.height)); }

    // Where the glyphs of each text lie: the pixels of its box that the text changed.
    void glyph_boxes()
    {
        glyphs_.resize(look_.texts.size());
        for (std::size_t i = 0; i < look_.texts.size(); ++i) {
            const auto& d = look_.texts[i].drawn;
            const Rect r = on_frame(d.box.Intersection(d.clip));
            int x0 = r.x + r.width, y0 = r.y + r.height, x1 = r.x, y1 = r.y;
            for (int y = r.y; y < r.y + r.height; ++y)
                for (int x = r.x; x < r.x + r.width; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(look_.width) +
                                           static_cast<std::size_t>(x);
                    if (look_.frame[at] == look_.backdrop[at])
                        continue;
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x + 1);
                    y1 = std::max(y1, y + 1);
                }
            glyphs_[i] = x1 > x0 ? Rect(x0, y0, x1 - x0, y1 - y0) : Rect();
        }
    }

    void keys(std::size_t i)
    {
        const TextInfo& t = look_.texts[i];
        if (t.drawn.text.find(L"root/") != std::wstring::npos)
            fail("key", screen_of(t), path_of(t), "a text key is shown as text", t.drawn.box);
    }

    void contrast(std::size_t i)
    {
        const TextInfo& t = look_.texts[i];
        const auto& d = t.drawn;
        if (d.color.alpha == 0)
            return; // faded out: nothing is meant to be read
        // What a dialog closed under it is dimmed on purpose. A control greyed on its own on the open screen
        // (a can't-buy panel, a button that waits for a name) still tells the player something: it is read too.
        if (t.control >= 0 && closed(look_.controls[static_cast<std::size_t>(t.control)]))
            return;
        const Rect r = on_frame(d.box.Intersection(d.clip));
        const std::uint32_t color = static_cast<std::uint32_t>(d.color.red) << 16 |
                                    static_cast<std::uint32_t>(d.color.green) << 8 |
                                    static_cast<std::uint32_t>(d.color.blue);
        std::vector<double> ratios;
        double sum_background = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) {
                const std::size_t at =
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(look_.width) + static_cast<std::size_t>(x);
                if (look_.frame[at] == look_.backdrop[at])
                    continue;
                const std::uint32_t behind = shown_rgb(look_.backdrop[at]);
                const double lb = luminance(behind);
                ratios.push_back(contrast_ratio(luminance(blend(color, d.color.alpha, behind)), lb));
                sum_background += lb;
            }
        if (r.width <= 0 || r.height <= 0)
            return; // off the window or clipped away: the fit rules speak of it
        // Large text is 18 px to the em and more: a line of 21 px for the faces we ship (about 1.16 em each).
        const double needed = d.size >= large_line ? 3.0 : 4.5;
        char figures[160];
        if (ratios.empty()) {
            std::snprintf(figures, sizeof figures, "no glyph pixel shows (colour #%06X, line %d px)", color, d.size);
            fail("contrast", screen_of(t), path_of(t), figures, d.box);
            return;
        }
        std::sort(ratios.begin(), ratios.end());
        const double reached = ratios[ratios.size() / 10];
        if (reached + 1e-9 < needed) {
            std::snprintf(figures, sizeof figures,
                          "%.2f:1 < %.1f:1 (text #%06X, line %d px, background luminance %.3f)", reached, needed, color,
                          d.size, sum_background / static_cast<double>(ratios.size()));
            fail("contrast", screen_of(t), path_of(t), figures, d.box);
        }
    }

    void text_fit(std::size_t i)
    {
        const TextInfo& t = look_.texts[i];
        const ControlInfo* c = control_of(t);
        const Rect& glyphs = glyphs_[i];
        if (c == nullptr || area(glyphs) == 0)
            return;
        if (!inside(t.drawn.box, t.drawn.clip, 1))
            fail("fit", c->screen, path_of(t),
                 "cut off: text " + rect_text(t.drawn.box) + ", clip " + rect_text(t.drawn.clip), t.drawn.box,
                 t.drawn.clip);
        else if (!inside(glyphs, c->box, 0))
            fail("fit", c->screen, path_of(t),
                 "glyphs " + rect_text(glyphs) + " outside the control " + rect_text(c->box), glyphs, c->box);
        else if (c->button && c->has_picture) {
            // On a button's picture the text keeps a margin inside its frame: past the rounded corners, clear of
            // the rim, so that the label does not read as running off the button.
            const Rect in(c->box.x + button_margin_x, c->box.y + button_margin_y, c->box.width - 2 * button_margin_x,
                          c->box.height - 2 * button_margin_y);
            if (!inside(glyphs, in, 0))
                fail("fit", c->screen, path_of(t),
                     "glyphs " + rect_text(glyphs) + " touch the edges of the button " + rect_text(c->box), glyphs,
                     c->box);
        }
    }

    void overlaps()
    {
        for (std::size_t i = 0; i < look_.texts.size(); ++i)
            for (std::size_t j = i + 1; j < look_.texts.size(); ++j) {
                const TextInfo& a = look_.texts[i];
                const TextInfo& b = look_.texts[j];
                if (a.control == b.control || a.control < 0 || b.control < 0 || screen_of(a) != screen_of(b) ||
                    !open(a) || !open(b) || !control_of(a)->enabled || !control_of(b)->enabled)
                    continue;
                const Rect common = glyphs_[i].Intersection(glyphs_[j]);
                if (area(common) == 0)
                    continue;
                fail("overlap", screen_of(a), path_of(a), "meets " + path_of(b) + " at " + rect_text(common),
                     glyphs_[i], glyphs_[j]);
            }
    }

    // Two texts side by side on one line keep at least a wide space between them (half their line), or the
    // player reads them as one: "Daisy Bluebell" for two seedlings. Texts of one control count too.
    void texts_apart()
    {
        for (std::size_t i = 0; i < look_.texts.size(); ++i)
            for (std::size_t j = i + 1; j < look_.texts.size(); ++j) {
                const TextInfo& a = look_.texts[i];
                const TextInfo& b = look_.texts[j];
                if (a.control < 0 || b.control < 0 || screen_of(a) != screen_of(b) || !open(a) || !open(b) ||
                    closed(*control_of(a)) || closed(*control_of(b)))
                    continue;
                const Rect& ga = glyphs_[i];
                const Rect& gb = glyphs_[j];
                if (area(ga) == 0 || area(gb) == 0 || area(ga.Intersection(gb)) > 0)
                    continue; // overlaps are the overlap rule's
                const int top = std::max(ga.y, gb.y);
                const int bottom = std::min(ga.y + ga.height, gb.y + gb.height);
                // On one line: they share at least half the height of the lower of the two.
                if ((bottom - top) * 2 < std::min(ga.height, gb.height))
                    continue;
                const int gap = std::max(gb.x - (ga.x + ga.width), ga.x - (gb.x + gb.width));
                const int needed = std::max(a.drawn.size, b.drawn.size) / 2;
                if (gap < needed)
                    fail("apart", screen_of(a), path_of(a),
                         "stands " + std::to_string(gap) + " px from " + path_of(b) + " on its line (" +
                             std::to_string(needed) + " px needed)",
                         ga, gb);
            }
    }

    bool ancestor(int up, int control) const
    {
        for (int c = control; c >= 0; c = look_.controls[static_cast<std::size_t>(c)].parent)
            if (c == up)
                return true;
        return false;
    }

    // Two buttons of one screen neither touch nor overlap: a row or column of them keeps a gap.
    void buttons_apart()
    {
        for (std::size_t i = 0; i < look_.controls.size(); ++i)
            for (std::size_t j = i + 1; j < look_.controls.size(); ++j) {
                const ControlInfo& a = look_.controls[i];
                const ControlInfo& b = look_.controls[j];
                if (!a.button || !b.button || !open(a) || !open(b) || closed(a) || closed(b) || a.screen != b.screen ||
                    area(a.box) == 0 || area(b.box) == 0 || ancestor(static_cast<int>(i), static_cast<int>(j)) ||
                    ancestor(static_cast<int>(j), static_cast<int>(i)))
                    continue;
                const int across = std::max(b.box.x - (a.box.x + a.box.width), a.box.x - (b.box.x + b.box.width));
                const int down = std::max(b.box.y - (a.box.y + a.box.height), a.box.y - (b.box.y + b.box.height));
                const int gap = std::max(across, down);
                if (gap < button_gap)
                    fail("apart", a.screen, a.path,
                         (gap < 0 ? "overlaps the button " : "stands " + std::to_string(gap) + " px from the button ") +
                             b.path + " (" + std::to_string(button_gap) + " px needed)",
                         a.box, b.box);
            }
    }

    bool draws_text(int control) const
    {
        for (std::size_t i = 0; i < look_.texts.size(); ++i)
            for (int c = look_.texts[i].control; c >= 0; c = look_.controls[static_cast<std::size_t>(c)].parent)
                if (c == control && area(glyphs_[i]) > 0)
                    return true;
        return false;
    }

    void control_fit()
    {
        for (std::size_t i = 0; i < look_.controls.size(); ++i) {
            const ControlInfo& c = look_.controls[i];
            if (c.parent < 0 || c.balloon || !open(c) || area(c.box) == 0 ||
                !(c.button || draws_text(static_cast<int>(i))))
                continue;
            const ControlInfo& p = look_.controls[static_cast<std::size_t>(c.parent)];
            // A holder of no size only groups its children.
            if (area(p.box) == 0)
                continue;
            if (!inside(c.box, p.box, 0))
                fail("fit", c.screen, c.path,
                     "the control " + rect_text(c.box) + " leaves its parent " + p.path + " " + rect_text(p.box), c.box,
                     p.box);
        }
    }

    // The contrast inside a picture: what its darkest and lightest pixels (one in twenty left out) differ by.
    double picture_contrast(const Rect& box) const
    {
        const Rect r = on_frame(box);
        std::vector<double> values;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                values.push_back(luminance(
                    shown_rgb(look_.backdrop[static_cast<std::size_t>(y) * static_cast<std::size_t>(look_.width) +
                                             static_cast<std::size_t>(x)])));
        if (values.empty())
            return 1.0;
        std::sort(values.begin(), values.end());
        return contrast_ratio(values[values.size() / 20], values[values.size() - 1 - values.size() / 20]);
    }

    std::uint32_t backdrop_at(int x, int y) const
    {
        return shown_rgb(look_.backdrop[static_cast<std::size_t>(y) * static_cast<std::size_t>(look_.width) +
                                        static_cast<std::size_t>(x)]);
    }
    static int distance(std::uint32_t a, std::uint32_t b)
    {
        int d = 0;
        for (int shift = 0; shift <= 16; shift += 8)
            d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
        return d;
    }
    static std::uint32_t mean(const std::vector<std::uint32_t>& pixels)
    {
        std::uint64_t r = 0, g = 0, b = 0;
        for (std::uint32_t p : pixels) {
            r += (p >> 16) & 0xFF;
            g += (p >> 8) & 0xFF;
            b += p & 0xFF;
        }
        const std::uint64_t n = std::max<std::uint64_t>(1, pixels.size());
        return static_cast<std::uint32_t>((r / n) << 16 | (g / n) << 8 | (b / n));
    }

    // Whether a labelled button looks like one: behind its words (the text left out) lies a shape of its own, a
    // fill that stands out from what lies around the button on at least two of its sides (a button may sit on a
    // panel that runs on below it), or a frame along at least three of its sides. Plain words on a panel or on a
    // picture that runs on past the button read as a caption, not as something to press.
    bool looks_like_a_button(std::size_t control) const
    {
        const ControlInfo& c = look_.controls[control];
        const Rect box = on_frame(c.box);
        if (area(box) == 0)
            return true;
        std::vector<std::uint32_t> behind;
        for (std::size_t t = 0; t < look_.texts.size(); ++t) {
            if (area(glyphs_[t]) == 0 || !ancestor(static_cast<int>(control), look_.texts[t].control))
                continue;
            const Rect r =
                on_frame(Rect(glyphs_[t].x - 3, glyphs_[t].y - 3, glyphs_[t].width + 6, glyphs_[t].height + 6))
                    .Intersection(box);
            for (int y = r.y; y < r.y + r.height; ++y)
                for (int x = r.x; x < r.x + r.width; ++x)
                    behind.push_back(backdrop_at(x, y));
        }
        if (behind.empty())
            return true; // no words show: the label rule speaks of it
        const std::uint32_t fill = mean(behind);
        const auto stands_out = [&](int x, int y) { return distance(backdrop_at(x, y), fill) >= 40; };
        // The four sides of the ring from 2 to 5 pixels outside the button: top, bottom, left, right.
        int edged = 0;
        for (int side = 0; side < 4; ++side) {
            int n = 0, out = 0;
            for (int d = 2; d <= 5; ++d) {
                const bool across = side < 2;
                const int length = across ? box.width : box.height;
                for (int k = 0; k < length; ++k) {
                    const int x = across ? box.x + k : (side == 2 ? box.x - d : box.x + box.width - 1 + d);
                    const int y = across ? (side == 0 ? box.y - d : box.y + box.height - 1 + d) : box.y + k;
                    if (x < 0 || y < 0 || x >= look_.width || y >= look_.height)
                        continue;
                    ++n;
                    out += stands_out(x, y) ? 1 : 0;
                }
            }
            edged += n > 0 && out * 10 >= n * 6 ? 1 : 0;
        }
        if (edged >= 2)
            return true;
        // A frame: on a side, some line up to 6 pixels in that differs from the fill along most of its middle
        // half (a rounded corner takes the ends of a short side).
        int framed_sides = 0;
        for (int side = 0; side < 4; ++side) {
            bool framed = false;
            for (int in = 0; in <= 6 && !framed; ++in) {
                int n = 0, hit = 0;
                const bool across = side < 2;
                const int length = across ? box.width : box.height;
                for (int k = length / 4; k < length - length / 4; ++k) {
                    const int x = across ? box.x + k : (side == 2 ? box.x + in : box.x + box.width - 1 - in);
                    const int y = across ? (side == 0 ? box.y + in : box.y + box.height - 1 - in) : box.y + k;
                    ++n;
                    hit += stands_out(x, y) ? 1 : 0;
                }
                framed = n > 0 && hit * 10 >= n * 7;
            }
            framed_sides += framed ? 1 : 0;
        }
        return framed_sides >= 3;
    }

    void buttons()
    {
        for (std::size_t i = 0; i < look_.controls.size(); ++i) {
            const ControlInfo& c = look_.controls[i];
            if (!c.button || !c.enabled || !open(c) || area(c.box) == 0)
                continue;
            if (draws_text(static_cast<int>(i))) {
                if (!c.check_box && !looks_like_a_button(i))
                    fail("button", c.screen, c.path,
                         "plain words: no filled shape and no frame behind its label " + rect_text(c.box), c.box);
                continue;
            }
            const double inner = c.has_picture ? picture_contrast(c.box) : 1.0;
            if (inner < 3.0) {
                char figures[120];
                std::snprintf(figures, sizeof figures, "no label, and %s (contrast inside %.2f:1 < 3:1)",
                              c.has_picture ? "a picture with no sign on it" : "no picture", inner);
                fail("button", c.screen, c.path, figures, c.box);
            }
        }
    }

    bool contains(const ControlInfo& c, int x, int y) const
    {
        return x >= c.box.x && y >= c.box.y && x < c.box.x + c.box.width && y < c.box.y + c.box.height;
    }
    // Whether the control is what the balloon points at: its point lies in it or in one of its own controls.
    bool pointed_at(int control, const ControlInfo& balloon) const
    {
        for (std::size_t i = 0; i < look_.controls.size(); ++i) {
            bool under = false;
            for (int c = static_cast<int>(i); c >= 0 && !under; c = look_.controls[static_cast<std::size_t>(c)].parent)
                under = c == control;
            if (under && contains(look_.controls[i], balloon.point_x, balloon.point_y))
                return true;
        }
        return false;
    }

    bool screen_root(int control) const
    {
        for (const ScreenInfo& screen : look_.screens)
            if (screen.root == control)
                return true;
        return false;
    }
    // Whether the balloon points at the text: at its words, or into its own control (a screen's root, which
    // holds every point of the screen, is no such control).
    bool points_at_text(std::size_t text, const ControlInfo& balloon) const
    {
        const TextInfo& t = look_.texts[text];
        const Rect& box = t.drawn.box;
        if (balloon.point_x >= box.x && balloon.point_y >= box.y && balloon.point_x < box.x + box.width &&
            balloon.point_y < box.y + box.height)
            return true;
        return !screen_root(t.control) && pointed_at(t.control, balloon);
    }

    void covers()
    {
        for (const ControlInfo& balloon : look_.controls) {
            // A popup layer the size of the window is no balloon: the balloons in it are.
            if (!balloon.balloon || balloon.order < 0 || area(balloon.box) == 0 ||
                area(balloon.box) * 10 >= static_cast<long long>(look_.width) * look_.height * 9)
                continue;
            const auto below = [&](const ControlInfo& c) {
                return c.screen_index >= hidden_ &&
                       (balloon.screen_index < 0 || c.screen_index < balloon.screen_index ||
                        (c.screen_index == balloon.screen_index && c.order < balloon.order));
            };
            for (std::size_t i = 0; i < look_.controls.size(); ++i) {
                const ControlInfo& c = look_.controls[i];
                if (!c.button || !c.enabled || c.order < 0 || !below(c) || c.balloon)
                    continue;
                const Rect common = c.box.Intersection(balloon.box);
                if (area(common) > 0 && !pointed_at(static_cast<int>(i), balloon))
                    fail("cover", balloon.screen, balloon.path,
                         "covers the button " + c.path + " of " + c.screen + " at " + rect_text(common), balloon.box,
                         c.box);
            }
            for (std::size_t i = 0; i < look_.texts.size(); ++i) {
                const TextInfo& t = look_.texts[i];
                const ControlInfo* c = control_of(t);
                if (c == nullptr || c->order < 0 || !below(*c) || c->balloon || c->button || !c->enabled ||
                    t.drawn.text.find_first_not_of(L" \t\r\n") == std::wstring::npos)
                    continue;
                // Where the text was drawn, not where its glyphs still show: a balloon over it hides them.
                const Rect common = on_frame(t.drawn.box.Intersection(t.drawn.clip)).Intersection(balloon.box);
                if (area(common) > 0 && !points_at_text(i, balloon))
                    fail("cover", balloon.screen, balloon.path,
                         "covers the text " + path_of(t) + " of " + c->screen + " at " + rect_text(common), balloon.box,
                         glyphs_[i]);
            }
        }
    }

    // A balloon or tooltip on the window says something: a frame with no words in it (a text without its font)
    // tells the player nothing.
    void balloons_say_something()
    {
        for (std::size_t i = 0; i < look_.controls.size(); ++i) {
            const ControlInfo& c = look_.controls[i];
            // Under the top overlay a screen may be drawn through its grey drawer, where its words are not
            // known by their place: only what the player works with now is asked.
            if (!c.balloon || !open(c) || area(c.box) == 0 ||
                area(c.box) * 10 >= static_cast<long long>(look_.width) * look_.height * 9 ||
                draws_text(static_cast<int>(i)))
                continue;
            fail("empty", c.screen, c.path, "a balloon " + rect_text(c.box) + " with no text drawn in it", c.box);
        }
    }

    // An overlay lies over the screens under it: none of them draws after the overlay's root began.
    void veils()
    {
        for (std::size_t s = 0; s < look_.screens.size(); ++s) {
            const ScreenInfo& screen = look_.screens[s];
            if (!screen.overlay || screen.root < 0)
                continue;
            const ControlInfo& root = look_.controls[static_cast<std::size_t>(screen.root)];
            if (root.order < 0)
                continue;
            for (const ControlInfo& c : look_.controls) {
                if (c.screen_index < 0 || c.screen_index >= static_cast<int>(s) || c.order <= root.order)
                    continue;
                // Only the topmost control of a run of them: its children follow it.
                if (c.parent >= 0) {
                    const ControlInfo& p = look_.controls[static_cast<std::size_t>(c.parent)];
                    if (p.order > root.order && p.screen_index == c.screen_index)
                        continue;
                }
                fail("veil", c.screen, c.path, "drawn above the overlay " + screen.path, c.box, root.box);
            }
        }
    }

    // Runs of blanks as one space, so that words a control wrapped onto lines of their own still read as one text.
    static std::wstring squeezed(const std::wstring& text)
    {
        std::wstring out;
        for (wchar_t c : text) {
            const bool blank = c == L' ' || c == L'\n' || c == L'\t' || c == L'\r';
            if (blank && (out.empty() || out.back() == L' '))
                continue;
            out += blank ? L' ' : c;
        }
        while (!out.empty() && out.back() == L' ')
            out.pop_back();
        return out;
    }

    // Each dialog shows what its document gives it: every fixed part of each text (between its placeholders)
    // among what the dialog's controls drew.
    void documents()
    {
        for (std::size_t s = 0; s < look_.screens.size(); ++s) {
            const ScreenInfo& screen = look_.screens[s];
            if (!screen.overlay || screen.root < 0 || static_cast<int>(s) < top_ ||
                look_.controls[static_cast<std::size_t>(screen.root)].order < 0)
                continue;
            std::wstring shown = L" ";
            for (std::size_t i = 0; i < look_.texts.size(); ++i) {
                const ControlInfo* c = control_of(look_.texts[i]);
                if (c != nullptr && c->screen_index == static_cast<int>(s) && area(glyphs_[i]) > 0)
                    shown += squeezed(look_.texts[i].drawn.text) + L" ";
            }
            for (const auto& [name, text] : screen.given) {
                std::wstring missing;
                std::wstring rest = text;
                while (!rest.empty() && missing.empty()) {
                    const std::size_t open = rest.find(L'%');
                    const std::size_t close = open == std::wstring::npos ? open : rest.find(L'%', open + 1);
                    const std::wstring part = squeezed(rest.substr(0, open));
                    if (!part.empty() && shown.find(part) == std::wstring::npos)
                        missing = part;
                    rest = close == std::wstring::npos ? std::wstring() : rest.substr(close + 1);
                }
                if (!missing.empty())
                    fail("document", screen.path, screen.path + "/@" + name,
                         "its text " + narrow(text) + " is not shown (" + narrow(missing) + " is nowhere)",
                         look_.controls[static_cast<std::size_t>(screen.root)].box);
            }
        }
    }

    const Look& look_;
    int top_ = 0;
    int hidden_ = 0; // the screens under it lie under a full screen: nothing of them shows
    std::vector<Rect> glyphs_;
    std::vector<Failure> failures_;
};

} // namespace

std::vector<Failure> check(const Look& look) { return Checker(look).run(); }

std::string describe(const std::string& look, const Failure& failure)
{
    return look + ": " + failure.rule + ": " + failure.screen + " " + failure.path + ": " + failure.figures;
}

bool write_marked(const std::filesystem::path& file, const Look& look, const std::vector<Failure>& failures)
{
    ImageLib::Image png;
    png.width = look.width;
    png.height = look.height;
    const std::size_t count = look.frame.size();
    png.pixels = new std::uint32_t[count];
    for (std::size_t i = 0; i < count; ++i)
        png.pixels[i] = 0xFF000000u | shown_rgb(look.frame[i]);
    const auto outline = [&](const Rect& r, std::uint32_t colour) {
        const Rect c = r.Intersection(Rect(0, 0, look.width, look.height));
        if (area(c) == 0)
            return;
        for (int x = c.x; x < c.x + c.width; ++x) {
            png.pixels[static_cast<std::size_t>(c.y) * static_cast<std::size_t>(look.width) + x] = colour;
            png.pixels[static_cast<std::size_t>(c.y + c.height - 1) * static_cast<std::size_t>(look.width) + x] =
                colour;
        }
        for (int y = c.y; y < c.y + c.height; ++y) {
            png.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(look.width) + c.x] = colour;
            png.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(look.width) + c.x + c.width - 1] = colour;
        }
    };
    for (const Failure& f : failures) {
        outline(f.other, 0xFFFFD800u);
        outline(f.box, 0xFFFF0000u);
    }
    std::filesystem::create_directories(file.parent_path());
    return ImageLib::WritePNGImage(file.string(), png);
}

} // namespace oxlin::brackenfold::readable
