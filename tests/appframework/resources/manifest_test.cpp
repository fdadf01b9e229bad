// The manifest catalogue: reading manifests, its error texts, the records' attributes, loading and releasing
// groups, and the lookups.
#include "appframework/resources/resource_manager.h"

#include <functional>

#include "appframework/fonts/image_font.h"
#include "tests/appframework/resources/resource_support.h"

namespace {

using Kite::ResourceManager;

// Members are built before this constructor's body runs, so manager already exists when
// host.sound_manager is set. The sound manager therefore has to be read from the host when it is
// needed.
class Manifest : public resource_test::ResourceFixture {
protected:
    Manifest() { host.sound_manager = &sounds; }

    // Returns null for an undefined id. The downcast is unchecked and relies on the image map
    // holding nothing but ImageRes records.
    ResourceManager::ImageRes* image(const std::string& id)
    {
        const auto found = manager.GetImageMap().find(id);
        return found == manager.GetImageMap().end() ? nullptr : static_cast<ResourceManager::ImageRes*>(found->second);
    }
    ResourceManager::FontRes* font(const std::string& id)
    {
        const auto found = manager.GetFontMap().find(id);
        return found == manager.GetFontMap().end() ? nullptr : static_cast<ResourceManager::FontRes*>(found->second);
    }
    ResourceManager::SoundRes* sound(const std::string& id)
    {
        const auto found = manager.GetSoundMap().find(id);
        return found == manager.GetSoundMap().end() ? nullptr : static_cast<ResourceManager::SoundRes*>(found->second);
    }
    // A font descriptor that loads (one empty layer).
    void write_font(const std::string& relative) { dir.write(relative, "SetDefaultPointSize 12;\nCreateLayer A;\n"); }

