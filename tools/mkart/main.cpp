// mkart: draws the game's pictures from recipes and writes them as PNG files, with the particle descriptions.
//
//     mkart RECIPES.xml OUTPUT_FOLDER [STAMP]
//
// A picture is either drawn: a hand-written SVG source (src="area/file.svg", beside the recipe file) rendered by
// librsvg at the recipe's size, or made by this program's own code from a few primitives (the fill pictures,
// masks, shadows and plain panels). Both go into a Kite::MemoryImage, with a noise generator seeded from the
// recipe file's seed and the picture's name, and out through ImageLib::WritePNGImage (which stores no time), so
// one recipe and its sources give the same bytes on every run. A recipe that cannot be used is reported as
// "RECIPES.xml:LINE: what" and the run stops there; the stamp file (optional) is written last, when all went
// well, so the build can tell a finished run, and lists the files written (relative to OUTPUT_FOLDER).
//
// What the game ships is drawn. This program's own code is the right maker only for what no drawing would do
// better: the atlases that lay drawn icons out, the frame strips cut from a drawing (<cels>, <plant> with src), the
// particle records (<psi>), the plain fills (<panel>, <bar>) and the soft shadows (<shadow>). Every other picture
// made from primitives (<gradient>, <product>, <comics>, <logo>, and <plant>, <cels>, <button>, <icon> or a
// storage's content without their source) is a placeholder, marked [placeholder] below: good for a sketch or a
// test's fixture, refused in the shipped recipe lists by the data lint.
//
// Recipes (children of <art seed="N">; those marked [src] take their picture from an SVG source when given one; "name" is the output path without extension, lower case; colours are
// "#rrggbb" or "#aarrggbb"; sizes in pixels):
//   <picture name w h src/>                              a drawn picture as it is
//   <gradient name w h from to vertical="1" grain="0"/>  a two-colour ramp, with grain when asked [placeholder]
//   <panel name w h fill border frame="3" top="0"/>      a framed panel, below a clear band "top" pixels high
//                                                       (for what a screen draws under its picture there)
//   <bar name w h frames cols fill border frame="1"/>  a progress bar filling from empty (the first cell) to full
//                                                       (the last) in a grid of cols columns, row by row
//   <button name w h fill border mark=""/>              four pictures name_normal, name_active, name_selected and
//                                                       name_disabled; mark="left" or "right" draws an arrow on them
//                                                       [src: the normal look; the others are lit, darkened, greyed]
//   <cels name w h frames body rows="1" directions="right up down right_up right_down"/>
//                                                       one grid of frames per direction: name/<direction>.png
//                                                       [src: the whole grid; "{direction}" in it names one each]
//   <plant name w h stages stem leaf flower/>           growth stages side by side [src: the whole strip;
//                                                       without it a placeholder]
//   <product name size color/>                          a round fruit with a highlight [placeholder]
//   <shadow name w h/>                                  a soft dark ellipse (the right tool for a shadow)
//   <storage name w h body content/>                    name.png (the back), name_content.png, name_mask.png
//                                                       [src: the back; content_src: the content; the mask is made]
//   <icon name size shape="circle|square|diamond|star|heart" color mark=""/>  [src]
//                                                       mark="house" or "sprout": that sign in dark ink on it
//   <comics name w h panels color grain="0"/>           a page of framed panels [placeholder]
//   <logo name w h color accent/>                       a banner of stripes with a disc [placeholder]
//   <atlas name cols="4"> <icon .../>... </atlas>        the icons in one texture name.png, each with its link
//                                                       file "<icon name>.ilnk" (all in the atlas's folder)
//   <psi name texture="..." emission lifetime life="min max" direction spread relative speed="min max"
//        gravity="min max" radial="min max" tangential="min max" size="start end var" spin="start end var"
//        color_start="r g b a" color_end="r g b a" color_var alpha_var/>   the 128-byte particle record name.psi
#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "appframework/codecs/image_files.h"
#include "appframework/image/memory_image.h"
#include "tools/mkart/recipe.h"
#include "tools/mkart/svg_picture.h"
#include "tools/text_lines.h"

