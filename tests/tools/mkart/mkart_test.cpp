// mkart: every recipe kind drawn twice gives the same bytes, the storage pictures agree in size, the particle
// record is laid out as the loader reads it, and a bad recipe names its file and line.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "appframework/codecs/image_files.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/support/run_tool.h"

namespace {

using tools_test::file_bytes;
using tools_test::run_tool;

// The recipes shared by several tests below. Their names, sizes, frame counts and seed are
// repeated in the expected values there, so a change here has to be carried over to them.
const char* every_recipe = R"(<?xml version="1.0" encoding="utf-8"?>
<art seed="11">
  <gradient name="back/sky" w="40" h="30" from="#336699" to="#aaccee" grain="3"/>
  <panel name="ui/panel" w="50" h="30" fill="#ddccaa" border="#554433" frame="2"/>
  <button name="ui/button" w="30" h="12" fill="#4466aa" border="#223355"/>
  <cels name="bugs/snail/move" w="24" h="16" frames="3" body="#aa8844"/>
  <cels name="bugs/snail/eat" w="20" h="10" frames="4" rows="2" body="#aa8844" directions="up down"/>
  <plant name="vegetations/romashka" w="30" h="40" stages="3" flower="#ffffff"/>
  <product name="products/p_romashka_1" size="16" color="#ffee00"/>
  <shadow name="common/shadow" w="20" h="8"/>
  <storage name="vira/box_1" w="30" h="36" body="#8b5a2b" content="#e04040"/>
  <icon name="icons/star" size="16" shape="star" color="#ffcc00"/>
  <icon name="icons/heart" size="12" shape="heart" color="#e03040"/>
  <atlas name="icons/atlas" cols="2">
    <icon name="icons/a" size="16" shape="circle" color="#ff0000"/>
    <icon name="icons/b" size="16" shape="square" color="#00ff00"/>
    <icon name="icons/c" size="8" shape="diamond" color="#0000ff"/>
  </atlas>
  <comics name="comics/page_1" w="80" h="60" panels="3" color="#88aacc"/>
  <logo name="logos/logo" w="64" h="32" color="#335533" accent="#eecc33"/>
  <psi name="effects/sparkle" emission="40" lifetime="-1" life="0.5 1.5" speed="20 30" size="1 0.5 0.1"/>
</art>
)";

// Takes ownership of the decoded image. Its pixels are one row after another, read as pixels[y *
// width + x], each 32 bits with alpha on top, then red, green and blue: 0xFFFF0000 is opaque red.
std::unique_ptr<ImageLib::Image> png(const std::filesystem::path& path)
{
    return std::unique_ptr<ImageLib::Image>(ImageLib::GetPNGImage(path.string()));
}

// Runs the mkart executable on recipe text inside a scratch folder. GoogleTest builds a new
// fixture for each test, so no test sees the files of another.
class Mkart : public ::testing::Test {
protected:
    // Writes the text as recipes.xml, replacing that of an earlier call, and runs the tool on it.
    // Output "a" gives the folder a and, beside it, the stamp a.stamp; keeping the stamp outside
    // the folder leaves it out of the listing of made files. Sources named by a recipe are looked
    // up beside recipes.xml, so tests write them into dir as well.
    tools_test::ToolRun draw(const std::string& recipe_text, const std::string& out)
    {
        const std::string recipe = dir.write("recipes.xml", recipe_text);
        return run_tool(OX_MKART_PATH, {recipe, (dir.path() / out).string(), (dir.path() / (out + ".stamp")).string()},
                        dir.path());
    }
    ox_test::TempDir dir;
};

