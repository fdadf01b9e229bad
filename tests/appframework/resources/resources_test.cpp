// Image and font resources, image links into shared textures, the file watches, the cursor drawer and the
// aspect ratio.
#include <fcntl.h>
#include <sys/stat.h>

#include "appframework/fonts/image_font.h"
#include "appframework/image/graphics.h"
#include "appframework/pak/pak_interface.h"
#include "appframework/pak/pak_writer.h"
#include "appframework/resources/ratio.h"
#include "appframework/resources/cursor_drawer.h"
#include "appframework/resources/resource_font.h"
#include "tests/appframework/resources/resource_support.h"

namespace {

using Kite::Rect;

// Gives the file a modification time of its own (seconds since 1970), so no test has to wait for the clock.
void set_modified(const std::filesystem::path& file, long seconds)
{
    // utimensat takes the access time first and the modification time second; both get the same
    // whole second. The ASSERT leaves only this helper when it fails, so the calling test still
    // runs on.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

class Resources : public resource_test::ResourceFixture {
protected:
    // The cast shares ownership: a result that is kept holds the texture alive, so keep it only as
    // a weak pointer where the texture's end is being checked. It gives null when the view has no
    // parent.
    std::shared_ptr<Kite::MemoryImage> texture_of(const std::shared_ptr<Kite::MemoryImage>& view)
    {
        return std::dynamic_pointer_cast<Kite::MemoryImage>(view->GetParent());
    }
};

TEST(ImageLinks, LinesAreReadWithCrLfOrLfEnds)
{
    // Between them the three texts cover CR LF, plain LF, blank lines in between and a last line
    // without an end. A CR left on the texture name would fail the comparison below.
    for (const std::string text :
         {"rect=16,0,32,32\r\ntexture=..\\atlas.png\r\n", "rect=16,0,32,32\ntexture=..\\atlas.png\n",
          "\n\nrect=16,0,32,32\n\ntexture=..\\atlas.png"}) {
        SCOPED_TRACE(text);
        Kite::ImageLink link;
        Kite::ParseImageLink(text.data(), text.size(), link);
        EXPECT_EQ(link.rect, Rect(16, 0, 32, 32));
        EXPECT_EQ(link.texture, "..\\atlas.png");
    }
    // Each row is parsed into a fresh link, so Rect() as the expected value means that the line
    // changed nothing. In the last row the short second line must not wipe out the 5,6,7,8 already
    // read.
    const std::pair<std::string, Rect> rects[] = {
        {"rect=1,2,3", Rect()},                      // three numbers leave the rectangle
        {"rect=1;2;3;4 trailing", Rect(1, 2, 3, 4)}, // any one separator
        {"rect=-1, 2,x3,4", Rect()},                 // a separator must be followed by a number
        {"rect=5,6,7,8\nrect=1,2,3", Rect(5, 6, 7, 8)},
    };
    for (const auto& [text, rect] : rects) {
        SCOPED_TRACE(text);
        Kite::ImageLink link;
        Kite::ParseImageLink(text.data(), text.size(), link);
        EXPECT_EQ(link.rect, rect);
    }
    // An extension is replaced and a missing one is simply added, so both spellings of an image
    // lead to the same link file.
    EXPECT_EQ(Kite::LinkFilePath("data/ui/star.png"), "data/ui/star.ilnk");
    EXPECT_EQ(Kite::LinkFilePath("data/ui/star"), "data/ui/star.ilnk");
}

TEST(ImageLinks, TexturePathsClimbOneFolderPerUpStep)
{
    // In the first row the image's folder is data/ui/icons; one up-step leaves data/ui, which
    // gives data/ui/atlas.png. In the fourth, two steps use up ui and data, and the third stays in
    // the result as text.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"data/ui/icons/star.png", "..\\atlas.png", "data/ui/atlas.png"},
        {"data/ui/icons/star.png", "atlas.png", "data/ui/icons/atlas.png"},
        {"data/ui/icons/star.png", "..\\..\\atlas.png", "data/atlas.png"},
        // More up-steps than folders: the folder empties at the last step it can take.
        {"data/ui/star.png", "..\\..\\..\\atlas.png", "..\\atlas.png"},
        {"star.png", "..\\atlas.png", "atlas.png"},
        {"data\\ui\\star.png", "atlas.png", "atlas.png"}, // a backslash does not separate the image's folder
    };
    for (const auto& [image, texture, expected] : cases)
        EXPECT_EQ(Kite::ResolveLinkedTexturePath(image, texture), expected) << image << " + " << texture;
}

TEST_F(Resources, ALinkGivesAViewOfTheSharedTexture)
{
    write_png("data/ui/atlas.png", 64, 32, 0xFF000000u, true);
    dir.write("data/ui/icons/star.ilnk", "rect=16,0,32,32\r\ntexture=..\\atlas.png");
    dir.write("data/ui/icons/moon.ilnk", "rect=48,8,32,32\ntexture=..\\atlas.png\n");
    // Three numbers do not make a rectangle, so this link keeps its empty one while its texture
    // line still counts.
    dir.write("data/ui/icons/dot.ilnk", "rect=1,2,3\ntexture=..\\atlas.png\n");
    Kite::LinkedTextureRegistry& links = Kite::GetLinkedTextureRegistry();

    auto star = std::make_unique<Kite::ResourceImage>("data/ui/icons/star.png", "");
    ASSERT_FALSE(star->is_unloaded());
    std::shared_ptr<Kite::MemoryImage> view = star->image();
    EXPECT_EQ(view->GetWidth(), 32);
    EXPECT_EQ(view->GetHeight(), 32);
    EXPECT_EQ(view->GetParentRect(), Rect(16, 0, 32, 32));
    EXPECT_TRUE(view->mLinkedParent);
    EXPECT_EQ(texture_of(view)->mPath, "data/ui/atlas.png");
    EXPECT_EQ(view->GetPixel(0, 0).ToInt() & 0xFF, 16); // the texture's column 16
    EXPECT_TRUE(star->image_watch().path().empty());    // linked images are not watched
    // The registry counts uses under the resolved path, not under the text in the link file.
    EXPECT_EQ(links.texture_use_count("data/ui/atlas.png"), 1);

    // A rectangle reaching outside the texture is cut to it.
    auto moon = Kite::link_image("data/ui/icons/moon.png", true);
    ASSERT_NE(moon, nullptr);
    // The texture is 64 by 32. From x 48 only 64 - 48 = 16 columns are left, and from y 8 only 32
    // - 8 = 24 rows, so the 32 by 32 request shrinks to 16 by 24.
    EXPECT_EQ(moon->GetParentRect(), Rect(48, 8, 16, 24));
    // Comparing the pointers proves that one texture object is shared, not that two equal copies
    // were read.
    EXPECT_EQ(texture_of(moon), texture_of(view));
    EXPECT_EQ(links.texture_use_count("data/ui/atlas.png"), 2);

    // An empty rectangle still gives a view, of size 0 by 0; null is kept for images that could
    // not be linked.
    auto dot = Kite::link_image("data/ui/icons/dot.png", true);
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->GetWidth(), 0);
    EXPECT_EQ(dot->GetHeight(), 0);
    // This view would count as a use of the texture too, so it has to go before the counts below.
    dot.reset();

