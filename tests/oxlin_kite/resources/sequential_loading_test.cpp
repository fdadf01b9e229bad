// The framework application's catalogue: loading a group one step at a time with its counters, and sounds taken
// from their localised files.
#include "oxlin_kite/resources/resource_manager.h"

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "appframework/pak/pak_interface.h"
#include "kite_base/files/application_paths.h"
#include "tests/appframework/resources/resource_support.h"

namespace {

// Drives a group through the manager step by step: parse a manifest, call start_loading, then call
// load_next until it returns false or throws, with the total and loaded counts read along the way.
// The same manager also serves lookups, from the main thread while a worker runs the steps. The
// sound and helper tests change the global resource root, and the sound test the published pak as
// well, so both put these back before they finish.
class SequentialLoading : public resource_test::ResourceFixture {
protected:
    SequentialLoading() { host.sound_manager = &sounds; }

    // Declared before the manager, so it is destroyed after it and the host's pointer to it stays
    // valid for the manager's whole life.
    resource_test::FakeSoundManager sounds;
    oxlin::kite::ResourceManager manager{&host};
};

TEST_F(SequentialLoading, AnEmptyGroupIsDoneAtTheFirstStep)
{
    manager.start_loading("empty");
    EXPECT_EQ(manager.total_count(), 0);
    // With nothing to load, the first call already returns false, and the group counts as loaded.
    EXPECT_FALSE(manager.load_next());
    EXPECT_TRUE(manager.IsGroupLoaded("empty"));
    EXPECT_EQ(manager.loaded_count(), 0);
}

TEST_F(SequentialLoading, AMissingImageEndsTheSequenceWithTheError)
{
    write_png("data/a.png", 2, 2);
    write_png("data/b.png", 2, 2);
    ASSERT_TRUE(manager.ParseManifestFile(group_manifest({
        "<Image path=\"data/a.png\"/>",
        "<Image path=\"!program\" id=\"mine\"/>",
        "<Image path=\"data/b.png\"/>",
        "<Image path=\"data/c.png\"/>",
    })));
    manager.start_loading("g");
    // The manifest names four images, but the one whose path is "!program" is not counted, which
    // leaves a, b and c.
    EXPECT_EQ(manager.total_count(), 3);
    EXPECT_TRUE(manager.load_next());
    EXPECT_TRUE(manager.load_next());
    EXPECT_EQ(manager.loaded_count(), 2);
    // The third step reaches c.png, which was never written, and throws. FAIL returns from the
    // test and does not throw, so the handler cannot hide a missing exception.
    try {
        manager.load_next();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Can't load resourcesFailed to load image: data/c.png");
    }
    EXPECT_FALSE(manager.IsGroupLoaded("g"));
    EXPECT_EQ(manager.loaded_count(), 2);
}

TEST_F(SequentialLoading, ALoadedGroupHasNothingLeftToLoad)
{
    for (const char* name : {"data/a.png", "data/b.png", "data/c.png"})
        write_png(name, 2, 2);
    ASSERT_TRUE(manager.ParseManifestFile(group_manifest({
        "<Image path=\"data/a.png\"/>",
        "<Image path=\"data/b.png\"/>",
        "<Image path=\"data/c.png\"/>",
    })));
    manager.start_loading("g");
    int steps = 0;
    // A true result means that a step loaded something. The calls give true, true, true, false,
    // hence three steps.
    while (manager.load_next())
        ++steps;
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(manager.loaded_count(), 3);
    EXPECT_TRUE(manager.IsGroupLoaded("g"));

    // Starting again sets the loaded count back to 0 while the total stays 3. Records that are
    // already loaded are not counted a second time.
    manager.start_loading("g");
    EXPECT_FALSE(manager.load_next());
    EXPECT_EQ(manager.loaded_count(), 0);
    EXPECT_EQ(manager.total_count(), 3);
    // The manifest gives no id here, so the image is found by its file name without folder and
    // extension: data/a.png becomes "a".
    EXPECT_NE(manager.GetImageThrow("a"), nullptr);
}

TEST_F(SequentialLoading, AWorkerLoadsWhileTheMainThreadLooksUp)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "data/i" + std::to_string(i) + ".png";
        write_png(name, 4, 4);
        lines.push_back("<Image path=\"" + name + "\"/>");
    }
    ASSERT_TRUE(manager.ParseManifestFile(group_manifest(lines)));
    // The sequence is prepared before the thread exists, so the worker begins with a complete
    // list.
    manager.start_loading("g");
    // An exception leaving a thread's function ends the process, so all twelve files are written
    // beforehand.
    std::thread worker([this] {
        while (manager.load_next()) {
        }
    });
    // Lookups of the same records meanwhile, some of which load on demand; the loop is bounded.
    for (int round = 0; round < 200 && !manager.IsGroupLoaded("g"); ++round) {
        for (int i = 0; i < 12; ++i)
            manager.GetImage("i" + std::to_string(i));
    }
    // The checks below need the worker finished, as the loop above may stop at its bound while the
    // group is still loading.
    worker.join();
    EXPECT_TRUE(manager.IsGroupLoaded("g"));
    EXPECT_FALSE(manager.HadError());
    for (int i = 0; i < 12; ++i)
        EXPECT_NE(manager.PeekImage("i" + std::to_string(i)), nullptr);
    // Only an upper bound can be checked: how many images the lookups load before the worker gets
    // to them depends on timing.
    EXPECT_LE(manager.loaded_count(), 12);
}