// Draws the same recipes into two separate folders and compares the results byte for byte, then
// checks the exact set of files, the stamp, the sheet sizes and the effect of the seed.
TEST_F(Mkart, EveryRecipeGivesTheSameBytesTwice)
{
    ASSERT_EQ(draw(every_recipe, "a").status, 0);
    ASSERT_EQ(draw(every_recipe, "b").status, 0);
    std::vector<std::string> made;
    // Paths are taken relative to the output folder and with forward slashes, so they compare as
    // plain text with the list below.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path() / "a"))
        if (entry.is_regular_file())
            made.push_back(std::filesystem::relative(entry.path(), dir.path() / "a").generic_string());
    // A directory walk has no defined order; the expected list is written in sorted order.
    std::sort(made.begin(), made.end());
    // One recipe may give several files: a button gives four looks, a storage its picture, content
    // and mask, and an atlas one sheet plus a link for each icon. The move strip names no
    // directions and gets five files, while the eat strip asks for "up down" and gets just those
    // two.
    const std::vector<std::string> expected = {"back/sky.png",
                                               "bugs/snail/eat/down.png",
                                               "bugs/snail/eat/up.png",
                                               "bugs/snail/move/down.png",
                                               "bugs/snail/move/right.png",
                                               "bugs/snail/move/right_down.png",
                                               "bugs/snail/move/right_up.png",
                                               "bugs/snail/move/up.png",
                                               "comics/page_1.png",
                                               "common/shadow.png",
                                               "effects/sparkle.psi",
                                               "icons/a.ilnk",
                                               "icons/atlas.png",
                                               "icons/b.ilnk",
                                               "icons/c.ilnk",
                                               "icons/heart.png",
                                               "icons/star.png",
                                               "logos/logo.png",
                                               "products/p_romashka_1.png",
                                               "ui/button_active.png",
                                               "ui/button_disabled.png",
                                               "ui/button_normal.png",
                                               "ui/button_selected.png",
                                               "ui/panel.png",
                                               "vegetations/romashka.png",
                                               "vira/box_1.png",
                                               "vira/box_1_content.png",
                                               "vira/box_1_mask.png"};
    EXPECT_EQ(made, expected);
    for (const std::string& name : made) {
        const std::string first = file_bytes(dir.path() / "a" / name);
        // Two empty files would also count as equal, so emptiness is ruled out first.
        EXPECT_FALSE(first.empty()) << name;
        EXPECT_EQ(first, file_bytes(dir.path() / "b" / name)) << name;
        if (name.ends_with(".png")) {
            // tIME is the PNG chunk for the modification time. Two runs within the same second
            // could match even with it, so the comparison above might not notice it.
            EXPECT_EQ(first.find("tIME"), std::string::npos) << name << " carries a time";
        }
    }
    // The stamp lists every file written, so the build can drop what no recipe makes any more.
    const std::string stamp = file_bytes(dir.path() / "a.stamp");
    // The newline makes the name end its line in the stamp, so a longer name that merely begins
    // the same way does not count.
    for (const std::string& name : made)
        EXPECT_NE(stamp.find(name + "\n"), std::string::npos) << name;

    // Sheets are as wide as their frames; another seed draws other grain.
    // Each look of a button is a picture of its own, and the looks differ.
    EXPECT_EQ(png(dir.path() / "a/ui/button_disabled.png")->width, 30);
    EXPECT_NE(file_bytes(dir.path() / "a/ui/button_normal.png"), file_bytes(dir.path() / "a/ui/button_active.png"));
    // Three frames of 24 pixels side by side make 72.
    EXPECT_EQ(png(dir.path() / "a/bugs/snail/move/right_down.png")->width, 3 * 24);
    // A grid of two rows holds four frames as two columns.
    auto grid = png(dir.path() / "a/bugs/snail/eat/up.png");
    // Four frames over two rows leave two columns: 2 * 20 = 40 wide and 2 * 10 = 20 high.
    EXPECT_EQ(grid->width, 2 * 20);
    EXPECT_EQ(grid->height, 2 * 10);
    EXPECT_EQ(png(dir.path() / "a/vegetations/romashka.png")->width, 3 * 30);
    std::string reseeded = every_recipe;
    // The 9 is the length of seed="11" with its quotes, so the whole attribute is exchanged.
    reseeded.replace(reseeded.find("seed=\"11\""), 9, "seed=\"12\"");
    ASSERT_EQ(draw(reseeded, "c").status, 0);
    // The sky is compared because its recipe asks for grain, which depends on the seed.
    EXPECT_NE(file_bytes(dir.path() / "a/back/sky.png"), file_bytes(dir.path() / "c/back/sky.png"));
}

// Three icons in two columns take two rows. With cells of 16 pixels, the size of the largest icon,
// the sheet is 32 by 32.
TEST_F(Mkart, AnAtlasLinksEachIconToItsRectangle)
{
    ASSERT_EQ(draw(every_recipe, "a").status, 0);
    auto atlas = png(dir.path() / "a/icons/atlas.png");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->width, 32);
    EXPECT_EQ(atlas->height, 32);
    // Icons fill the cells from left to right in recipe order, so the first is at 0,0, the second
    // at 16,0 and the third at 0,16. A link names its texture without a folder, and its lines end
    // in CR LF, which the comparison includes.
    EXPECT_EQ(file_bytes(dir.path() / "a/icons/a.ilnk"), "rect=0,0,16,16\r\ntexture=atlas.png\r\n");
    EXPECT_EQ(file_bytes(dir.path() / "a/icons/b.ilnk"), "rect=16,0,16,16\r\ntexture=atlas.png\r\n");
    // The small icon starts at its cell's corner, but its rectangle keeps its own 8 by 8 size
    // instead of the cell's 16.
    EXPECT_EQ(file_bytes(dir.path() / "a/icons/c.ilnk"), "rect=0,16,8,8\r\ntexture=atlas.png\r\n");
    // The square icon fills its own cell and nothing of its neighbour's.
    EXPECT_NE(atlas->pixels[5 * 32 + 16 + 5] >> 24, 0u);
    // The first cell holds a circle, which does not reach the corner; the pixel there must be zero
    // in all channels, not only in alpha.
    EXPECT_EQ(atlas->pixels[0], 0u);
}