    // The last view removes the texture from the registry.
    star.reset();
    EXPECT_EQ(links.texture_use_count("data/ui/atlas.png"), 2); // the view outlives its resource
    // Held weakly, so that this test does not itself keep the texture alive past its last view.
    std::weak_ptr<Kite::MemoryImage> texture = texture_of(view);
    view.reset();
    EXPECT_EQ(links.texture_use_count("data/ui/atlas.png"), 1);
    moon.reset();
    EXPECT_EQ(links.texture_use_count("data/ui/atlas.png"), 0);
    EXPECT_TRUE(texture.expired());
    EXPECT_TRUE(links.has_link("data/ui/icons/star.ilnk")); // link entries stay

    // Without a link file the image is read itself; a link whose texture is missing falls back the same way.
    EXPECT_EQ(Kite::link_image("data/ui/icons/none.png", true), nullptr);
    dir.write("data/lost.ilnk", "rect=0,0,2,2\ntexture=nowhere.png");
    write_png("data/lost.png", 3, 3);
    Kite::ResourceImage lost("data/lost.png", "");
    ASSERT_FALSE(lost.is_unloaded());
    // Without a parent the picture is no view. The width of 3 comes from lost.png itself; the
    // link's rectangle would have given 2.
    EXPECT_EQ(lost.image()->GetParent(), nullptr);
    EXPECT_EQ(lost.image()->GetWidth(), 3);
}