namespace {

using namespace mkart;

void draw_picture(const Recipe& r, Noise&, const Out& out)
{
    if (!r.drawn())
        r.fail("a <picture> needs its \"src\"");
    Canvas c(r.size("w"), r.size("h"));
    c.paste(r.drawing(c.w(), c.h()), 0, 0, c.w(), c.h());
    c.write(out);
}

void draw_gradient(const Recipe& r, Noise& noise, const Out& out)
{
    Canvas c(r.size("w"), r.size("h"));
    const Rgba from = r.colour("from"), to = r.colour("to");
    const bool vertical = std::string(r.node().attribute("vertical").as_string("1")) != "0";
    for (int y = 0; y < c.h(); ++y)
        for (int x = 0; x < c.w(); ++x) {
            const double t =
                vertical ? (c.h() > 1 ? double(y) / (c.h() - 1) : 0) : (c.w() > 1 ? double(x) / (c.w() - 1) : 0);
            c.set(x, y, from.mix(to, t));
        }
    c.finish(noise, r.node().attribute("grain").as_int(0));
    c.write(out);
}

void draw_panel(Canvas& c, int x0, int w, int h, const Rgba& fill, const Rgba& border, int t, int y0 = 0)
{
    c.rect(x0, y0, w, h, fill);
    c.frame(x0, y0, w, h, t, border);
    if (w > 2 * t + 2 && h > 2 * t + 2)
        c.frame(x0 + t, y0 + t, w - 2 * t, h - 2 * t, 1, border.shade(60));
}

void draw_panel_recipe(const Recipe& r, Noise& noise, const Out& out)
{
    Canvas c(r.size("w"), r.size("h"));
    const int top = r.size("top", 0);
    if (top >= c.h())
        r.fail("\"top\" leaves no room for the panel");
    draw_panel(c, 0, c.w(), c.h() - top, r.colour("fill"), r.colour("border"), r.size("frame", 3), top);
    c.finish(noise, 2);
    c.write(out);
}

// A progress bar as an animation: cell f holds the bar f / (frames - 1) full, so that a screen scrubbing the
// animation by its progress shows that progress. Cells run down each column first, the order in which the
// framework numbers a grid's frames (frame = column x rows + row).
void draw_bar(const Recipe& r, Noise& noise, const Out& out)
{
    const int w = r.size("w"), h = r.size("h"), frames = r.size("frames"), cols = r.size("cols", frames);
    if (frames < 2)
        r.fail("a bar needs at least two frames");
    if (cols < 1)
        r.fail("\"cols\" must be at least 1");
    const int rows = (frames + cols - 1) / cols;
    Canvas c(w * cols, h * rows);
    const int t = r.size("frame", 1);
    for (int f = 0; f < frames; ++f) {
        const int filled = (w * f + (frames - 1) / 2) / (frames - 1);
        if (filled > 0)
            draw_panel(c, (f / rows) * w, filled, h, r.colour("fill"), r.colour("border"), t, (f % rows) * h);
    }
    c.finish(noise, 2);
    c.write(out);
}

// The four looks of a button, each a picture of its own beside the base name: name_normal, name_active (hovered),
// name_selected (pressed) and name_disabled, as the buttons' picture sets are named.
void draw_button(const Recipe& r, Noise& noise, const Out& out)
{
    const int w = r.size("w"), h = r.size("h");
    // A drawn button takes its colours from its drawing.
    const char* drawn = r.drawn() ? "#808080" : nullptr;
    const Rgba fill = r.colour("fill", drawn), border = r.colour("border", drawn);
    const Rgba grey{255, 128, 128, 128};
    const struct {
        const char* state;
        Rgba fill, border;
    } looks[4] = {{"normal", fill, border},
                  {"active", fill.shade(30), border},
                  {"selected", fill.shade(-30), border},
                  {"disabled", fill.mix(grey, 0.7), border.mix(grey, 0.7)}};
    // A button without a label carries its sign: an arrow to the left or right, in the paper's light colour.
    const std::string mark = r.word("mark");
    if (!mark.empty() && mark != "left" && mark != "right")
        r.fail("\"mark\" is not \"left\" or \"right\": \"" + mark + "\"");
    const std::vector<std::uint32_t> drawing = r.drawn() ? r.drawing(w, h) : std::vector<std::uint32_t>{};
    for (const auto& look : looks) {
        Canvas c(w, h);
        if (r.drawn()) {
            // The drawn normal look; hovered is lit, pressed darkened, disabled greyed, as the made ones are.
            c.paste(drawing, 0, 0, w, h);
            const std::string state = look.state;
            c.recolour([&](const Rgba& p) {
                return state == "active"     ? p.shade(24)
                       : state == "selected" ? p.shade(-28)
                       : state == "disabled" ? p.mix(Rgba{p.a, 150, 150, 150}, 0.65)
                                             : p;
            });
        } else {
            draw_panel(c, 0, w, h, look.fill, look.border, 2);
        }
        if (!mark.empty()) {
            const Rgba sign{255, 251, 245, 224};
            const int half = std::max(2, std::min(w, h) / 4);
            for (int dy = -half; dy <= half; ++dy) {
                const int length = half - std::abs(dy);
                for (int dx = 0; dx <= length; ++dx) {
                    const int x = mark == "right" ? w / 2 - half / 2 + dx : w / 2 + half / 2 - dx;
                    c.set(x, h / 2 + dy, sign);
                }
            }
        }
        if (!r.drawn())
            c.finish(noise, 2);
        c.write(out.parent_path() / (out.stem().string() + "_" + look.state + ".png"));
    }
}

void draw_creature(Canvas& c, int x0, int w, int h, const Rgba& body, int frame, int direction)
{
    const double bob = (frame % 2) * 2.0;
    const double cx = x0 + w / 2.0, cy = h * 0.6 - bob;
    c.ellipse(cx, h - 3.0, w * 0.35, 3.0, Rgba{90, 0, 0, 0});
    c.ellipse(cx, cy, w * 0.35, h * 0.3, body);
    // The head leans the way the creature looks, so each direction reads differently.
    const double dx = (direction - 2) * w * 0.1;
    c.ellipse(cx + dx, cy - h * 0.25, w * 0.18, h * 0.16, body.shade(-40));
    c.ellipse(cx + dx - 2, cy - h * 0.28, 1.5, 1.5, Rgba{255, 255, 255, 255});
    c.ellipse(cx + dx + 2, cy - h * 0.28, 1.5, 1.5, Rgba{255, 255, 255, 255});
}

void draw_cels(const Recipe& r, Noise& noise, const Out& out)
{
    const int w = r.size("w"), h = r.size("h"), frames = r.size("frames"), rows = r.size("rows", 1);
    const Rgba body = r.colour("body", r.drawn() ? "#808080" : nullptr);
    std::istringstream words(r.node().attribute("directions").as_string("right up down right_up right_down"));
    int d = 0;
    for (std::string direction; words >> direction; ++d) {
        // Frames fill a grid of rows x columns of equal cells down each column first, as the framework numbers
        // them.
        const int cols = (frames + rows - 1) / rows;
        Canvas c(w * cols, h * rows);
        if (r.drawn()) {
            c.paste(r.drawing(c.w(), c.h(), direction), 0, 0, c.w(), c.h());
            c.write(out.parent_path() / out.stem() / (direction + ".png"));
            continue;
        }
        for (int f = 0; f < frames; ++f) {
            Canvas cell(w, h);
            draw_creature(cell, 0, w, h, body, f, d);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t p = cell.get(x, y);
                    c.set((f / rows) * w + x, (f % rows) * h + y,
                          Rgba{static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 255),
                               static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)});
                }
        }
        c.finish(noise, 4);
        c.write(out.parent_path() / out.stem() / (direction + ".png"));
    }
    if (d == 0)
        r.fail("no directions");
}