// The three pictures must share one size and the mask must cover the same pixels as the content,
// so that they can be laid over one another.
TEST_F(Mkart, AStoragesContentAndMaskMatchItsPicture)
{
    ASSERT_EQ(draw(every_recipe, "a").status, 0);
    auto back = png(dir.path() / "a/vira/box_1.png");
    auto content = png(dir.path() / "a/vira/box_1_content.png");
    auto mask = png(dir.path() / "a/vira/box_1_mask.png");
    ASSERT_TRUE(back && content && mask);
    // The sizes are checked before the loop at the end, which indexes both pictures as 30 by 36.
    for (const auto* image : {content.get(), mask.get()}) {
        EXPECT_EQ(image->width, 30);
        EXPECT_EQ(image->height, 36);
    }
    EXPECT_EQ(back->width, 30);
    EXPECT_EQ(back->height, 36);
    // The mask is opaque exactly where the content is.
    for (int i = 0; i < 30 * 36; ++i)
        ASSERT_EQ(mask->pixels[i] >> 24 != 0, content->pixels[i] >> 24 != 0) << "pixel " << i;
}

// Reads the binary record at fixed byte offsets and compares the fields with the sparkle recipe.
// Moving a field in the tool's output breaks this test even if all the values are still there.
TEST_F(Mkart, TheParticleRecordIsLaidOutForTheLoader)
{
    ASSERT_EQ(draw(every_recipe, "a").status, 0);
    const std::string psi = file_bytes(dir.path() / "a/effects/sparkle.psi");
    // Has to stay a fatal check ahead of the reads: the furthest one covers bytes 100 to 103 and
    // would run past a shorter record.
    ASSERT_EQ(psi.size(), 128u);
    // Copying the bytes out avoids reading a number through a pointer that may be misaligned. The
    // value is taken in the machine's own byte order.
    auto i32 = [&](std::size_t at) {
        std::int32_t v;
        std::memcpy(&v, psi.data() + at, 4);
        return v;
    };
    auto f32 = [&](std::size_t at) {
        float v;
        std::memcpy(&v, psi.data() + at, 4);
        return v;
    };
    EXPECT_EQ(i32(4), 40);
    // The recipe's lifetime of -1 is stored as it is, neither clamped nor refused.
    EXPECT_FLOAT_EQ(f32(8), -1.0f);
    // A pair such as life="0.5 1.5" takes two neighbouring floats, the lower bound first.
    EXPECT_FLOAT_EQ(f32(12), 0.5f);
    EXPECT_FLOAT_EQ(f32(16), 1.5f);
    // Speeds are stored a hundred times over; the loader divides them.
    EXPECT_FLOAT_EQ(f32(32), 2000.0f);
    // The second half of speed="20 30": 30 * 100 = 3000.
    EXPECT_FLOAT_EQ(f32(36), 3000.0f);
    // The three numbers of size="1 0.5 0.1" follow each other, four bytes apart.
    EXPECT_FLOAT_EQ(f32(64), 1.0f);
    EXPECT_FLOAT_EQ(f32(68), 0.5f);
    EXPECT_FLOAT_EQ(f32(72), 0.1f);
    // The recipe names no alpha, so this is the value the tool fills in by itself.
    EXPECT_FLOAT_EQ(f32(100), 1.0f); // start alpha
}