TEST_F(Resources, AChangedDiskImageIsReadAgainIntoTheSameImage)
{
    write_png("data/pic.png", 4, 4, 0xFFFF0000u);
    // The time is fixed before the resource is made, so the resource starts from a known value
    // that the later change is sure to differ from.
    set_modified(dir.path() / "data/pic.png", 1000000);
    Kite::ResourceImage resource("data/pic.png", "");
    int calls = 0;
    resource.add_reload_listener([&] { ++calls; });
    const std::shared_ptr<Kite::MemoryImage> image = resource.image();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetPixel(1, 1).ToInt(), static_cast<int>(0xFFFF0000u));
    EXPECT_TRUE(resource.is_in_use()); // this test holds the image too
    // 4 x 4 pixels of 4 bytes are 64 bytes; the strict comparison asks for something on top of the
    // bare pixels.
    EXPECT_GT(resource.memory_size(), 64u);

    // The file's time has not moved, so nothing is read and no listener runs.
    resource.refresh();
    EXPECT_EQ(calls, 0);

    write_png("data/pic.png", 4, 4, 0xFF0000FFu);
    // Must follow the write, which sets the file's time to the present.
    set_modified(dir.path() / "data/pic.png", 2000000);
    resource.refresh();
    EXPECT_EQ(calls, 1);
    // The object stays the same, so whoever already holds the image sees the new pixels without
    // asking for it again.
    EXPECT_EQ(resource.image(), image);
    EXPECT_EQ(image->GetPixel(1, 1).ToInt(), static_cast<int>(0xFF0000FFu));
    EXPECT_FALSE(image->GetPurgeAfterTexture());
    // The reload has taken over the new time; otherwise each refresh would read the file again.
    resource.refresh();
    EXPECT_EQ(calls, 1);
}

TEST_F(Resources, LinkedAndPakImagesNeverReload)
{
    write_png("data/atlas.png", 8, 8);
    dir.write("data/icon.ilnk", "rect=0,0,4,4\ntexture=atlas.png");
    Kite::ResourceImage linked("data/icon.png", "");
    ASSERT_FALSE(linked.is_unloaded());
    int calls = 0;
    linked.add_reload_listener([&] { ++calls; });
    // Both the texture and the link file get a new time, so a watch on either would show up in the
    // count.
    set_modified(dir.path() / "data/atlas.png", 3000000);
    set_modified(dir.path() / "data/icon.ilnk", 3000000);
    linked.refresh();
    // A direct reload request has no effect on a linked image either, as the listener count shows.
    linked.reload();
    EXPECT_EQ(calls, 0);

    std::string archive;
    ASSERT_TRUE(make_pak_archive({{"data\\packed.png", png_bytes(2, 2, 0xFF00FF00u), 0}}, archive));
    dir.write("main.pak", archive);
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile((dir.path() / "main.pak").string()));
    // The earlier interface is kept to be put back, since pak is local to this test.
    PakInterface* previous = publish_pak_interface(&pak);
    {
        // The archive stores the name with a backslash, and the forward slash used here must find
        // it. The inner block destroys the resource while its pak is still published.
        Kite::ResourceImage packed("data/packed.png", "");
        ASSERT_FALSE(packed.is_unloaded());
        packed.add_reload_listener([&] { ++calls; });
        // A write time of 0 means there is no disk file to compare with, so repeated refreshes
        // find no change.
        EXPECT_EQ(packed.image_watch().last_write_time(), 0u);
        packed.refresh();
        packed.refresh();
    }
    publish_pak_interface(previous);
    EXPECT_EQ(calls, 0);

    Kite::ResourceImage missing("data/missing.png", "");
    EXPECT_TRUE(missing.is_unloaded());
    EXPECT_TRUE(missing.is_in_use()); // nothing to drop
    EXPECT_EQ(missing.memory_size(), 0u);
}