void draw_plant(const Recipe& r, Noise& noise, const Out& out)
{
    const int w = r.size("w"), h = r.size("h"), stages = r.size("stages");
    const Rgba stem = r.colour("stem", "#2f7d32"), leaf = r.colour("leaf", "#4caf50"),
               flower = r.colour("flower", r.drawn() ? "#808080" : nullptr);
    Canvas c(w * stages, h);
    if (r.drawn()) {
        c.paste(r.drawing(c.w(), c.h()), 0, 0, c.w(), c.h());
        c.write(out);
        return;
    }
    for (int s = 0; s < stages; ++s) {
        const double grown = double(s + 1) / stages;
        const int x0 = s * w, top = static_cast<int>(h - h * 0.85 * grown);
        c.rect(x0 + w / 2 - 1, top, 3, h - top, stem);
        c.ellipse(x0 + w * 0.35, h - (h - top) * 0.4, w * 0.15 * grown + 1, h * 0.06 + 1, leaf);
        c.ellipse(x0 + w * 0.65, h - (h - top) * 0.55, w * 0.15 * grown + 1, h * 0.06 + 1, leaf);
        if (s == stages - 1)
            c.ellipse(x0 + w / 2.0, top + 2, w * 0.2, w * 0.2, flower);
    }
    c.finish(noise, 3);
    c.write(out);
}

