// mkfont: renders a face of the system's text rasteriser into an image font: a glyph image and its descriptor.
//
//     mkfont FACE POINT_SIZE OUTPUT_BASE [--bold] [--shadow]
//
// The glyphs are exactly those Kite::SysFont of that face and size draws (characters 32 to 255 and U+0400 to
// U+04FF): the tool asks a SysFont for its own image font, cuts every glyph to the pixels it covers and packs the
// glyphs in rows into an image at most 1024 pixels wide, so text drawn with the descriptor is pixel for pixel
// the text SysFont draws. It writes OUTPUT_BASE.png and the descriptor OUTPUT_BASE.txt (UTF-16 with its byte
// order mark, since it names Cyrillic characters) in the font descriptor language: "CreateLayer",
// "LayerSetImage", "LayerSetImageMap", "LayerSetCharOffsets", "LayerSetCharWidths", the ascent and height, and
// with --shadow a second layer below the first made by "CreateLayerFrom" and moved by "LayerSetOffset".
//
// A face is one the platform knows by that name (the Windows faces it maps to Liberation fonts, or "DejaVu
// Sans") and whose font file is installed; any other face fails with a message that says so, rather than
// silently rendering the fallback face.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "appframework/codecs/image_files.h"
#include "appframework/fonts/font_data.h"
#include "appframework/fonts/image_font.h"
#include "appframework/fonts/system_font.h"
#include "appframework/image/memory_image.h"
#include "platform/core/encoding.h"
#include "platform/gdi/font_faces.h"