// A screen that draws under its picture (a dialog's question) needs that band of the picture left clear.
TEST_F(Mkart, APanelLeavesItsTopBandClear)
{
    // With h="30" and top="10" the picture keeps its full height: rows 0 to 9 stay transparent and
    // the panel takes rows 10 to 29.
    ASSERT_EQ(
        draw("<art seed=\"3\">\n  <panel name=\"ui/dialog\" w=\"20\" h=\"30\" fill=\"#ddccaa\" border=\"#554433\" "
             "frame=\"2\" top=\"10\"/>\n</art>",
             "a")
            .status,
        0);
    auto dialog = png(dir.path() / "a/ui/dialog.png");
    ASSERT_TRUE(dialog);
    // Fatal checks, because the loops below index the pixels by these sizes.
    ASSERT_EQ(dialog->width, 20);
    ASSERT_EQ(dialog->height, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(dialog->pixels[y * 20 + x] >> 24 != 0, y >= 10) << x << ", " << y;
    // The frame (dark) runs along the panel's own top edge; the fill (light) lies inside it.
    EXPECT_LT((dialog->pixels[10 * 20 + 10] >> 16) & 0xFF, 0x80u);
    // Row 20 is well inside the two-pixel frame. The limit 0x80 lies between the border's red,
    // 0x55, and the fill's, 0xDD.
    EXPECT_GT((dialog->pixels[20 * 20 + 10] >> 16) & 0xFF, 0x80u);
}

// The drawn pictures: SVG sources beside the recipe file, rendered at the recipe's size. A red square with a
// clear right half shows the renderer's pixels arrive where they belong, in every kind that takes a source.
TEST_F(Mkart, ADrawnPictureComesFromItsSvgSourceAtTheRecipesSize)
{
    const std::string half = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">
  <rect x="0" y="0" width="5" height="10" fill="#ff0000"/></svg>)";
    // The sources are written before draw runs, at the paths the recipes name relative to the
    // recipe file.
    dir.write("shapes/half.svg", half);
    dir.write("bugs/walk_up.svg", half);
    dir.write("bugs/walk_down.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">
  <rect width="10" height="10" fill="#0000ff"/></svg>)");
    // In the cels recipe {direction} is replaced by each listed direction, so "up" reads
    // bugs/walk_up.svg and "down" reads bugs/walk_down.svg.
    const std::string recipes = R"(<art seed="5">
  <picture name="p/half" w="40" h="20" src="shapes/half.svg"/>
  <button name="p/knob" w="20" h="20" src="shapes/half.svg"/>
  <cels name="p/bug" w="10" h="10" frames="2" directions="up down" src="bugs/walk_{direction}.svg"/>
  <storage name="p/box" w="20" h="30" src="shapes/half.svg" content="#00ff00"/>
  <atlas name="p/atlas" cols="2">
    <icon name="p/one" size="16" src="shapes/half.svg"/>
    <icon name="p/two" size="16" shape="square" color="#00ff00"/>
  </atlas>
</art>)";
    ASSERT_EQ(draw(recipes, "a").status, 0) << file_bytes(dir.path() / "tool_errors.txt");
    ASSERT_EQ(draw(recipes, "b").status, 0);
    for (const char* name : {"p/half.png", "p/knob_normal.png", "p/knob_disabled.png", "p/bug/up.png", "p/bug/down.png",
                             "p/box.png", "p/atlas.png"})
        EXPECT_EQ(file_bytes(dir.path() / "a" / name), file_bytes(dir.path() / "b" / name)) << name;

    auto picture = png(dir.path() / "a/p/half.png");
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 40);
    ASSERT_EQ(picture->height, 20);
    // The square source must be stretched to 40 by 20, which puts the red edge at x = 20. Fitted
    // with its proportions kept and centred, it would begin at x = 10 and leave this pixel at x =
    // 5 clear.
    EXPECT_EQ(picture->pixels[10 * 40 + 5], 0xFFFF0000u);
    // x = 35 lies in the clear right half, so the transparency of the source has to survive.
    EXPECT_EQ(picture->pixels[10 * 40 + 35] >> 24, 0u);
    // The button's other looks are the drawn one lit, darkened and greyed.
    const std::uint32_t normal = png(dir.path() / "a/p/knob_normal.png")->pixels[10 * 20 + 2];
    // Read at the same place as the normal look, x = 2 in the red half, so that only the look
    // differs.
    const std::uint32_t grey = png(dir.path() / "a/p/knob_disabled.png")->pixels[10 * 20 + 2];
    EXPECT_EQ(normal, 0xFFFF0000u);
    EXPECT_NE(grey, normal);
    // Pure red has no blue at all, so a blue above 0x40 shows that the colour was really greyed
    // and not just darkened.
    EXPECT_GT(grey & 0xFF, 0x40u);
    // Each direction of the strip has its own source, and the strip is as wide as its frames.
    auto up = png(dir.path() / "a/p/bug/up.png");
    auto down = png(dir.path() / "a/p/bug/down.png");
    ASSERT_TRUE(up && down);
    // Two frames of 10 pixels each.
    EXPECT_EQ(up->width, 20);
    // x = 2 lies in the red left half of the first frame.
    EXPECT_EQ(up->pixels[5 * 20 + 2], 0xFFFF0000u);
    // x = 15 falls in the second frame. The blue source fills its whole frame, so this shows both
    // that "down" used its own file and that the later frame was drawn.
    EXPECT_EQ(down->pixels[5 * 20 + 15], 0xFF0000FFu);
    // The storage's content and mask stay made beside its drawn back.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "a/p/box_mask.png"));
    // In an atlas the drawn icon keeps to its own cell.
    auto atlas = png(dir.path() / "a/p/atlas.png");
    ASSERT_TRUE(atlas);
    // The drawn icon's 16-pixel cell is red up to x = 7, so x = 3 must be red.
    EXPECT_EQ((atlas->pixels[8 * 32 + 3] >> 16) & 0xFF, 0xFFu);
    // x = 12 is the clear half of the same cell; green spilling over from the square next door
    // would make it opaque.
    EXPECT_EQ(atlas->pixels[8 * 32 + 12] >> 24, 0u);
}