void draw_product(const Recipe& r, Noise& noise, const Out& out)
{
    const int s = r.size("size");
    Canvas c(s, s);
    const Rgba colour = r.colour("color");
    c.ellipse(s / 2.0, s / 2.0, s / 2.0 - 1, s / 2.0 - 1, colour.shade(-50));
    c.ellipse(s / 2.0, s / 2.0, s / 2.0 - 2, s / 2.0 - 2, colour);
    c.ellipse(s * 0.38, s * 0.35, s * 0.12, s * 0.1, colour.shade(80));
    c.finish(noise, 2);
    c.write(out);
}

void draw_shadow(const Recipe& r, Noise&, const Out& out)
{
    Canvas c(r.size("w"), r.size("h"));
    for (int ring = 0; ring < 4; ++ring)
        c.ellipse(c.w() / 2.0, c.h() / 2.0, c.w() / 2.0 - ring * c.w() / 10.0, c.h() / 2.0 - ring * c.h() / 10.0,
                  Rgba{30 + ring * 25, 0, 0, 0});
    c.write(out);
}

void draw_storage(const Recipe& r, Noise& noise, const Out& out)
{
    const int w = r.size("w"), h = r.size("h");
    const Rgba body = r.colour("body", r.drawn() ? "#808080" : nullptr);
    const Rgba content = r.colour("content", r.node().attribute("content_src") ? "#808080" : nullptr);
    Canvas back(w, h), fill(w, h), mask(w, h);
    if (r.drawn()) {
        back.paste(r.drawing(w, h), 0, 0, w, h);
    } else {
        draw_panel(back, 0, w, h, body, body.shade(-60), 2);
        for (int y = 4; y < h; y += 6)
            back.rect(2, y, w - 4, 1, body.shade(-25));
        back.finish(noise, 3);
    }
    if (r.node().attribute("content_src")) {
        // A drawn content (water with its glints, a heap of flowers) inside the same inset the mask lets through.
        const Recipe drawn_content(r.node(), "content_src");
        fill.paste(drawn_content.drawing(w, h), 0, 0, w, h);
    } else {
        fill.rect(3, 3, w - 6, h - 6, content);
    }
    mask.rect(3, 3, w - 6, h - 6, Rgba{255, 255, 255, 255});
    if (!r.node().attribute("content_src"))
        fill.finish(noise, 5);
    back.write(out);
    Out path = out;
    fill.write(path.replace_filename(out.stem().string() + "_content.png"));
    mask.write(path.replace_filename(out.stem().string() + "_mask.png"));
}