    // Declared ahead of manager, so it is destroyed after it and is still there for a release made
    // while manager goes away.
    resource_test::FakeSoundManager sounds;
    ResourceManager manager{&host};
};

struct ErrorCase {
    const char* document;
    const char* error;
};

// The whole message is compared. In the duplicate case the clashing ids are derived ones: paths a
// and b/a.png both give the id a once folder and extension are dropped.
TEST_F(Manifest, EachReadingErrorHasItsTextWithLineAndFile)
{
    const ErrorCase cases[] = {
        {"<Other/>\n", "Expecting ResourceManifest tag on Line 1 in File 'x.xml'"},
        {"<ResourceManifest>\n<Bad/>\n</ResourceManifest>", "Invalid Section 'Bad' on Line 2 in File 'x.xml'"},
        {"<ResourceManifest>hello<Resources id=\"g\"/></ResourceManifest>",
         "Element Not Expected 'hello' on Line 1 in File 'x.xml'"},
        {"<ResourceManifest>\n<Resources>\n</Resources>\n</ResourceManifest>",
         "No id specified. on Line 2 in File 'x.xml'"},
        {"<ResourceManifest>\n<Resources id=\"g\">\n<Movie path=\"m\"/>\n</Resources>\n</ResourceManifest>",
         "Invalid Section 'Movie' on Line 3 in File 'x.xml'"},
        {"<ResourceManifest>\n<Resources id=\"g\">\ntext\n<Image path=\"a\"/></Resources></ResourceManifest>",
         "Element Not Expected 'text' on Line 4 in File 'x.xml'"},
        {"<ResourceManifest>\n<Resources id=\"g\">\n<Image path=\"a.png\"><X/></Image>\n</Resources>\n"
         "</ResourceManifest>",
         "Unexpected element found. on Line 3 in File 'x.xml'"},
        {"<ResourceManifest>\n<Resources id=\"g\">\n<Image id=\"a\"/>\n</Resources>\n</ResourceManifest>",
         "No path specified. on Line 3 in File 'x.xml'"},
        {"<ResourceManifest>\n<Resources id=\"g\">\n<Image path=\"a\"/>\n<Image path=\"b/a.png\"/>\n</Resources>\n"
         "</ResourceManifest>",
         "Resource already defined. on Line 4 in File 'x.xml'"},
        {"<ResourceManifest>\n<Resources id=\"g\">\n<Image path=\"a\" anim=\"bounce\"/>\n</Resources>\n"
         "</ResourceManifest>",
         "Invalid animation type. on Line 3 in File 'x.xml'"},
        {"<ResourceManifest>\n<Resources id=\"g\">\n<Font path=\"!sys:Arial\" size=\"0\"/>\n</Resources>\n"
         "</ResourceManifest>",
         "SysFont needs point size on Line 3 in File 'x.xml'"},
        {"<ResourceManifest>\n<Resources id=\"g\">\n</Wrong>\n</ResourceManifest>",
         "End 'Wrong' Doesn't Match Start 'Resources' on Line 3 in File 'x.xml'"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.document);
        dir.write("x.xml", c.document);
        // A new manager for each case, because a manager keeps its first error and would report it
        // again for the next document.
        ResourceManager fresh(&host);
        EXPECT_FALSE(fresh.ParseManifestFile("x.xml"));
        EXPECT_TRUE(fresh.HadError());
        EXPECT_EQ(fresh.GetErrorMessage(), c.error);
    }

    ResourceManager missing(&host);
    EXPECT_FALSE(missing.ParseManifestFile("absent.xml"));
    EXPECT_EQ(missing.GetErrorMessage(), "Resource file not found: absent.xml");
}

TEST_F(Manifest, TheSuffixNamesTheLineAndTheFile)
{
    std::vector<std::string> lines(9, "<!-- filler -->");
    lines.push_back("<Sound id=\"s\"/>"); // line 12
    EXPECT_FALSE(manager.ParseManifestFile(group_manifest(lines)));
    EXPECT_EQ(manager.GetErrorMessage(), "No path specified. on Line 12 in File 'x.xml'");
}

TEST_F(Manifest, TheFirstErrorWinsAndPersistsUntilALoadStarts)
{
    group_manifest({"<Image id=\"a\"/>", "<Image path=\"b\" anim=\"x\"/>"}, "bad.xml");
    group_manifest({"<Image path=\"c.png\"/>"}, "good.xml");
    EXPECT_FALSE(manager.ParseManifestFile("bad.xml"));
    const std::string first = manager.GetErrorMessage();
    EXPECT_EQ(first, "No path specified. on Line 3 in File 'bad.xml'");
    // Nothing is wrong with good.xml. The call returns false because the error from bad.xml is
    // still held, so the result speaks for the manager and not for this file alone.
    EXPECT_FALSE(manager.ParseManifestFile("good.xml"));
    EXPECT_EQ(manager.GetErrorMessage(), first);
    EXPECT_NE(image("c"), nullptr); // the records still come in

    manager.StartLoadResources("none");
    EXPECT_FALSE(manager.HadError());
    EXPECT_EQ(manager.GetErrorMessage(), "");
    group_manifest({"<Image path=\"d.png\"/>"}, "next.xml");
    EXPECT_TRUE(manager.ParseManifestFile("next.xml"));
}

// A wrong root tag is recorded as an error but does not stop the reader, unlike a duplicate id:
// the group and its image are still defined.
TEST_F(Manifest, AMisnamedRootStillDefinesItsGroups)
{
    dir.write("x.xml", "<Root>\n<Resources id=\"g\">\n<Image path=\"a.png\"/>\n</Resources>\n</Root>\n");
    EXPECT_FALSE(manager.ParseManifestFile("x.xml"));
    EXPECT_EQ(manager.GetErrorMessage(), "Expecting ResourceManifest tag on Line 1 in File 'x.xml'");
    EXPECT_EQ(manager.CountGroupResources("g"), 1);

    for (const char* document : {"", "<!-- only a comment -->\n"}) {
        SCOPED_TRACE(document);
        dir.write("empty.xml", document);
        ResourceManager fresh(&host);
        EXPECT_FALSE(fresh.ParseManifestFile("empty.xml"));
        EXPECT_EQ(fresh.GetErrorMessage().rfind("Expecting ResourceManifest tag", 0), 0u);
    }
}

TEST_F(Manifest, DefaultsPrefixPathsAndIds)
{
    // The defaults are tidied before use: the backslash that ends the path becomes a forward
    // slash, and the slash that ends the id prefix is dropped, so IMG_/ yields IMG_.
    EXPECT_TRUE(manager.ParseManifestFile(group_manifest({
        "<SetDefaults path=\"images\\\" idprefix=\"IMG_/\"/>",
        "<Image path=\"a/b.png\"/>",
        "<Image path=\"!program\"/>",
        "<Image id=\"named\" path=\"c.jpg\" alphaimage=\"c_a.png\" alphacolor=\"ff00\" variant=\"v\" noalpha=\"\""
        " a4r4g4b4=\"\"/>",
    })));
    // Without an id attribute the id comes from the path: a/b.png loses folder and extension to
    // give b, and the prefix makes it IMG_b.
    ResourceManager::ImageRes* b = image("IMG_b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->path, "images/a/b.png");
    EXPECT_EQ(b->res_group, "g");
    EXPECT_TRUE(b->auto_find_alpha);

    // The default path is not put in front of !program, while the id still takes the prefix.
    ResourceManager::ImageRes* program = image("IMG_!program");
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->from_program);
    EXPECT_EQ(program->path, "!program");

    // A written id takes the prefix as well, and the alpha image takes the default path. The alpha
    // colour is read as hexadecimal without any mark, so ff00 is 0xFF00.
    ResourceManager::ImageRes* named = image("IMG_named");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->alpha_image, "images/c_a.png");
    EXPECT_EQ(named->alpha_color, 0xFF00u);
    EXPECT_EQ(named->variant, "v");
    EXPECT_FALSE(named->auto_find_alpha);
    EXPECT_TRUE(named->a4r4g4b4);
    EXPECT_FALSE(named->a8r8g8b8);
    EXPECT_EQ(named->attributes.at(L"variant"), L"v");

