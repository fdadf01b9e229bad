#pragma once
// What the person's driver knows of the game without looking inside it: the pictures of our data set (to know
// a screen by what it shows) and the skin documents (to know where a control lies). Both are read from the
// built data folder, so that a change of a picture or of a layout moves the scripts with it.
#include <filesystem>
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "tests/game/person/desktop.h"

namespace oxlin::brackenfold::person {

// A picture of the data set, 0xAARRGGBB.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Two numbers of a document's attribute ("250; 250" or "250 250"), or one (the second 0).
std::optional<std::pair<int, int>> parse_numbers(const char* text);

std::optional<Picture> read_png(const std::filesystem::path& file);
void write_png(const Frame& frame, const std::filesystem::path& file);

// The share (0..1) of the picture's opaque pixels, on a sparse grid, that the frame shows at (x, y) within the
// tolerance per channel. Pixels outside the frame count as different.
double match(const Frame& frame, const Picture& picture, int x, int y, int tolerance = 24, int step = 7);
// The share of the frame's pixels in the area, on a sparse grid, within the tolerance of the colour.
double share_of_colour(const Frame& frame, const Rect& area, std::uint32_t rgb, int tolerance = 24);
// Where the picture lies in the area of the frame (its top-left corner), found on a coarse walk and then
// refined; none when no place matches at least the share asked. With "unlike", a place where that frame already
// showed the picture does not count (a new picture among old ones of the same look).
std::optional<std::pair<int, int>> find_picture(const Frame& frame, const Picture& picture, const Rect& area,
                                                double share = 0.9, const Frame* unlike = nullptr);

// The skin documents of the built data set: controls' places by their paths ("root/main_menu/adventure").
class Skin {
public:
    explicit Skin(const std::filesystem::path& data_dir);

    // The control's rectangle in the game's 800 x 600 area: its own position and dimensions plus the positions of
    // the elements above it; an element with dimensions but no position stands in the middle of the area (the
    // overlays: dialogs and balloons).
    std::optional<Rect> rect(const std::string& path) const;
    // The centre of that rectangle; a control without dimensions of its own takes those of the picture given.
    std::optional<std::pair<int, int>> centre(const std::string& path, const Picture* picture = nullptr) const;
    // One attribute of the element at the path, as two numbers ("250; 250") or one.
    std::optional<std::pair<int, int>> pair(const std::string& path, const char* attribute) const;
    std::optional<int> number(const std::string& path, const char* attribute) const;
    // A position the language's picture skin gives ("root/bouquets_screen/bouquet_points/bp1"): the places of
    // what a screen draws without a control of its own (the bouquets' slots, the basket).
    std::optional<std::pair<int, int>> picture_place(const std::string& path) const;

    const std::filesystem::path& data_dir() const { return data_dir_; }
    // A picture of the data set by its path under data/ ("buttons/back_normal").
    Picture picture(const std::string& name) const;

private:
    pugi::xml_node find(const std::string& path) const;

    std::filesystem::path data_dir_;
    pugi::xml_document language_;
    pugi::xml_document common_;
    pugi::xml_document pictures_;
};

} // namespace oxlin::brackenfold::person