// Runs the tool once per faulty recipe and expects exit status 1, a message that starts with the
// recipe's path and line, and no stamp.
TEST_F(Mkart, ABadRecipeNamesItsFileAndLine)
{
    // body is a complete recipe file; message is a piece of the expected error, mostly starting
    // with the colon and line number that follow the path.
    struct Case {
        const char* body;
        const char* message;
    };
    const Case cases[] = {
        {"<art>\n\n  <blob name=\"x\"/>\n</art>", ":3: unknown recipe <blob>"},
        {"<art>\n  <icon name=\"a\" size=\"8\" color=\"#12345\"/>\n</art>", ":2: \"color\" is not a colour"},
        {"<art>\n <panel name=\"a\" h=\"8\" fill=\"#000000\" border=\"#000000\"/>\n</art>", ":2: missing \"w\""},
        {"<art>\n\n <shadow name=\"Big\" w=\"8\" h=\"8\"/>\n</art>", ":3: name \"Big\" is not lower-case"},
        {"<art>\n <shadow name=\"../up\" w=\"8\" h=\"8\"/>\n</art>", ":2: name \"../up\""},
        {"<art>\n <shadow name=\"a\" w=\"0\" h=\"8\"/>\n</art>", ":2: \"w\" is not a size"},
        {"<art>\n <panel name=\"a\" w=\"8\" h=\"8\" fill=\"#000000\" border=\"#000000\" top=\"8\"/>\n</art>",
         ":2: \"top\" leaves no room for the panel"},
        {"<art>\n <icon name=\"a\" size=\"8\" shape=\"blob\" color=\"#000000\"/>\n</art>", ":2: unknown icon shape"},
        {"<art>\n <shadow name=\"a\"\n</art>", ":3:"},
        {"<art>\n <atlas name=\"x/atlas\">\n  <icon name=\"y/a\" size=\"8\" color=\"#000000\"/></atlas>\n</art>",
         ":3: the icon \"y/a\" is not in the atlas's folder"},
        {"<art>\n <picture name=\"a\" w=\"8\" h=\"8\" src=\"../x.svg\"/>\n</art>", ":2: \"src\" is not an .svg file"},
        {"<art>\n <picture name=\"a\" w=\"8\" h=\"8\" src=\"gone.svg\"/>\n</art>",
         ":2: the drawing \"gone.svg\" does not exist"},
        {"<art>\n <atlas name=\"x/atlas\">\n  <icon name=\"x/a\" size=\"8\" src=\"x.png\"/></atlas>\n</art>",
         ":3: \"src\" is not an .svg file"},
        {"<art>\n <picture name=\"a\" w=\"8\" h=\"8\"/>\n</art>", ":2: a <picture> needs its \"src\""},
        {"<art>\n\n <picture name=\"a\" w=\"8\" h=\"8\" src=\"broken.svg\"/>\n</art>",
         ":3: rsvg-convert cannot render"},
    };
    // Cut off in the middle of a tag: the file exists and has the right ending, so it gets past
    // those checks and fails only when rendered.
    dir.write("broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect");
    for (const Case& c : cases) {
        const tools_test::ToolRun run = draw(c.body, "bad");
        EXPECT_EQ(run.status, 1) << c.body;
        const std::string where = (dir.path() / "recipes.xml").string();
        // rfind with position 0 tests for a prefix, so nothing may be printed before the recipe's
        // path.
        EXPECT_EQ(run.errors.rfind(where, 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        // All cases share the output name "bad", so a stamp left by one case would also fail the
        // cases after it.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "bad.stamp")) << c.body;
    }
}

} // namespace