// An icon of the recipe at (x0, y0) of the canvas.
void paint_icon(const Recipe& r, Canvas& c, int x0, int y0)
{
    const int s = r.size("size");
    if (r.drawn()) {
        c.paste(r.drawing(s, s), x0, y0, s, s);
        return;
    }
    const Rgba colour = r.colour("color");
    const std::string shape = r.node().attribute("shape").as_string("circle");
    const double m = s / 2.0;
    if (shape == "circle") {
        c.ellipse(x0 + m, y0 + m, m - 1, m - 1, colour.shade(-60));
        c.ellipse(x0 + m, y0 + m, m - 3, m - 3, colour);
    } else if (shape == "square") {
        c.rect(x0 + 1, y0 + 1, s - 2, s - 2, colour.shade(-60));
        c.rect(x0 + 3, y0 + 3, s - 6, s - 6, colour);
    } else if (shape == "diamond" || shape == "star") {
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                const double dx = std::fabs(x + 0.5 - m), dy = std::fabs(y + 0.5 - m);
                const bool in = shape == "diamond" ? dx + dy <= m - 1 : (dx * dy <= m * m * 0.06) || dx + dy <= m * 0.5;
                if (in)
                    c.set(x0 + x, y0 + y, colour);
            }
    } else if (shape == "heart") {
        // The curve (x² + y² - 1)³ ≤ x² y³ over [-1.25, 1.25], pointing down, with a darker rim.
        auto inside = [&](double x, double y, double scale) {
            const double u = (x + 0.5 - m) / m * 1.25 / scale, v = -((y + 0.5 - m) / m * 1.25 / scale) + 0.15;
            const double a = u * u + v * v - 1.0;
            return a * a * a - u * u * v * v * v <= 0.0;
        };
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                if (inside(x, y, 0.8))
                    c.set(x0 + x, y0 + y, colour);
                else if (inside(x, y, 1.0))
                    c.set(x0 + x, y0 + y, colour.shade(-60));
            }
    } else {
        r.fail("unknown icon shape \"" + shape + "\"");
    }
    // A sign in dark ink, so that the icon reads as something to press even where its colour is close to what lies
    // around it.
    const std::string mark = r.node().attribute("mark").as_string("");
    const Rgba ink = colour.shade(-150);
    const int u = std::max(1, s / 16);
    if (mark == "house") {
        for (int y = 0; y < 4 * u; ++y)
            c.rect(x0 + 8 * u - y - u, y0 + 4 * u + y, 2 * (y + u), 1, ink);
        c.rect(x0 + 5 * u, y0 + 8 * u, 6 * u, 4 * u, ink);
    } else if (mark == "sprout") {
        c.rect(x0 + 7 * u + u / 2, y0 + 6 * u, u, 7 * u, ink);
        c.ellipse(x0 + 6 * u, y0 + 6 * u, 2.5 * u, 1.5 * u, ink);
        c.ellipse(x0 + 10 * u, y0 + 7 * u, 2.5 * u, 1.5 * u, ink);
    } else if (!mark.empty()) {
        r.fail("unknown icon mark \"" + mark + "\"");
    }
}

void draw_icon(const Recipe& r, Noise& noise, const Out& out)
{
    const int s = r.size("size");
    Canvas c(s, s);
    paint_icon(r, c, 0, 0);
    if (!r.drawn())
        c.finish(noise, 2);
    c.write(out);
}

// Written beside its place and renamed into it, so a failed run never leaves half a file under the name.
void write_text(const Out& path, const std::string& text)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    const Out temp = path.string() + ".tmp";
    {
        std::ofstream file(temp, std::ios::binary);
        file << text;
        if (!file)
            throw std::runtime_error("cannot write " + temp.string());
    }
    std::filesystem::rename(temp, path);
    written().push_back(path);
}

