/*
 * Checks where a Skin gets its images, fonts, manifests, frame data and a3d animations, and which
 * answers it keeps. The image loader, the resource manager and the animation table used here
 * record what they are asked for, because a result alone does not tell a cached answer from a
 * fresh load. Images and animations under the data folder are looked for in the language's copy
 * first, so one lookup can leave two requests. Language and manifest paths are set apart from the
 * skin, before it is made or used.
 */
#include <atomic>
#include <stdexcept>
#include <thread>

#include "animation/render/animation_render.h"
#include "appframework/image/memory_image.h"
#include "appframework/pak/damaged_data.h"
#include "appframework/resources/resource_manager.h"
#include "tests/oxlin_kite/gui/skins/animation_table.h"
#include "tests/oxlin_kite/gui/skins/skin_test_support.h"
#include "tests/oxlin/core/log_capture.h"
#include "tests/support/test_font.h"

namespace {

using oxlin::kite::testing::SkinResourceManager;

// The columns and rows form the grid from which frames are cut: 8 x 4 pixels in 2 columns and 1
// row make two frames of 4 x 4.
std::shared_ptr<Kite::MemoryImage> image_of(int width, int height, int columns = 1, int rows = 1)
{
    auto image = std::make_shared<Kite::MemoryImage>();
    image->Create(width, height);
    image->mColumns = columns;
    image->mRows = rows;
    return image;
}

class SkinResources : public skins_test::SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        set_skin_language("en");
        // Only "pics/a.png" exists. Every path asked for is noted, found or not, so the length of
        // the list is the number of loads.
        oxlin::kite::testing::set_image_loader([this](const std::string& path) -> std::shared_ptr<Kite::Image> {
            loads.push_back(path);
            return path == "pics/a.png" ? picture : nullptr;
        });
    }

    // The skin gets only the manager's address, so the manager must outlive it. The last argument
    // makes it an ordinary skin, not the common one.
    std::unique_ptr<oxlin::kite::Skin> skin_over(Kite::ResourceManager& manager)
    {
        return std::make_unique<oxlin::kite::Skin>(&manager, "", "en", "", false);
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp, so the language does not carry over to later
        // tests.
        set_skin_language("");
        SkinTest::TearDown();
    }

    std::vector<std::string> loads;
    std::shared_ptr<Kite::MemoryImage> picture = image_of(4, 4);
};

TEST_F(SkinResources, ImagesByPathAreCachedEmptyOnesToo)
{
    auto skin = make_skin("");
    EXPECT_EQ(skin->get_image("pics/a.png"), picture);
    // Both calls share one cache, which is why a single load serves them.
    EXPECT_EQ(skin->image_by_path("pics/a.png"), picture);
    EXPECT_EQ(loads.size(), 1u);

    loads.clear();
    EXPECT_EQ(skin->get_image("pics/missing.png"), nullptr);
    // A missing image is remembered as well, so the second call does not ask the loader again.
    EXPECT_EQ(skin->get_image("pics/missing.png"), nullptr);
    EXPECT_EQ(loads.size(), 1u);

    loads.clear();
    // With the second argument true an empty answer is not kept, and each call loads anew.
    EXPECT_EQ(skin->get_image("pics/other.png", true), nullptr);
    EXPECT_EQ(skin->get_image("pics/other.png", true), nullptr);
    EXPECT_EQ(loads.size(), 2u);

    // The two spellings of one file are two entries.
    loads.clear();
    skin->get_image("pics\\b.png");
    skin->get_image("pics/b.png");
    EXPECT_EQ(loads.size(), 2u);

    // Data files are asked for in the language's copy first.
    loads.clear();
    skin->get_image("data/Pics/c.png");
    // The language's copy is asked for in lower case, "pics" for "Pics"; the path tried after it
    // keeps its spelling.
    EXPECT_EQ(loads, (std::vector<std::string>{"data/en/pics/c.png", "data/Pics/c.png"}));

    skin->clear_image_cache();
    loads.clear();
    // Clearing drops the remembered empty answers too, so the missing path is tried once more.
    skin->get_image("pics/missing.png");
    EXPECT_EQ(loads.size(), 1u);
}

