#pragma once
// The readable-screens check: one look at what the game has on the window, held to the rules a player reading it
// needs. The look draws the widget tree twice into memory, once whole and once with every text left out, with the
// drawing record on (appframework/image/drawing_record_testing.h): so each text is known by its string, box, size,
// colour and control, and the pixels behind its glyphs are known as they are. The control tree is read beside it
// from the screen stack: path, box, shown, enabled, button or balloon, picture or label.
//
// The rules:
// - contrast: each text against the pixels behind its glyphs, 4.5:1 (3:1 at 18 px to the em and more) by WCAG 2's
//   formula on relative luminance, reached by nine in ten of its glyph pixels; a button greyed on its own (not
//   closed by a disabled parent) is read too;
// - fit: a text inside its control (a button's label a margin inside its picture's frame), a control inside its
//   parent; no two texts of different controls of one screen overlap;
// - apart: two texts side by side on one line keep half a line between them, two buttons of one screen a gap;
// - buttons: each shown, enabled button shows a picture or a label, and a labelled one looks like a button: a
//   filled shape or a frame behind its words, not plain words on what lies around it;
// - empty: a balloon or tooltip shows a text (a frame with no words in it tells nothing);
// - covers: a balloon or tooltip covers no enabled button and no text of the screens under it other than what it
//   points at; nothing of a screen under an overlay draws above the overlay's root;
// - keys: no text key ("root/...") reaches the window as text;
// - documents: a dialog (an overlay the player works with) shows every text its language document gives its
//   element and that the game asked for, its placeholders standing for anything.
// What lies under the topmost overlay is dimmed and closed on purpose: it is held only to the rules of what covers
// it and to the keys rule.
// The missing lookups (oxlin_kite/gui/skins/missing_lookups.h) are reported by the caller at the end of a run.
//
// Each failure names the screen, the control's path and the figures; a look with failures is written as a PNG
// with the boxes marked (red: the failing one, yellow: what it meets).
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "appframework/base/rect.h"
#include "appframework/image/drawing_record_testing.h"

namespace Kite {
class WidgetManager;
}
namespace oxlin::kite {
class ScreenSystem;
}

namespace oxlin::brackenfold::readable {

struct ControlInfo {
    std::string path;      // the skin path, or the parent's path and the type where the control has none
    std::string screen;    // the skin path of its screen
    int screen_index = -1; // in the stack, bottom first; -1: on no screen
    int parent = -1;       // index in the look's controls
    Kite::Rect box;
    int order = -1;      // in the drawing; -1: not drawn
    int last_order = -1; // the last thing drawn inside it
    bool enabled = true;
    bool greyed = false; // a button disabled on its own inside an enabled parent (not closed by it)
    bool button = false;
    bool has_picture = false;
    bool check_box = false; // a box the player ticks: the box is its look, the words beside it its name
    bool balloon = false;   // a tooltip or a tutorial balloon
    bool has_point = false; // a balloon's point: what it points at
    int point_x = 0;
    int point_y = 0;
    const void* widget = nullptr;
};

struct ScreenInfo {
    std::string path;
    bool overlay = false;
    bool backed = false; // its root draws a picture of its own behind everything on it
    int root = -1;       // index of its root control
    // The texts the language document gives the screen's own element ("<path>/@<name>") and that were asked for
    // while the texts' reads were kept (kite::testing::keep_text_reads), as the document has them, placeholders
    // and all.
    std::vector<std::pair<std::string, std::wstring>> given;
};

struct TextInfo {
    Kite::testing::DrawnText drawn;
    int control = -1; // the control that drew it
};

struct Look {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> frame;    // 0xAARRGGBB, as drawn
    std::vector<std::uint32_t> backdrop; // the same with no text
    std::vector<ScreenInfo> screens;
    std::vector<ControlInfo> controls;
    std::vector<TextInfo> texts;
};

struct Failure {
    std::string
        rule; // "contrast", "fit", "overlap", "apart", "button", "cover", "empty", "veil", "key", "document", "missing"
    std::string screen;
    std::string path;
    std::string figures;
    Kite::Rect box;
    Kite::Rect other;
};

// The look at the widget manager's tree now, its screens from the screen system (may be null).
Look take_look(Kite::WidgetManager& manager, kite::ScreenSystem* screens, const std::string& name);
// The rules held to one look.
std::vector<Failure> check(const Look& look);

// WCAG 2: the relative luminance of an sRGB colour and the contrast ratio of two luminances.
double luminance(std::uint32_t rgb);
double contrast_ratio(double a, double b);

// One line per failure: "<look>: <rule>: <screen> <path>: <figures>".
std::string describe(const std::string& look, const Failure& failure);
// The look's frame with the failures' boxes marked, as a PNG.
bool write_marked(const std::filesystem::path& file, const Look& look, const std::vector<Failure>& failures);

} // namespace oxlin::brackenfold::readable
