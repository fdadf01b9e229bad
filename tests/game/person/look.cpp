/*
 * Turns screen frames and the game's own data into answers about what stands where. Pixels are
 * compared channel by channel with a tolerance: one picture can be scored at a given place, or the
 * best place for it sought within an area. The skin's side loads three XML documents once, at
 * construction, and each later lookup walks them by a slash-separated path to get places and sizes
 * in the 800 by 600 game area. What a lookup cannot find comes back as an empty optional, while
 * missing documents or an unreadable skin picture throw.
 */
#include "tests/game/person/look.h"

#include <png.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace oxlin::brackenfold::person {

namespace {

// The worst single channel decides, and the tolerance itself still passes. The top byte is left
// out, so a frame's pixel can be compared with a picture's whatever alpha either holds.
bool near(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

std::vector<std::string> split_path(const std::string& path)
{
    std::vector<std::string> parts;
    std::stringstream in(path);
    for (std::string part; std::getline(in, part, '/');)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

} // namespace

// Reads "24;120" as 24 and 120, and a lone "24" as 24 and 0. Only semicolons and spaces are
// skipped between the two. Null is accepted because the callers pass an absent attribute's text
// straight in.
std::optional<std::pair<int, int>> parse_numbers(const char* text)
{
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    char* end = nullptr;
    const long a = std::strtol(text, &end, 10);
    if (end == text)
        return std::nullopt;
    while (*end == ';' || *end == ' ')
        ++end;
    char* end2 = nullptr;
    const long b = std::strtol(end, &end2, 10);
    return std::make_pair(int(a), end2 == end ? 0 : int(b));
}

namespace {

constexpr int game_width = 800;
constexpr int game_height = 600;

} // namespace

std::optional<Picture> read_png(const std::filesystem::path& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return std::nullopt;
    // Bytes in the order B, G, R, A make 0xAARRGGBB words on a little-endian machine, which is why
    // the alpha is read elsewhere as the top byte.
    image.format = PNG_FORMAT_BGRA;
    Picture picture;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

void write_png(const Frame& frame, const std::filesystem::path& file)
{
    if (frame.empty())
        return;
    std::filesystem::create_directories(file.parent_path());
    std::vector<std::uint32_t> bgra(frame.pixels.size());
    // Alpha is forced to opaque, so whatever a frame carries in its top byte cannot make the saved
    // picture transparent.
    for (std::size_t i = 0; i < bgra.size(); ++i)
        bgra[i] = frame.pixels[i] | 0xFF000000u;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_BGRA;
    png_image_write_to_file(&image, file.c_str(), 0, bgra.data(), 0, nullptr);
}

// The share of the picture's sampled opaque pixels that the frame repeats with the picture's
// corner at x, y. Sampling starts half a step in, so the points sit in the middle of their cells.
double match(const Frame& frame, const Picture& picture, int x, int y, int tolerance, int step)
{
    int looked = 0, same = 0;
    for (int py = step / 2; py < picture.height; py += step)
        for (int px = step / 2; px < picture.width; px += step) {
            const std::uint32_t p = picture.at(px, py);
            // Soft edges blend with the ground behind them, so they count neither for nor against.
            if ((p >> 24) < 250)
                continue;
            // Counted before the bounds check: a part hanging off the frame is a miss, and a
            // picture half outside scores about 0.5 at most.
            ++looked;
            const int fx = x + px, fy = y + py;
            if (fx >= 0 && fy >= 0 && fx < frame.width && fy < frame.height && near(frame.at(fx, fy), p, tolerance))
                ++same;
        }
    return looked == 0 ? 0.0 : double(same) / looked;
}

double share_of_colour(const Frame& frame, const Rect& area, std::uint32_t rgb, int tolerance)
{
    int looked = 0, same = 0;
    for (int y = area.y; y < area.y + area.height; y += 2)
        for (int x = area.x; x < area.x + area.width; x += 2) {
            // Unlike in the picture match, points outside the frame are left out of the count, so
            // the share is of the visible part alone.
            if (x < 0 || y < 0 || x >= frame.width || y >= frame.height)
                continue;
            ++looked;
            same += near(frame.at(x, y), rgb, tolerance) ? 1 : 0;
        }
    return looked == 0 ? 0.0 : double(same) / looked;
}

std::optional<std::pair<int, int>> find_picture(const Frame& frame, const Picture& picture, const Rect& area,
                                                double share, const Frame* unlike)
{
    double best = 0.0;
    std::pair<int, int> at{0, 0};
    // Every place is tried: a drawn picture's thin outlines and soft edges match only where they lie exactly.
    const int step = std::max(3, std::min(picture.width, picture.height) / 6);
    for (int y = area.y; y + picture.height <= area.y + area.height; ++y)
        for (int x = area.x; x + picture.width <= area.x + area.width; ++x) {
            const double m = match(frame, picture, x, y, 24, step);
            // A place where the other frame already shows the picture is passed over. It is tested
            // only for a would-be best, which spares a second match at most places.
            if (m > best && unlike && match(*unlike, picture, x, y, 24, step) >= share)
                continue;
            if (m > best) {
                best = m;
                at = {x, y};
            }
        }
    // The coarse walk lands within a pixel of the place; the fine look settles it.
    double fine = 0.0;
    std::pair<int, int> fine_at = at;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const double m = match(frame, picture, at.first + dx, at.second + dy, 24, 2);
            if (m > fine) {
                fine = m;
                fine_at = {at.first + dx, at.second + dy};
            }
        }
    // The asked share is held against the fine score; the coarse one only ranks the places.
    if (fine < share)
        return std::nullopt;
    return fine_at;
}

Skin::Skin(const std::filesystem::path& data_dir) : data_dir_(data_dir)
{
    const auto language = data_dir / "xml" / "properties_en.xml";
    const auto common = data_dir / "xml" / "properties.xml";
    const auto pictures = data_dir / "xml" / "en" / "skin_en.xml";
    if (!language_.load_file(language.c_str()) || !common_.load_file(common.c_str()) ||
        !pictures_.load_file(pictures.c_str()))
        throw std::runtime_error("the skin documents are missing under " + data_dir.string());
}

// The language document is asked first, so its element wins over one at the same path in the
// common document. The walk starts at the second part because the document's top element stands
// for the first, which must be "root".
pugi::xml_node Skin::find(const std::string& path) const
{
    for (const pugi::xml_document* document : {&language_, &common_}) {
        pugi::xml_node node = document->first_child();
        const auto parts = split_path(path);
        for (std::size_t i = 1; i < parts.size() && node; ++i)
            node = node.child(parts[i].c_str());
        if (node && !parts.empty() && parts.front() == "root")
            return node;
    }
    return {};
}

std::optional<Rect> Skin::rect(const std::string& path) const
{
    const pugi::xml_node node = find(path);
    if (!node)
        return std::nullopt;
    Rect out;
    if (const auto size = parse_numbers(node.attribute("dimensions").as_string(nullptr)))
        out = Rect{0, 0, size->first, size->second};
    // The ancestors' places: each positioned element moves its children; an overlay without a position stands in
    // the middle of the game area.
    const auto parts = split_path(path);
    // Climbs from the element itself to the part just below the root, adding each position. For
    // "root/a/b" with b at 10;20 and a lacking a position but sized 400;300, a adds 200 and 150,
    // giving 210, 170.
    for (std::size_t depth = parts.size(); depth >= 2; --depth) {
        std::string prefix;
        for (std::size_t i = 0; i < depth; ++i)
            prefix += (i ? "/" : "") + parts[i];
        const pugi::xml_node element = find(prefix);
        if (const auto at = parse_numbers(element.attribute("position").as_string(nullptr))) {
            out.x += at->first;
            out.y += at->second;
        } else if (depth == 2) {
            if (const auto size = parse_numbers(element.attribute("dimensions").as_string(nullptr))) {
                out.x += (game_width - size->first) / 2;
                out.y += (game_height - size->second) / 2;
            }
        }
    }
    return out;
}

std::optional<std::pair<int, int>> Skin::centre(const std::string& path, const Picture* picture) const
{
    auto r = rect(path);
    if (!r)
        return std::nullopt;
    // If either side is unknown, both are taken from the picture, so the two never mix sources.
    if ((r->width == 0 || r->height == 0) && picture != nullptr) {
        r->width = picture->width;
        r->height = picture->height;
    }
    return std::make_pair(r->x + r->width / 2, r->y + r->height / 2);
}

std::optional<std::pair<int, int>> Skin::pair(const std::string& path, const char* attribute) const
{
    return parse_numbers(find(path).attribute(attribute).as_string(nullptr));
}

std::optional<std::pair<int, int>> Skin::picture_place(const std::string& path) const
{
    pugi::xml_node node = pictures_.first_child();
    const auto parts = split_path(path);
    for (std::size_t i = 1; i < parts.size() && node; ++i)
        node = node.child(parts[i].c_str());
    return parse_numbers(node.attribute("position").as_string(nullptr));
}

std::optional<int> Skin::number(const std::string& path, const char* attribute) const
{
    const pugi::xml_attribute a = find(path).attribute(attribute);
    // Tells an absent attribute from one that holds 0.
    if (!a)
        return std::nullopt;
    return a.as_int();
}

Picture Skin::picture(const std::string& name) const
{
    const auto file = data_dir_ / "data" / (name + ".png");
    auto picture = read_png(file);
    if (!picture)
        throw std::runtime_error("the picture " + file.string() + " cannot be read");
    return *picture;
}

} // namespace oxlin::brackenfold::person
