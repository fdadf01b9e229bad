// The cursors of the built data set: each document names, by its offset, the point of its picture that shows
// where the pointer is; that point must be one the picture draws, or the player aims with an invisible spot.
#include <gtest/gtest.h>

#include <png.h>
#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

struct Rgba {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    unsigned alpha(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] >> 24; }
};

bool read(const std::filesystem::path& file, Rgba& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return false;
    image.format = PNG_FORMAT_BGRA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    return png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
}

TEST(DataCursors, EachTipIsAPointThePictureDraws)
{
    const std::filesystem::path stage = OX_DATA_STAGE_DIR;
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file((stage / "xml" / "properties_en.xml").c_str()));
    const pugi::xml_node cursors = document.child("root").child("cursors");
    ASSERT_TRUE(cursors);
    int seen = 0;
    for (const pugi::xml_node cursor : cursors.children()) {
        SCOPED_TRACE(cursor.name());
        int dx = 0, dy = 0;
        ASSERT_EQ(std::sscanf(cursor.attribute("offset").as_string(), "%d; %d", &dx, &dy), 2);
        Rgba picture;
        ASSERT_TRUE(read(stage / "data" / "cursors" / (std::string(cursor.name()) + ".png"), picture));
        const int x = -dx, y = -dy;
        ASSERT_TRUE(x >= 0 && y >= 0 && x < picture.width && y < picture.height) << "tip " << x << ", " << y;
        EXPECT_GT(picture.alpha(x, y), 128u) << "the tip " << x << ", " << y << " is not drawn";
        ++seen;
    }
    EXPECT_GE(seen, 9);
}

} // namespace