TEST_F(SkinResources, ThreadsAskingForOnePathLoadItOnce)
{
    std::atomic<int> count{0};
    // Replaces the fixture's loader, whose plain vector must not be written from several threads;
    // the counter is atomic for the same reason.
    oxlin::kite::testing::set_image_loader([&](const std::string&) -> std::shared_ptr<Kite::Image> {
        ++count;
        return picture;
    });
    auto skin = make_skin("");
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int n = 0; n < 50; ++n)
                EXPECT_EQ(skin->get_image("pics/shared.png"), picture);
        });
    for (std::thread& t : threads)
        t.join();
    // 4 threads with 50 calls each make 200 lookups and one load, so a thread that comes during
    // the first load must not start a second.
    EXPECT_EQ(count.load(), 1);
}

TEST_F(SkinResources, EntryImagesApplyTheirMap)
{
    auto skin = make_skin(R"(<root><a path="x/%state%.png"/><none/></root>)");
    oxlin::kite::PlaceholderMap<char> map;
    map.set("%state%", "down");
    skin->get_path_image("root/a", map);
    // The map turns "x/%state%.png" into "x/down.png" and the data folder is put in front. Only
    // the last request is compared, since the language's copy is tried before it.
    EXPECT_EQ(loads.back(), "data/x/down.png");
    // An entry without the attribute gives null and not an error.
    EXPECT_EQ(skin->get_path_image("root/none"), nullptr);
    EXPECT_EQ(skin->get_id_font("root/none"), nullptr);
}

TEST_F(SkinResources, ById)
{
    SkinResourceManager manager;
    manager.add_image("IMAGE_LOGO", picture, "pics/logo.png");
    // Declared but without an image, which is a different case from an id that is not declared at
    // all.
    manager.add_image("IMAGE_NOT_LOADED", nullptr, "pics/later.png");
    auto font = std::make_shared<test_support::TestFont>(8);
    manager.add_font("FONT_BIG", font, "Fonts\\Big.txt");
    auto skin = skin_over(manager);

    EXPECT_EQ(skin->find_image("IMAGE_LOGO"), picture);
    // The find_ calls answer null where image() and font() below throw.
    EXPECT_EQ(skin->find_image("IMAGE_NOT_LOADED"), nullptr);
    EXPECT_EQ(skin->find_font("FONT_BIG"), font);
    try {
        skin->image("IMAGE_NOT_LOADED");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Image resource not found: IMAGE_NOT_LOADED");
    }
    try {
        skin->font("FONT_NONE");
        ADD_FAILURE() << "no error";
    } catch (const Kite::DamagedGameData& e) {
        // Declared nowhere: the manifest's damage, named with the lookup after it; one declared but not loaded
        // (above) is the program's own mistake and stays a plain error.
        EXPECT_NE(std::string(e.what()).find("\"" + resource_manifest_path() + "\" is damaged"), std::string::npos)
            << e.what();
        EXPECT_TRUE(std::string(e.what()).ends_with("(Font resource not found: FONT_NONE)")) << e.what();
    }

    // The manifest's fonts under their paths, found in either spelling and any letter case.
    skin->index_manifest_fonts();
    // The font was declared as "Fonts\\Big.txt"; case and slashes are levelled out before the
    // comparison.
    EXPECT_EQ(skin->get_font("fonts/big.txt"), font);
    EXPECT_EQ(skin->get_font("FONTS\\BIG.TXT"), font);
    EXPECT_EQ(skin->get_font(""), nullptr);
    EXPECT_EQ(skin->get_font((dir.path() / "fonts/missing.txt").string()), nullptr);

    // The loaded images under their ids.
    skin->adopt_loaded_images();
    EXPECT_EQ(skin->get_image("IMAGE_LOGO"), picture);
    // The adopted image is served under its id without a call to the loader.
    EXPECT_TRUE(loads.empty());
}

