// The drawing tool's common parts: a recipe (one element of an art list, with its attributes and its SVG
// drawing), the canvas it paints on and writes as PNG, its seeded noise and colours, and the record of every file
// a run writes.
#pragma once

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
#include "tools/mkart/svg_picture.h"

namespace mkart {

struct Fault : std::runtime_error {
    Fault(std::ptrdiff_t at, const std::string& what) : std::runtime_error(what), offset(at) {}
    std::ptrdiff_t offset;
};

// The noise of one picture: the C library's generator, seeded from the file's seed and the picture's name.
class Noise {
public:
    Noise(std::uint32_t seed, const std::string& name) : state_(seed)
    {
        for (unsigned char c : name)
            state_ = state_ * 31u + c;
    }
    int next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }
    // -amount..amount
    int jitter(int amount) { return amount == 0 ? 0 : next() % (2 * amount + 1) - amount; }

private:
    std::uint32_t state_;
};

struct Rgba {
    int a = 255, r = 0, g = 0, b = 0;
    std::uint32_t pack() const
    {
        auto c = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
        return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
    }
    Rgba shade(int d) const { return {a, r + d, g + d, b + d}; }
    Rgba mix(const Rgba& o, double t) const
    {
        auto l = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
        return {l(a, o.a), l(r, o.r), l(g, o.g), l(b, o.b)};
    }
};

// Every file this run wrote, for the stamp: the build removes what no recipe makes any more.
inline std::vector<std::filesystem::path>& written()
{
    static std::vector<std::filesystem::path> files;
    return files;
}

class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h)
    {
        image_.Create(w, h);
        bits_ = image_.GetBits();
        std::fill(bits_, bits_ + static_cast<std::size_t>(w) * h, 0u);
    }
    int w() const { return w_; }
    int h() const { return h_; }
    void set(int x, int y, const Rgba& c)
    {
        if (x >= 0 && y >= 0 && x < w_ && y < h_)
            bits_[static_cast<std::size_t>(y) * w_ + x] = c.pack();
    }
    std::uint32_t get(int x, int y) const { return bits_[static_cast<std::size_t>(y) * w_ + x]; }
    void rect(int x0, int y0, int rw, int rh, const Rgba& c)
    {
        for (int y = y0; y < y0 + rh; ++y)
            for (int x = x0; x < x0 + rw; ++x)
                set(x, y, c);
    }
    void frame(int x0, int y0, int rw, int rh, int t, const Rgba& c)
    {
        rect(x0, y0, rw, t, c);
        rect(x0, y0 + rh - t, rw, t, c);
        rect(x0, y0, t, rh, c);
        rect(x0 + rw - t, y0, t, rh, c);
    }
    // A filled ellipse in the box, alpha scaled by the colour's own.
    void ellipse(double cx, double cy, double rx, double ry, const Rgba& c)
    {
        if (rx <= 0 || ry <= 0)
            return;
        for (int y = static_cast<int>(cy - ry); y <= static_cast<int>(cy + ry) + 1; ++y)
            for (int x = static_cast<int>(cx - rx); x <= static_cast<int>(cx + rx) + 1; ++x) {
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1.0)
                    set(x, y, c);
            }
    }
    // Pixels of w x h at (x0, y0), over what is there (straight alpha).
    void paste(const std::vector<std::uint32_t>& pixels, int x0, int y0, int pw, int ph)
    {
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                const std::uint32_t p = pixels[static_cast<std::size_t>(y) * pw + x];
                if ((p >> 24) != 0)
                    set(x0 + x, y0 + y, unpack(p));
            }
    }
    // Every colour moved by f (alpha kept): a lit, darkened or greyed look of a drawn picture.
    template <class F>
    void recolour(F f)
    {
        for (std::size_t i = 0; i < static_cast<std::size_t>(w_) * h_; ++i)
            if ((bits_[i] >> 24) != 0)
                bits_[i] = f(unpack(bits_[i])).pack();
    }
    static Rgba unpack(std::uint32_t p)
    {
        return Rgba{static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
                    static_cast<int>(p & 255)};
    }
    void finish(Noise& noise, int grain)
    {
        if (grain <= 0)
            return;
        for (std::size_t i = 0; i < static_cast<std::size_t>(w_) * h_; ++i) {
            const std::uint32_t p = bits_[i];
            if ((p >> 24) == 0)
                continue;
            const int d = noise.jitter(grain);
            Rgba c{static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 255) + d,
                   static_cast<int>((p >> 8) & 255) + d, static_cast<int>(p & 255) + d};
            bits_[i] = c.pack();
        }
    }
    void write(const std::filesystem::path& path)
    {
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path());
        ImageLib::Image out;
        out.width = w_;
        out.height = h_;
        out.pixels = new std::uint32_t[static_cast<std::size_t>(w_) * h_];
        std::memcpy(out.pixels, bits_, static_cast<std::size_t>(w_) * h_ * 4);
        if (!ImageLib::WritePNGImage(path.string(), out))
            throw std::runtime_error("cannot write " + path.string());
        written().push_back(path);
    }