namespace {

constexpr int max_width = 1024;

struct Glyph {
    wchar_t ch = 0;
    Kite::Rect source; // in the SysFont's image
    int offset_x = 0, offset_y = 0;
    int width = 0;     // advance
    Kite::Rect packed; // in our image
};

bool same_face(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The text of one character as a quoted item of the descriptor language.
std::wstring quoted(wchar_t ch)
{
    if (ch == L'\'')
        return L"\"'\"";
    if (ch == L'\\')
        return L"'\\\\'";
    return std::wstring(L"'") + ch + L"'";
}

std::wstring decimal(int v) { return std::to_wstring(v); }

void append_utf16(std::string& out, const std::wstring& text)
{
    for (wchar_t ch : text) {
        const auto unit = static_cast<std::uint16_t>(ch);
        out += char(unit & 0xFF);
        out += char(unit >> 8);
    }
}

} // namespace

// Long on purpose: the tool's arguments and their checks, then the font rendered and written, each step a few lines
// over the one set of options.
int main(int argc, char** argv)
{
    std::vector<std::string> args;
    bool bold = false, shadow = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--bold")
            bold = true;
        else if (a == "--shadow")
            shadow = true;
        else
            args.push_back(a);
    }
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: mkfont FACE POINT_SIZE OUTPUT_BASE [--bold] [--shadow]\n");
        return 2;
    }
    const std::string face = args[0];
    const int point_size = std::atoi(args[1].c_str());
    const std::filesystem::path base = args[2];
    if (point_size < 4 || point_size > 96) {
        std::fprintf(stderr, "mkfont: point size \"%s\" is not from 4 to 96\n", args[1].c_str());
        return 2;
    }
    const std::string family = platform::gdi_family_for_face(platform::utf8_to_wide(face));
    if (family == "DejaVu Sans" && !same_face(face, "DejaVu Sans")) {
        std::fprintf(stderr,
                     "mkfont: no face \"%s\": the faces are DejaVu Sans, Comfortaa and the Windows faces Arial, "
                     "Tahoma, Times New Roman and Courier New\n",
                     face.c_str());
        return 1;
    }
    Kite::SysFont font(face, point_size, bold, false, false);
    const std::string file = platform::gdi_font_file(font.mHFont);
    if (font.mHFont == nullptr || file.empty()) {
        std::fprintf(stderr, "mkfont: the face \"%s\" (%s) is not installed\n", face.c_str(), family.c_str());
        return 1;
    }

    std::unique_ptr<Kite::ImageFont> rendered(font.CreateImageFont());
    Kite::FontLayer& layer = rendered->mFontData->mFontLayerList.front();
    auto* sheet = dynamic_cast<Kite::MemoryImage*>(layer.mImage.get());
    const std::uint32_t* sheet_bits = sheet != nullptr ? sheet->GetBits() : nullptr;
    if (sheet_bits == nullptr) {
        std::fprintf(stderr, "mkfont: the face \"%s\" at %d points gave no glyph image\n", face.c_str(), point_size);
        return 1;
    }
    const int sheet_w = sheet->GetWidth();

    std::vector<Glyph> glyphs;
    auto take = [&](wchar_t ch) {
        const Kite::CharData* entry = layer.GetCharData(ch);
        Glyph g;
        g.ch = ch;
        g.width = entry->mWidth;
        // The glyph cut to the pixels it covers; the offset moves by the cut so that it draws where it did.
        const Kite::Rect& r = entry->mImageRect;
        int x0 = r.x + r.width, y0 = r.y + r.height, x1 = r.x - 1, y1 = r.y - 1;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                if ((sheet_bits[static_cast<std::size_t>(y) * sheet_w + x] >> 24) != 0) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        if (x1 >= x0) {
            g.source = Kite::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
            g.offset_x = entry->mOffsetX + (x0 - r.x);
            g.offset_y = entry->mOffsetY + (y0 - r.y);
        }
        glyphs.push_back(g);
    };
    for (int ch = 32; ch <= 255; ++ch)
        take(static_cast<wchar_t>(ch));
    for (int ch = 0x400; ch <= 0x4FF; ++ch)
        take(static_cast<wchar_t>(ch));

    // Rows of glyphs, one pixel apart so that filtering never mixes neighbours.
    int x = 0, y = 0, row_height = 0, used_width = 1;
    for (Glyph& g : glyphs) {
        if (g.source.width == 0)
            continue;
        if (x + g.source.width > max_width) {
            x = 0;
            y += row_height + 1;
            row_height = 0;
        }
        g.packed = Kite::Rect(x, y, g.source.width, g.source.height);
        x += g.source.width + 1;
        row_height = std::max(row_height, g.source.height);
        used_width = std::max(used_width, x);
    }
    const int image_h = std::max(1, y + row_height);
    ImageLib::Image out;
    out.width = std::min(used_width, max_width);
    out.height = image_h;
    out.pixels = new std::uint32_t[static_cast<std::size_t>(out.width) * image_h];
    std::fill(out.pixels, out.pixels + static_cast<std::size_t>(out.width) * image_h, 0x00FFFFFFu);
    for (const Glyph& g : glyphs)
        for (int gy = 0; gy < g.source.height; ++gy)
            for (int gx = 0; gx < g.source.width; ++gx)
                out.pixels[static_cast<std::size_t>(g.packed.y + gy) * out.width + g.packed.x + gx] =
                    sheet_bits[static_cast<std::size_t>(g.source.y + gy) * sheet_w + g.source.x + gx];

    std::filesystem::create_directories(base.parent_path().empty() ? "." : base.parent_path());
    const std::string image_name = base.filename().string() + ".png";
    const std::filesystem::path image_path = base.parent_path() / image_name;
    if (!ImageLib::WritePNGImage(image_path.string(), out)) {
        std::fprintf(stderr, "mkfont: cannot write %s\n", image_path.string().c_str());
        return 1;
    }

    std::wstring chars, rects, offsets, widths;
    for (const Glyph& g : glyphs) {
        chars += quoted(g.ch) + L" ";
        rects += L"(" + decimal(g.packed.x) + L" " + decimal(g.packed.y) + L" " + decimal(g.packed.width) + L" " +
                 decimal(g.packed.height) + L")";
        offsets += L"(" + decimal(g.offset_x) + L" " + decimal(g.offset_y) + L")";
        widths += decimal(g.width) + L" ";
    }
    std::wstring text = L"# " + platform::utf8_to_wide(face) + L" " + decimal(point_size) + (bold ? L" bold" : L"") +
                        L", rendered by mkfont\n";
    text += L"Define Chars (" + chars + L");\n";
    text += L"CreateLayer Main;\n";
    text += L"LayerSetImage Main '" + platform::utf8_to_wide(image_name) + L"';\n";
    text += L"LayerSetImageMap Main Chars (" + rects + L");\n";
    text += L"LayerSetCharOffsets Main Chars (" + offsets + L");\n";
    text += L"LayerSetCharWidths Main Chars (" + widths + L");\n";
    text += L"LayerSetAscent Main " + decimal(font.GetAscent()) + L";\n";
    // After the image map, which sets the height from the glyphs it is given.
    text += L"LayerSetDefaultHeight Main " + decimal(font.GetHeight()) + L";\n";
    if (shadow) {
        text += L"CreateLayerFrom Shadow Main;\n";
        text += L"LayerSetOffset Shadow (1 1);\n";
        text += L"LayerSetColorMult Shadow (0 0 0 0.6);\n";
        text += L"LayerSetBaseOrder Shadow -1;\n";
    }
    std::string bytes = "\xFF\xFE";
    append_utf16(bytes, text);
    const std::filesystem::path descriptor = base.parent_path() / (base.filename().string() + ".txt");
    const std::filesystem::path temp = descriptor.string() + ".tmp";
    {
        std::ofstream file_out(temp, std::ios::binary);
        file_out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file_out) {
            std::fprintf(stderr, "mkfont: cannot write %s\n", temp.string().c_str());
            return 1;
        }
    }
    std::filesystem::rename(temp, descriptor);
    return 0;
}