TEST_F(SkinResources, GroupLoads)
{
    SkinResourceManager recorder;
    auto recording = skin_over(recorder);
    recording->load_resources("Common");
    recording->unload_resources("Common");
    EXPECT_EQ(recorder.loaded_groups, (std::vector<std::string>{"Common"}));
    EXPECT_EQ(recorder.unloaded_groups, (std::vector<std::string>{"Common"}));

    // Refuses every group and records the message that the skin is expected to throw and to log.
    struct Failing : Kite::ResourceManager {
        Failing() : Kite::ResourceManager(nullptr) {}
        bool LoadResources(const std::string& group) override { return RecordError("Failed to load: " + group); }
    } manager;
    auto skin = skin_over(manager);
    ox_test::FileLog log((dir.path() / "errors.log").string());
    // Makes sure that the error line is not filtered out before it reaches the sink.
    oxlin::testing::reset_log_filters();
    oxlin::LogStream* old_sink = oxlin::error_log.set_sink(&log.stream);
    try {
        skin->load_resources("Broken");
        ADD_FAILURE() << "no error";
    } catch (const Kite::DamagedGameData& e) {
        // The data's fault, whoever asked for the group: a saved game being restored must not be blamed for it.
        EXPECT_STREQ(e.what(), "Failed to load: Broken");
    }
    // The sink belongs to a local object, so the old one goes back before that object is
    // destroyed.
    oxlin::error_log.set_sink(old_sink);
    log.stream.flush();
    EXPECT_NE(log.text().find("Failed to load: Broken\n"), std::string::npos) << log.text();
}

TEST_F(SkinResources, Manifests)
{
    const std::string manifest = R"(<ResourceManifest><Resources id="g"><Image id="%s" path="a.png"/></Resources>
</ResourceManifest>)";
    // Writes the manifest with the given id in place of "%s" and returns the path of the file.
    const auto write = [&](const std::string& name, const std::string& id) {
        std::string text = manifest;
        text.replace(text.find("%s"), 2, id);
        return dir.write(name, text);
    };
    const std::string base = write("xml/resource.xml", "BASE");
    write("xml/resource_en.xml", "LOCALISED");
    const std::string plain = write("xml/plain", "PLAIN");
    write("xml/plain_en", "PLAIN_EN");
    const std::string override_file = write("xml/override.xml", "OVERRIDE");

    // Making the skin reads the manifests into the manager; the ids found there tell which files
    // were read.
    const auto ids = [&](const std::string& manifest_path, const std::string& override_path) {
        set_resource_manifest_path(manifest_path);
        set_resource_manifest_override(override_path);
        Kite::ResourceManager manager(nullptr);
        oxlin::kite::Skin skin(&manager, "", "en", "");
        std::vector<std::string> out;
        for (const auto& [id, record] : manager.GetImageMap())
            out.push_back(id);
        return out;
    };
    // The language goes before the extension: "resource.xml" is joined by "resource_en.xml".
    EXPECT_EQ(ids(base, ""), (std::vector<std::string>{"BASE", "LOCALISED"}));
    // An override takes the place of the language's manifest, while the base manifest is still
    // read.
    EXPECT_EQ(ids(base, override_file), (std::vector<std::string>{"BASE", "OVERRIDE"}));
    // Without an extension the language is added at the end of the name.
    EXPECT_EQ(ids(plain, ""), (std::vector<std::string>{"PLAIN", "PLAIN_EN"}));
    // The common skin parses none.
    set_resource_manifest_override("");
    Kite::ResourceManager manager(nullptr);
    oxlin::kite::Skin common(&manager, "", "en", "", true);
    EXPECT_TRUE(manager.GetImageMap().empty());
    // The path is not part of a skin and would otherwise still name this test's file in later
    // tests.
    set_resource_manifest_path("properties/resources.xml");
}