TEST_F(Resources, ImagesAndFontsComeThroughTheRegistry)
{
    write_png("data/a.png", 2, 3);
    // The flag is on for this one load only; the loads after it keep their usual behaviour.
    host.purge = true;
    const std::shared_ptr<Kite::Image> image = Kite::load_image_resource("data/a.png");
    host.purge = false;
    auto* memory = dynamic_cast<Kite::MemoryImage*>(image.get());
    ASSERT_NE(memory, nullptr);
    // The size outlives the purged bits, so it can still be asked for.
    EXPECT_EQ(memory->GetHeight(), 3);
    EXPECT_FALSE(memory->HasBits()); // purged at once
    EXPECT_EQ(Kite::load_image_resource("data/none.png"), nullptr);

    dir.write("fonts/f.txt", "SetDefaultPointSize 12;\nCreateLayer A;\n");
    Kite::ResourceFont font("fonts/f.txt", "");
    ASSERT_FALSE(font.is_unloaded());
    EXPECT_TRUE(font.font()->mFontData->IsLoaded());
    EXPECT_FALSE(font.is_in_use());
    EXPECT_GT(font.memory_size(), 0u);
    EXPECT_NE(Kite::load_font_resource("fonts/f.txt"), nullptr);

    int calls = 0;
    font.add_reload_listener([&] { ++calls; });
    dir.write("fonts/f.txt", "SetDefaultPointSize 20;\nCreateLayer A;\n");
    // The first version carries the present time and this one a time in 1970. The reload must
    // still happen, so a different time is enough; it need not be a later one.
    set_modified(dir.path() / "fonts/f.txt", 4000000);
    font.refresh();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(font.font()->GetDefaultPointSize(), 20);

    Kite::ResourceFont missing("fonts/none.txt", "");
    EXPECT_TRUE(missing.is_unloaded());
    // Unlike a missing image, which reports itself as in use, a missing font does not.
    EXPECT_FALSE(missing.is_in_use());
    EXPECT_EQ(Kite::load_font_resource("fonts/none.txt"), nullptr);
}

TEST(AspectRatio, ReducesToLowestTerms)
{
    // 1024 and 600 share the divisor 8, which gives 128:75. With a zero, 7:0 is divided by 7 to
    // 1:0, while 0:0 has no divisor at all and becomes 1:1.
    const std::tuple<int, int, int, int> cases[] = {
        {800, 600, 4, 3}, {1024, 600, 128, 75}, {1280, 720, 16, 9}, {7, 0, 1, 0}, {0, 0, 1, 1}};
    for (const auto& [a, b, n, d] : cases) {
        const Kite::AspectRatio ratio(a, b);
        EXPECT_EQ(ratio.numerator(), n) << a << ":" << b;
        EXPECT_EQ(ratio.denominator(), d) << a << ":" << b;
    }
    EXPECT_EQ(Kite::AspectRatio(), Kite::AspectRatio(3, 3));
}

// A drawing target that notes each Blt instead of copying pixels, so a test can check where a draw
// landed. The recorded source is a bare pointer and is only good while the drawn image lives.
class LoadRecordingImage : public Kite::Image {
public:
    LoadRecordingImage()
    {
        mWidth = 64;
        mHeight = 64;
    }
    void Blt(Kite::Image* src, int x, int y, const Rect& rect, const Kite::Color&, int) override
    {
        draws.push_back({src, x, y, rect});
    }
    struct Draw {
        Kite::Image* source;
        int x;
        int y;
        Rect rect;
    };
    std::vector<Draw> draws;
};

TEST(CursorImageDrawer, CentresTheImageOnThePoint)
{
    LoadRecordingImage screen;
    Kite::Graphics g(&screen);
    auto cursor = std::make_shared<Kite::MemoryImage>();
    cursor->Create(5, 5);
    Kite::CursorImageDrawer drawer(cursor);
    drawer.draw(&g, 10, 10);
    ASSERT_EQ(screen.draws.size(), 1u);
    EXPECT_EQ(screen.draws[0].source, cursor.get());
    // Half of 5 is 2 in whole numbers, so the corner lies at 10 - 2 = 8. The cursor then covers 8
    // to 12, well inside the 64 by 64 target, and no clipping alters the rectangle.
    EXPECT_EQ(screen.draws[0].x, 8);
    EXPECT_EQ(screen.draws[0].y, 8);
    EXPECT_EQ(screen.draws[0].rect, Rect(0, 0, 5, 5));

    Kite::CursorImageDrawer empty(nullptr);
    // A drawer without an image accepts the call and draws nothing; the count stays at the one
    // draw from before.
    empty.draw(&g, 10, 10);
    EXPECT_EQ(screen.draws.size(), 1u);
}

} // namespace