TEST_F(SequentialLoading, SoundsLoadFromTheirLocalisedFiles)
{
    set_resource_root("data/de");
    // The localised hit sound lies only in an archive, the boom sound on the disk under another extension.
    dir.write("pakroot/data/de/sounds/hit.wav", "RIFF");
    const std::string archive = (dir.path() / "main.pak").string();
    const std::string command = std::string("\"") + OX_MKPAK_PATH + "\" --zero-times \"" + archive + "\" \"" +
                                (dir.path() / "pakroot").string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Once the source folder is gone, the hit sound can be found only through the archive.
    std::filesystem::remove_all(dir.path() / "pakroot");
    dir.write("data/de/sounds/boom.ogg", "OggS");
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(archive));
    // The pak is a local object, so the previous interface is kept and published again before this
    // one goes out of scope.
    PakInterface* previous = publish_pak_interface(&pak);

    ASSERT_TRUE(manager.ParseManifestFile(group_manifest({
        "<Sound id=\"hit\" path=\"data/sounds/hit.wav\"/>",
        "<Sound id=\"boom\" path=\"data/sounds/boom\"/>",
        "<Sound id=\"plain\" path=\"data/sounds/plain.wav\"/>",
    })));
    manager.start_loading("g");
    while (manager.load_next()) {
    }
    publish_pak_interface(previous);
    set_resource_root("");

    // The boom sound is switched to the localised folder because boom.ogg exists there, yet its
    // path is passed on without an extension. The plain sound has no localised file and keeps the
    // path from the manifest.
    EXPECT_EQ(sounds.loaded,
              (std::vector<std::string>{"data/de/sounds/hit.wav", "data/de/sounds/boom", "data/sounds/plain.wav"}));
    const auto& records = manager.GetSoundMap();
    EXPECT_EQ(records.at("hit")->path, "data/de/sounds/hit.wav"); // the record keeps the localised path
    EXPECT_EQ(records.at("plain")->path, "data/sounds/plain.wav");
    EXPECT_EQ(manager.loaded_count(), 3);
}

TEST_F(SequentialLoading, HelpersLookThroughPaksAndTheLocalisedFolder)
{
    // The widths 3, 5 and 7 identify the files, so the width of the returned image tells which one
    // was chosen.
    write_png("data/de/images/flag.png", 3, 1);
    write_png("data/images/flag.png", 5, 1);
    write_png("data/images/only.png", 7, 1);
    set_resource_root("data/de");
    EXPECT_EQ(oxlin::kite::get_localised_image("data/images/flag.png")->GetWidth(), 3);
    // There is no localised copy of this image, so the ordinary path is used.
    EXPECT_EQ(oxlin::kite::get_localised_image("data/images/only.png")->GetWidth(), 7);
    set_resource_root("");
    EXPECT_TRUE(oxlin::kite::file_exists_in_paks_or_disk("data/images/only.png"));
    EXPECT_FALSE(oxlin::kite::file_exists_in_paks_or_disk("data/images/none.png"));
}

} // namespace