TEST_F(SkinResources, FrameData)
{
    auto skin = make_skin("");
    // Without a file path: built afresh from the grid every time.
    auto loose = image_of(8, 4, 2, 1);
    auto first = skin->animation_data(loose.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->frame_count(), 2);
    EXPECT_EQ(first->frame_size()[0], 4);
    // Equal content but another object, which shows that data for an image without a path is not
    // cached.
    EXPECT_NE(skin->animation_data(loose.get()), first);

    // "x/cow.png" has its frames in "x/cow_anim.dat".
    oxlin::kite::AnimationOptimizedData saved;
    saved.add_frame(oxlin::kite::FrameRecord{1, 2, 0, 0, 3, 3});
    // Frame size and count differ from what the 8 x 4 grid would give, so the checks show that the
    // file was used.
    saved.set_frame_size(5, 6);
    dir.write("x/pig.png", "not read");
    ASSERT_TRUE(saved.save((dir.path() / "x/cow_anim.dat").string()));
    auto cow = image_of(8, 4, 2, 1);
    cow->mPath = (dir.path() / "x/cow.png").string();
    auto optimised = skin->animation_data(cow.get());
    ASSERT_NE(optimised, nullptr);
    EXPECT_EQ(optimised->frame_count(), 1);
    EXPECT_EQ(optimised->frame_size()[1], 6);
    EXPECT_EQ(optimised->frame(0)->offset_y, 2);
    // With a file path the data is kept, and the second call returns the same object.
    EXPECT_EQ(skin->animation_data(cow.get()), optimised);

    auto pig = image_of(9, 3, 3, 1);
    pig->mPath = (dir.path() / "x/pig.png").string();
    // There is no "x/pig_anim.dat", so the frames come from the grid: 3 columns by 1 row.
    EXPECT_EQ(skin->animation_data(pig.get())->frame_count(), 3);
    // Lookup by path and lookup by image share one entry.
    EXPECT_EQ(skin->animation_data_by_path(pig->mPath), skin->animation_data(pig.get()));

    auto by_name =
        skin->animation_data_by_name("", oxlin::math::Dimensions2<int>(8, 8), oxlin::math::Dimensions2<int>(2, 2));
    // The second size is the grid, not the size of a frame: 2 x 2 cells make 4 frames, whereas
    // frames of 2 x 2 pixels would make 16.
    EXPECT_EQ(by_name->frame_count(), 4);
}

TEST_F(SkinResources, A3dAnimationsComeThroughTheResourceRegistry)
{
    // Made before the skin, so that the loader is registered and requests are recorded from the
    // first lookup on.
    skins_test::AnimationTable files;
    auto cow = boost::make_shared<oxlin::kite::a3d::Animation>();
    files.by_path["data/anim/cow.a3d"] = cow;
    auto skin = make_skin("<root><a path=\"anim/cow.a3d\"/><b path=\"anim/none.a3d\"/></root>");

    // The language's copy is asked for first, then the path itself; found or not, the answer is kept.
    EXPECT_EQ(skin->get_a3d_animation("data/anim/cow.a3d"), cow);
    EXPECT_EQ(files.requests, (std::vector<std::string>{"data/en/anim/cow.a3d", "data/anim/cow.a3d"}));
    EXPECT_EQ(skin->get_a3d_animation("data/anim/cow.a3d"), cow);
    EXPECT_EQ(skin->get_a3d_animation("data/anim/none.a3d"), nullptr);
    EXPECT_EQ(skin->get_a3d_animation("data/anim/none.a3d"), nullptr);
    // Two requests for cow and two for none; the repeated calls add nothing.
    EXPECT_EQ(files.requests.size(), 4u);
    EXPECT_EQ(skin->get_a3d_animation("data/anim/none.a3d", true), nullptr); // the cache is still asked
    EXPECT_EQ(files.requests.size(), 4u);
    EXPECT_EQ(skin->get_a3d_animation("data/anim/other.a3d", true), nullptr); // and nothing is kept
    EXPECT_EQ(skin->get_a3d_animation("data/anim/other.a3d", true), nullptr);
    // Two calls with two requests each, on top of the 4 before.
    EXPECT_EQ(files.requests.size(), 8u);

    // A player of an entry plays the animation of the data folder + its "path", asked for afresh.
    files.requests.clear();
    EXPECT_EQ(skin->get_animation_render("root/a")->animation(), cow);
    // One request although cow is already cached, and the language's copy is not tried on this
    // way.
    EXPECT_EQ(files.requests, (std::vector<std::string>{"data/anim/cow.a3d"}));
    auto none = skin->get_animation_render("root/b");
    // A missing animation still gives a player, only an empty one, so callers need not expect null
    // here.
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->has_animation());
}

// An entry with no "path" at all must give a player too, not null.
TEST_F(SkinResources, AnimationRenderWithoutPath)
{
    auto skin = make_skin("<root><a/></root>");
    auto render = skin->get_animation_render("root/a");
    ASSERT_NE(render, nullptr);
}

} // namespace