private:
    int w_, h_;
    Kite::MemoryImage image_;
    std::uint32_t* bits_ = nullptr;
};

class Recipe {
public:
    // source_key names the attribute that holds the drawing ("src", or another of a recipe with two drawings).
    explicit Recipe(const pugi::xml_node& node, const char* source_key = "src") : node_(node), key_(source_key) {}
    [[noreturn]] void fail(const std::string& what) const { throw Fault(node_.offset_debug(), what); }
    std::string name() const
    {
        std::string n = node_.attribute("name").value();
        if (n.empty())
            fail("<" + std::string(node_.name()) + "> has no name");
        for (char c : n)
            if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
                  c == '_' || c == '/'))
                fail("name \"" + n + "\" is not lower-case letters, digits, '_' and '/'");
        if (n.front() == '/' || n.find("//") != std::string::npos)
            fail("name \"" + n + "\" is not a relative path");
        return n;
    }
    // An optional attribute's text ("" when absent).
    std::string word(const char* key) const { return node_.attribute(key).value(); }
    int size(const char* key, int fallback = -1) const
    {
        const pugi::xml_attribute a = node_.attribute(key);
        if (!a) {
            if (fallback < 0)
                fail(std::string("missing \"") + key + "\"");
            return fallback;
        }
        char* end = nullptr;
        const long v = std::strtol(a.value(), &end, 10);
        if (*a.value() == '\0' || *end != '\0' || v < 1 || v > 4096)
            fail(std::string("\"") + key + "\" is not a size from 1 to 4096: \"" + a.value() + "\"");
        return static_cast<int>(v);
    }
    Rgba colour(const char* key, const char* fallback = nullptr) const
    {
        std::string text = node_.attribute(key) ? node_.attribute(key).value() : fallback ? fallback : "";
        if (text.empty())
            fail(std::string("missing colour \"") + key + "\"");
        const bool ok = text[0] == '#' && (text.size() == 7 || text.size() == 9) &&
                        text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!ok)
            fail(std::string("\"") + key + "\" is not a colour #rrggbb or #aarrggbb: \"" + text + "\"");
        const std::uint32_t v = static_cast<std::uint32_t>(std::stoul(text.substr(1), nullptr, 16));
        Rgba c;
        c.a = text.size() == 9 ? static_cast<int>(v >> 24) : 255;
        c.r = static_cast<int>((v >> 16) & 255);
        c.g = static_cast<int>((v >> 8) & 255);
        c.b = static_cast<int>(v & 255);
        return c;
    }
    std::vector<float> floats(const char* key, std::size_t count, const char* fallback) const
    {
        std::istringstream in(node_.attribute(key) ? node_.attribute(key).value() : fallback);
        std::vector<float> values;
        float v = 0;
        while (in >> v)
            values.push_back(v);
        if (values.size() != count || !in.eof())
            fail(std::string("\"") + key + "\" needs " + std::to_string(count) + " numbers");
        return values;
    }
    const pugi::xml_node& node() const { return node_; }
    bool drawn() const { return node_.attribute(key_); }
    // The recipe's SVG source at w x h ("{direction}" in its name replaced by the given word).
    std::vector<std::uint32_t> drawing(int w, int h, const std::string& direction = "") const
    {
        std::string src = source();
        if (const auto at = src.find("{direction}"); at != std::string::npos)
            src.replace(at, 11, direction);
        try {
            return mkart::render_svg(art_root() / src, w, h);
        } catch (const mkart::SvgError& error) {
            fail(error.what());
        }
    }
    // The checked "src": a relative .svg path that stays in the recipe's folder; "" when there is none.
    std::string source() const
    {
        const std::string src = word(key_);
        if (drawn() &&
            (src.empty() || src.front() == '/' || src.find("..") != std::string::npos || !src.ends_with(".svg")))
            fail("\"" + std::string(key_) + "\" is not an .svg file under the recipe's folder: \"" + src + "\"");
        if (drawn() && src.find("{direction}") == std::string::npos && !std::filesystem::exists(art_root() / src))
            fail("the drawing \"" + src + "\" does not exist");
        return src;
    }
    // The folder of the recipe file, where the sources of the drawn pictures lie.
    static std::filesystem::path& art_root()
    {
        static std::filesystem::path root;
        return root;
    }

private:
    pugi::xml_node node_;
    const char* key_;
};

using Out = std::filesystem::path;

} // namespace mkart