// Icons packed into one texture, each standing for its own picture through a link file beside it
// ("<icon name>.ilnk": its rectangle in the texture, and the texture's name in the same folder).
void draw_atlas(const Recipe& r, Noise& noise, const Out& out)
{
    const int cols = r.size("cols", 4);
    std::vector<pugi::xml_node> icons;
    int cell = 1;
    const std::string folder = r.name().substr(0, r.name().rfind('/') + 1);
    for (pugi::xml_node child : r.node().children()) {
        if (child.type() != pugi::node_element)
            continue;
        const Recipe icon(child);
        if (std::string(child.name()) != "icon")
            icon.fail("an atlas holds only <icon> recipes");
        if (icon.name().substr(0, icon.name().rfind('/') + 1) != folder)
            icon.fail("the icon \"" + icon.name() + "\" is not in the atlas's folder \"" + folder + "\"");
        cell = std::max(cell, icon.size("size"));
        icons.push_back(child);
    }
    if (icons.empty())
        r.fail("an empty atlas");
    const int rows =
        static_cast<int>((icons.size() + static_cast<std::size_t>(cols) - 1) / static_cast<std::size_t>(cols));
    Canvas c(cell * std::min<int>(cols, static_cast<int>(icons.size())), cell * rows);
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const Recipe icon(icons[i]);
        const int x = static_cast<int>(i % static_cast<std::size_t>(cols)) * cell;
        const int y = static_cast<int>(i / static_cast<std::size_t>(cols)) * cell;
        paint_icon(icon, c, x, y);
        const int s = icon.size("size");
        Out link = out.parent_path() / (icon.name().substr(folder.size()) + ".ilnk");
        write_text(link, "rect=" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(s) + "," +
                             std::to_string(s) + "\r\ntexture=" + out.filename().string() + "\r\n");
    }
    c.finish(noise, 2);
    c.write(out);
}

void draw_comics(const Recipe& r, Noise& noise, const Out& out)
{
    const int w = r.size("w"), h = r.size("h"), panels = r.size("panels");
    const Rgba colour = r.colour("color");
    Canvas c(w, h);
    c.rect(0, 0, w, h, Rgba{255, 245, 240, 225});
    const int rows = (panels + 1) / 2;
    for (int p = 0; p < panels; ++p) {
        const int pw = w / 2 - 12, ph = h / rows - 12;
        const int x = 8 + (p % 2) * (w / 2), y = 8 + (p / 2) * (h / rows);
        c.rect(x, y, pw, ph, colour.shade(p * 15));
        c.frame(x, y, pw, ph, 3, Rgba{255, 30, 30, 30});
        c.ellipse(x + pw * 0.5, y + ph * 0.6, pw * 0.15, ph * 0.25, colour.shade(-70));
    }
    c.finish(noise, r.node().attribute("grain").as_int(0));
    c.write(out);
}

void draw_logo(const Recipe& r, Noise& noise, const Out& out)
{
    const int w = r.size("w"), h = r.size("h");
    const Rgba colour = r.colour("color"), accent = r.colour("accent");
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        c.rect(0, y, w, 1, (y / 8) % 2 ? colour : colour.shade(20));
    c.ellipse(w / 2.0, h / 2.0, h * 0.35, h * 0.35, accent);
    c.frame(0, 0, w, h, 4, accent.shade(-50));
    c.finish(noise, 2);
    c.write(out);
}

void put_f32(std::uint8_t* at, float v)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