    // The program's own image is never loaded nor counted.
    EXPECT_EQ(manager.CountGroupResources("g"), 2);
    EXPECT_EQ(manager.CountGroupResources(""), 3);
    EXPECT_EQ(manager.GetImage("IMG_!program"), nullptr);
    manager.StartLoadResources("g");
    EXPECT_FALSE(manager.HadError());
}

TEST_F(Manifest, AnimationsAreBuiltFromTheirAttributes)
{
    EXPECT_TRUE(manager.ParseManifestFile(group_manifest({
        "<Image id=\"pp\" path=\"a.png\" anim=\"PingPong\" cols=\"4\"/>",
        "<Image id=\"once\" path=\"b.png\" anim=\"once\" cols=\"3\" framedelay=\"0\" begindelay=\"5\"/>",
        "<Image id=\"zero\" path=\"c.png\" rows=\"0\" cols=\"-2\"/>",
        "<Image id=\"map\" path=\"d.png\" anim=\"loop\" rows=\"2\" framedelay=\"3\" framemap=\"2, 0,1\""
        " perframedelay=\"4,x,9\" enddelay=\"7\"/>",
    })));
    // Four columns play forwards and then back without repeating either end: 0 1 2 3, then 2 1,
    // which is six steps. At one time unit a step the total is 6.
    const Kite::ImageAnimation& pp = image("pp")->animation;
    EXPECT_EQ(pp.type, Kite::ImageAnimation::PingPong);
    EXPECT_EQ(pp.frame_map, (std::vector<int>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(pp.cel_count, 6);
    EXPECT_EQ(pp.total_time, 6);

    // A frame delay of 0 is raised to 1. The begin delay replaces the first step's delay and is
    // not added to it, so the total is 5 + 1 + 1 = 7, not 8.
    const Kite::ImageAnimation& once = image("once")->animation;
    EXPECT_EQ(once.type, Kite::ImageAnimation::Once);
    EXPECT_EQ(once.frame_delay, 1);
    EXPECT_EQ(once.frame_delays, (std::vector<int>{5, 1, 1}));
    EXPECT_EQ(once.total_time, 7);

    // A grid below one cell reads as one.
    EXPECT_EQ(image("zero")->rows, 1);
    EXPECT_EQ(image("zero")->cols, 1);
    EXPECT_EQ(image("zero")->animation.type, Kite::ImageAnimation::None);

    // Unreadable list items are 0 and take the frame delay; the end delay sits on the last step.
    const Kite::ImageAnimation& map = image("map")->animation;
    // The step count is the length of the frame map, three, and not the size of the grid, which
    // two rows make even.
    EXPECT_EQ(map.frame_map, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(map.cel_count, 3);
    // 4 stays, x reads as 0 and falls back to the frame delay 3, and the listed 9 gives way to the
    // end delay 7, so the total is 4 + 3 + 7 = 14.
    EXPECT_EQ(map.frame_delays, (std::vector<int>{4, 3, 7}));
    EXPECT_EQ(map.total_time, 14);
}

TEST_F(Manifest, IdsAreUniquePerType)
{
    EXPECT_FALSE(manager.ParseManifestFile(group_manifest({
        "<Image id=\"a\" path=\"a.png\"/>",
        "<Sound id=\"a\" path=\"a.wav\" volume=\"0.25\" pan=\"-300\"/>",
        "<Font id=\"a\" path=\"a.txt\" image=\"glyphs.png\" tags=\"x\"/>",
        "<Image id=\"a\" path=\"b.png\"/>",
        "<Image id=\"after\" path=\"c.png\"/>",
    })));
    EXPECT_EQ(manager.GetErrorMessage(), "Resource already defined. on Line 6 in File 'x.xml'");
    EXPECT_EQ(image("a")->path, "a.png");
    EXPECT_EQ(sound("a")->volume, 0.25);
    EXPECT_EQ(sound("a")->pan, -300);
    EXPECT_EQ(font("a")->image_path, "glyphs.png");
    EXPECT_EQ(font("a")->tags, "x");
    EXPECT_EQ(image("after"), nullptr); // reading stopped at the failure

    // A failed system font stays defined.
    ResourceManager fonts(&host);
    EXPECT_FALSE(fonts.ParseManifestFile(group_manifest({"<Font id=\"sys\" path=\"!sys:Arial\" bold=\"\"/>"})));
    EXPECT_EQ(fonts.GetErrorMessage(), "SysFont needs point size on Line 3 in File 'x.xml'");
    const auto sys = fonts.GetFontMap().find("sys");
    ASSERT_NE(sys, fonts.GetFontMap().end());
    auto* record = static_cast<ResourceManager::FontRes*>(sys->second);
    EXPECT_TRUE(record->sys_font);
    EXPECT_EQ(record->path, "Arial");
    EXPECT_EQ(fonts.CountGroupResources("g"), 1);
}

TEST_F(Manifest, ImagesLoadWithTheRecordsGridAnimationAndPurging)
{
    write_png("data/a.png", 8, 4);
    write_png("data/b.png", 2, 2);
    // The purge setting is taken from the host when a manifest is parsed, not when its images
    // load: purge is on for a, off for b and still off during LoadResources, yet a ends up with
    // the purge flag set.
    host.purge = true;
    EXPECT_TRUE(manager.ParseManifestFile(group_manifest({
        "<Image id=\"a\" path=\"data/a.png\" rows=\"2\" cols=\"4\" anim=\"loop\"/>",
    })));
    host.purge = false;
    // A second file may add to a group that exists already. The one LoadResources call below
    // brings in a from x.xml and b from y.xml.
    EXPECT_TRUE(manager.ParseManifestFile(group_manifest({"<Image id=\"b\" path=\"data/b.png\"/>"}, "y.xml")));
    EXPECT_EQ(manager.PeekImage("a"), nullptr);
    ASSERT_TRUE(manager.LoadResources("g"));
    EXPECT_TRUE(manager.IsGroupLoaded("G")); // group names of the loaded set ignore case

    auto a = std::dynamic_pointer_cast<Kite::MemoryImage>(manager.PeekImage("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mRows, 2);
    EXPECT_EQ(a->mColumns, 4);
    ASSERT_NE(a->mAnimation, nullptr);
    EXPECT_EQ(a->mAnimation->type, Kite::ImageAnimation::Loop);
    // Two rows of four columns hold eight cells, but the animation has four steps: the step count
    // is not rows times columns.
    EXPECT_EQ(a->mAnimation->cel_count, 4);
    EXPECT_TRUE(a->GetPurgeAfterTexture());
    EXPECT_FALSE(a->HasBits());
    EXPECT_TRUE(a->HasCompressedBits());

    auto b = std::dynamic_pointer_cast<Kite::MemoryImage>(manager.GetImage("b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->mAnimation, nullptr);
    EXPECT_FALSE(b->GetPurgeAfterTexture());
    EXPECT_EQ(manager.GetImageThrow("b"), b);
}

TEST_F(Manifest, GroupsAreReleasedWhenTheirCountReachesZero)
{
    write_png("data/a.png", 2, 2);
    EXPECT_TRUE(manager.ParseManifestFile(group_manifest({"<Image id=\"a\" path=\"data/a.png\"/>"})));
    // The count goes 1, 2 with the loads and 1, 0 with the releases, so the image survives the
    // first release and is dropped at the second.
    ASSERT_TRUE(manager.LoadResources("g"));
    ASSERT_TRUE(manager.LoadResources("g")); // loaded already: only counted
    manager.DeleteResources("g");
    EXPECT_NE(manager.PeekImage("a"), nullptr);
    EXPECT_TRUE(manager.IsGroupLoaded("g"));
    manager.DeleteResources("g");
    EXPECT_EQ(manager.PeekImage("a"), nullptr);
    EXPECT_FALSE(manager.IsGroupLoaded("g"));

    // Below zero: the next load brings the count back to 0 only, and a release then frees nothing.
    manager.DeleteResources("g");
    // The count runs from -1 to 0 with this load and back to -1 with the release. The image is
    // loaded all the same, but the count does not fall from 1 to 0, so it stays in memory.
    ASSERT_TRUE(manager.LoadResources("g"));
    manager.DeleteResources("g");
    EXPECT_NE(manager.PeekImage("a"), nullptr);
    EXPECT_EQ(manager.CountGroupResources("g"), 1); // the record stays
}

TEST_F(Manifest, ThrowingLookupsCarryTheFirstError)
{
    write_png("data/a.png", 2, 2);
    EXPECT_TRUE(manager.ParseManifestFile(group_manifest({
        "<Image id=\"a\" path=\"data/a.png\"/>",
        "<Image id=\"missing\" path=\"data/missing.png\"/>",
    })));
    try {
        manager.GetImageThrow("a"); // defined but not loaded
        FAIL() << "no exception";
    } catch (const Kite::ResourceManagerException& e) {
        EXPECT_STREQ(e.what(), "Image resource not found: a");
        EXPECT_EQ(e.mError, "Image resource not found: a");
    }
    // The error left by the failed lookup above does not show up here: a load starts by clearing
    // it, so the message is that of the missing file.
    EXPECT_FALSE(manager.LoadResources("g"));
    EXPECT_EQ(manager.GetErrorMessage(), "Failed to load image: data/missing.png");
    EXPECT_FALSE(manager.IsGroupLoaded("g"));
    EXPECT_NE(manager.PeekImage("a"), nullptr); // what loaded before the failure stays
    // While an error is held, a failing lookup throws that first error and not one of its own. No
    // manifest here defines s or f, yet their lookups also name the missing picture.
    for (const auto& lookup :
         std::vector<std::function<void()>>{[&] { manager.GetImageThrow("missing"); },
                                            [&] { manager.GetSoundThrow("s"); }, [&] { manager.GetFontThrow("f"); }}) {
        try {
            lookup();
            FAIL() << "no exception";
        } catch (const Kite::ResourceManagerException& e) {
            EXPECT_STREQ(e.what(), "Failed to load image: data/missing.png");
        }
    }
    manager.StartLoadResources("other");
    EXPECT_THROW(manager.GetSoundThrow("s"), Kite::ResourceManagerException);
    EXPECT_EQ(manager.GetErrorMessage(), "Sound resource not found: s");
}

TEST_F(Manifest, SoundsGoToTheSoundManager)
{
    EXPECT_TRUE(manager.ParseManifestFile(group_manifest({
        "<Sound id=\"loud\" path=\"s/loud.wav\" volume=\"0.5\" pan=\"200\"/>",
        "<Sound id=\"plain\" path=\"s/plain.wav\" volume=\"-1\" pan=\"0\"/>",
    })));
    ASSERT_TRUE(manager.LoadResources("g"));
    const int loud = manager.GetSoundThrow("loud");
    const int plain = manager.GetSoundThrow("plain");
    EXPECT_EQ(sounds.sounds.at(static_cast<unsigned>(loud)), "s/loud.wav");
    // The whole maps are compared, which also proves that plain made no call: a volume of -1 and a
    // pan of 0 are taken as not set and are not passed on.
    EXPECT_EQ(sounds.base_volumes, (std::map<unsigned, double>{{static_cast<unsigned>(loud), 0.5}}));
    EXPECT_EQ(sounds.base_pans, (std::map<unsigned, int>{{static_cast<unsigned>(loud), 200}}));
    EXPECT_NE(plain, loud);

    manager.DeleteResources("g");
    EXPECT_EQ(sounds.released, (std::vector<int>{loud, plain}));
    EXPECT_THROW(manager.GetSoundThrow("loud"), Kite::ResourceManagerException);

    sounds.failing.insert("s/plain.wav");
    EXPECT_FALSE(manager.LoadResources("g"));
    EXPECT_EQ(manager.GetErrorMessage(), "Failed to load sound: s/plain.wav");
    // LoadSound needs an id, so a free one is sought before the file is touched. Running out has
    // its own message, which names no path, and it comes up although s/plain.wav is still set to
    // fail.
    sounds.out_of_ids = true;
    manager.DeleteResources("g");
    EXPECT_FALSE(manager.LoadResources("g"));
    EXPECT_EQ(manager.GetErrorMessage(), "Out of free sound ids");
}

TEST_F(Manifest, FontsAreSharedReferencedOrLeftToTheImage)
{
    write_font("fonts/base.txt");
    dir.write("fonts/broken.txt", "Bogus;\n");
    // The path of same differs from that of base in letter case and slash and still yields the
    // very same font object; alias reaches it by id.
    EXPECT_TRUE(manager.ParseManifestFile(group_manifest({
        "<Font id=\"base\" path=\"fonts/base.txt\" tags=\"bold, outline\"/>",
        "<Font id=\"same\" path=\"FONTS\\base.txt\"/>",
        "<Font id=\"alias\" path=\"!ref:base\"/>",
        "<Font id=\"drawn\" path=\"fonts/base.txt\" image=\"glyphs.png\"/>",
    })));
    ASSERT_TRUE(manager.LoadResources("g"));
    const std::shared_ptr<Kite::Font> base = manager.GetFontThrow("base");
    auto* image_font = dynamic_cast<Kite::ImageFont*>(base.get());
    ASSERT_NE(image_font, nullptr);
    EXPECT_TRUE(image_font->HasTag("BOLD"));
    EXPECT_TRUE(image_font->HasTag("outline"));
    EXPECT_EQ(manager.PeekFont("same"), base);
    EXPECT_EQ(manager.PeekFont("alias"), base);
    // A font with an image attribute is not loaded from its descriptor: the lookup gives null, and
    // this counts as no error.
    EXPECT_EQ(manager.GetFont("drawn"), nullptr);
    EXPECT_FALSE(manager.HadError());

    group_manifest({"<Font id=\"lost\" path=\"!ref:nowhere\"/>"}, "ref.xml");
    group_manifest({"<Font id=\"broken\" path=\"fonts/broken.txt\"/>"}, "broken.xml");
    group_manifest({"<Font id=\"absent\" path=\"fonts/absent.txt\"/>"}, "absent.xml");
    const std::pair<const char*, const char*> failures[] = {
        {"ref.xml", "Ref font not found: nowhere"},
        {"broken.xml", "Failed to load font: fonts/broken.txt"},
        {"absent.xml", "Failed to load font: fonts/absent.txt"},
    };
    // Parsing succeeds for all three files. An unknown reference, a faulty descriptor and an
    // absent file come to light when the group loads.
    for (const auto& [file, error] : failures) {
        SCOPED_TRACE(file);
        ResourceManager fresh(&host);
        EXPECT_TRUE(fresh.ParseManifestFile(file));
        EXPECT_FALSE(fresh.LoadResources("g"));
        EXPECT_EQ(fresh.GetErrorMessage(), error);
    }
    EXPECT_FALSE(host.font_host.errors.empty()); // the broken descriptor was reported by the font itself
}

} // namespace