void write_psi(const Recipe& r, Noise&, const Out& out)
{
    std::uint8_t record[128] = {};
    const pugi::xml_node& n = r.node();
    const int emission = n.attribute("emission").as_int(50);
    for (int i = 0; i < 4; ++i)
        record[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(emission) >> (8 * i));
    put_f32(record + 8, n.attribute("lifetime").as_float(-1));
    const auto life = r.floats("life", 2, "1 2");
    put_f32(record + 12, life[0]);
    put_f32(record + 16, life[1]);
    put_f32(record + 20, n.attribute("direction").as_float(0));
    put_f32(record + 24, n.attribute("spread").as_float(6.2831853f));
    record[28] = n.attribute("relative").as_bool(false) ? 1 : 0;
    // The stored speeds and accelerations are a hundred times the pixels per second the recipe gives; the loader
    // divides them back.
    int at = 32;
    for (const char* key : {"speed", "gravity", "radial", "tangential"}) {
        const auto v = r.floats(key, 2, "0 0");
        put_f32(record + at, v[0] * 100.0f);
        put_f32(record + at + 4, v[1] * 100.0f);
        at += 8;
    }
    for (const char* key : {"size", "spin"}) {
        const auto v = r.floats(key, 3, key == std::string("size") ? "1 1 0" : "0 0 0");
        for (float f : v) {
            put_f32(record + at, f);
            at += 4;
        }
    }
    for (const char* key : {"color_start", "color_end"}) {
        for (float f : r.floats(key, 4, "1 1 1 1")) {
            put_f32(record + at, f);
            at += 4;
        }
    }
    put_f32(record + 120, n.attribute("color_var").as_float(0));
    put_f32(record + 124, n.attribute("alpha_var").as_float(0));
    write_text(out, std::string(reinterpret_cast<const char*>(record), sizeof record));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: mkart RECIPES.xml OUTPUT_FOLDER [STAMP]\n");
        return 2;
    }
    const std::string input = argv[1];
    const Out root = argv[2];
    std::ifstream file(input, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Recipe::art_root() = std::filesystem::absolute(input).parent_path();
    try {
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
        if (!parsed)
            throw Fault(parsed.offset, parsed.description());
        const pugi::xml_node art = doc.child("art");
        if (!art)
            throw Fault(0, "the document is not <art>");
        const std::uint32_t seed = static_cast<std::uint32_t>(art.attribute("seed").as_uint(1));
        using Draw = void (*)(const Recipe&, Noise&, const Out&);
        struct Kind {
            const char* tag;
            Draw draw;
            const char* extension;
        };
        static const Kind kinds[] = {
            {"gradient", draw_gradient, ".png"}, {"panel", draw_panel_recipe, ".png"},
            {"bar", draw_bar, ".png"},           {"button", draw_button, ".png"},
            {"cels", draw_cels, ".png"},         {"plant", draw_plant, ".png"},
            {"product", draw_product, ".png"},   {"shadow", draw_shadow, ".png"},
            {"storage", draw_storage, ".png"},   {"icon", draw_icon, ".png"},
            {"comics", draw_comics, ".png"},     {"logo", draw_logo, ".png"},
            {"psi", write_psi, ".psi"},          {"atlas", draw_atlas, ".png"},
            {"picture", draw_picture, ".png"},
        };
        // Every recipe is checked before anything is drawn, so a fault leaves no half-made set behind.
        std::vector<std::pair<const Kind*, pugi::xml_node>> work;
        for (pugi::xml_node node : art.children()) {
            if (node.type() != pugi::node_element)
                continue;
            const Kind* kind = nullptr;
            for (const Kind& k : kinds)
                if (std::strcmp(k.tag, node.name()) == 0)
                    kind = &k;
            if (kind == nullptr)
                throw Fault(node.offset_debug(), "unknown recipe <" + std::string(node.name()) + ">");
            Recipe(node).name();
            Recipe(node).source();
            Recipe(node, "content_src").source();
            for (pugi::xml_node child : node.children())
                if (child.type() == pugi::node_element)
                    Recipe(child).source();
            work.emplace_back(kind, node);
        }
        for (auto& [kind, node] : work) {
            const Recipe recipe(node);
            const std::string name = recipe.name();
            Noise noise(seed, name);
            kind->draw(recipe, noise, root / (name + kind->extension));
        }
        if (argc == 4) {
            const std::filesystem::path stamp = argv[3];
            if (stamp.has_parent_path())
                std::filesystem::create_directories(stamp.parent_path());
            std::ofstream list(argv[3]);
            for (const std::filesystem::path& file : written())
                list << std::filesystem::relative(file, root).generic_string() << "\n";
        }
    } catch (const Fault& fault) {
        std::fprintf(stderr, "%s:%d: %s\n", input.c_str(), tools::line_of(text, fault.offset), fault.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", input.c_str(), error.what());
        return 1;
    }
    return 0;
}
