// The authoring tool on the sample descriptions: the files it writes load back, from disk and from a pak, and a
// broken description is reported with its file and line.
#include <cstdlib>
#include <fstream>

#include "animation/file/animation_loading.h"
#include "animation/scene/texture_controllers.h"
#include "appframework/pak/pak_interface.h"
#include "tests/animation/file/file_fixtures.h"
#include "tests/oxlin/core/log_capture.h"

namespace file_test {
namespace {

// The temporary folder InFolder makes current is also where the shell starts the tool, so the tool
// and the loader resolve the same relative names. The recorder answers for the sound service
// during the whole test, so no audio is opened.
class A3dPack : public InFolder {
protected:
    // Runs the tool; its exit status, with what it printed in printed.
    int pack(const std::string& input, const std::string& output)
    {
        // The quotes keep paths with spaces in one piece. The redirection of stderr stands after
        // that of stdout, so both end up in out.txt.
        const std::string command =
            std::string("\"") + OX_A3DPACK_PATH + "\" \"" + input + "\" \"" + output + "\" > out.txt 2>&1";
        const int status = std::system(command.c_str());
        // Each run overwrites out.txt, so printed describes the latest run alone.
        printed = ox_test::read_file((path() / "out.txt").string());
        return status;
    }
    std::string sample(const std::string& name) const { return std::string(OX_ANIM_SAMPLES_DIR) + "/" + name; }
    std::string printed;
    RecordingSounds sounds;
};

// A name added here needs its own branch in check_sample, whose last branch takes every name it
// doesn't know for the wind cue.
const char* const samples[] = {"fade_quad", "sprite_sheet", "attach_point", "wind_cue"};

// A failed ASSERT leaves this function, not the test that called it, so the caller goes on to the
// next sample.
void check_sample(const std::string& name, a3d::Animation& animation)
{
    SCOPED_TRACE(name);
    ASSERT_EQ(animation.objects.size(), 1u);
    const a3d::Object& object = *animation.objects[0];
    if (name == "fade_quad") {
        EXPECT_EQ(object.name(), "quad");
        EXPECT_EQ(object.mesh().indices().size(), 6u);
        EXPECT_EQ(object.material().controllers().size(), 1u);
        EXPECT_EQ(object.controllers().size(), 1u);
        EXPECT_EQ(animation.play_time(), 3.0f);
    } else if (name == "sprite_sheet") {
        EXPECT_EQ(object.render_type(), 2);
        EXPECT_EQ(object.material().map().frame_records().size(), 4u);
        ASSERT_EQ(object.material().map().controllers().size(), 1u);
        EXPECT_TRUE(
            dynamic_cast<a3d::TextureAnimationController*>(object.material().map().controllers().front().get()));
        // Four frames of a quarter second, the last key at 1 s: the sheet plays for its length.
        EXPECT_EQ(animation.play_time(), 1.0f);
    } else if (name == "attach_point") {
        ASSERT_EQ(animation.transformations.count("hand"), 1u);
        const oxlin::math::Matrix4 at = animation.object_transformation("hand", 1);
        EXPECT_EQ(at(3, 0), 50.0f);
        EXPECT_EQ(at(3, 1), -25.0f);
    } else {
        ASSERT_EQ(animation.sounds.size(), 1u);
        // The cue holds the bare name; the numbered files wind_0 and wind_1 show up in the
        // recorder's list instead.
        EXPECT_EQ(animation.sounds[0]->name, "wind");
        EXPECT_EQ(animation.sounds[0]->start_time, 0.5f);
        EXPECT_EQ(animation.sounds[0]->stop_time, 1.75f);
        EXPECT_TRUE(animation.looping);
    }
}

TEST_F(A3dPack, TheSamplesLoadBackFromDiskAndFromAPak)
{
    // The keys have no extension because the loader asks for sounds without one, whether the file
    // is a .wav or an .ogg.
    sounds.ids = {{"data/anims/wind_0", 1}, {"data/anims/wind_1", 2}};
    write("data/anims/wind_0.wav", "x");
    write("data/anims/wind_1.ogg", "x");
    for (const char* name : samples) {
        const std::string output = "data/anims/" + std::string(name) + ".a3d";
        ASSERT_EQ(pack(sample(std::string(name) + ".xml"), output), 0) << printed;
        const std::string first = ox_test::read_file(output);
        // The second run writes over the first result, so a tool that appended, or stored anything
        // that changes between runs, would fail the comparison.
        ASSERT_EQ(pack(sample(std::string(name) + ".xml"), output), 0) << printed;
        EXPECT_EQ(ox_test::read_file(output), first) << name << ": one input, one result";
        const auto animation = a3d::create_animation_default(output, 2);
        ASSERT_TRUE(animation) << name;
        check_sample(name, *animation);
    }
    // The four disk loads ask for two sounds in total, both from wind_cue. The count at the end of
    // the test builds on this.
    ASSERT_EQ(sounds.loaded, (std::vector<std::string>{"data/anims/wind_0", "data/anims/wind_1"}));

    const std::string archive = (path() / "main.pak").string();
    const std::string command = std::string("\"") + OX_MKPAK_PATH + "\" --zero-times \"" + archive + "\" \"" +
                                path().string() + "\" data > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // With the folder gone, the loads below can succeed only through the pak.
    std::filesystem::remove_all(path() / "data");
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(archive));
    PakInterface* previous = publish_pak_interface(&pak);
    for (const char* name : samples) {
        const auto animation = a3d::create_animation_default("data/anims/" + std::string(name) + ".a3d", 2);
        // EXPECT with a check, not ASSERT: returning from the loop would skip the restore below
        // and leave the published pointer aimed at the local pak after its destruction.
        EXPECT_TRUE(animation) << name;
        if (animation)
            check_sample(name, *animation);
    }
    publish_pak_interface(previous);
    // Two sounds from the disk pass and the same two from the pak pass.
    EXPECT_EQ(sounds.loaded.size(), 4u);
}

// The loader takes a switcher's window from the range its record carries, so the tool writes that range.
TEST_F(A3dPack, ASwitchersRangeIsWrittenForTheLoaderToPlay)
{
    const struct {
        const char* attributes;
        float start, end;
    } cases[] = {
        {"", 0.5f, 1.5f},                      // the keys' range
        {"end=\"4\"", 0.5f, 4.0f},             // a last frame held longer
        {"start=\"0\" end=\"2\"", 0.0f, 2.0f}, // a lead-in before the first key
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string input =
            write("switcher.xml", std::string("<animation><object><material><map>") +
                                      "<frame name=\"a\"/><frame name=\"b\"/><switcher " + c.attributes + ">" +
                                      "<key time=\"0.5\" frame=\"0\"/>"
                                      "<key time=\"1.5\" frame=\"1\"/>"
                                      "</switcher></map></material></object></animation>");
        ASSERT_EQ(pack(input, "switcher.a3d"), 0) << printed;
        const auto animation = a3d::create_animation_default("switcher.a3d", 2);
        ASSERT_TRUE(animation);
        const auto& controllers = animation->objects.at(0)->material().map().controllers();
        ASSERT_EQ(controllers.size(), 1u);
        EXPECT_EQ(controllers.front()->start_time(), c.start);
        EXPECT_EQ(controllers.front()->end_time(), c.end);
        // The switcher is all that plays here, so its end is the length of the animation: 4 in the
        // second case, although the last key stands at 1.5.
        EXPECT_EQ(animation->play_time(), c.end);
    }
    const std::string backwards = write("backwards.xml", "<animation><object><material><map>\n"
                                                         "<switcher start=\"2\" end=\"1\"/>\n"
                                                         "</map></material></object></animation>\n");
    // The range runs from 2 back to 1. The switcher is on the second line of the text, hence the 2
    // in the expected message.
    EXPECT_NE(pack(backwards, "backwards.a3d"), 0);
    EXPECT_NE(printed.find(backwards + ":2:"), std::string::npos) << printed;
}

TEST_F(A3dPack, ABrokenDescriptionIsReportedWithItsFileAndLine)
{
    const std::string unclosed = write("unclosed.xml", "<animation>\n  <object>\n</animation>\n");
    EXPECT_NE(pack(unclosed, "out.a3d"), 0);
    EXPECT_NE(printed.find(unclosed + ":3:"), std::string::npos) << printed;

    const std::string bad_value = write("bad.xml", "<animation>\n  <object>\n    <mesh>\n      <vertex x=\"one\"/>\n"
                                                   "    </mesh>\n  </object>\n</animation>\n");
    EXPECT_NE(pack(bad_value, "out.a3d"), 0);
    EXPECT_NE(printed.find(bad_value + ":4:"), std::string::npos) << printed;
    EXPECT_NE(printed.find("x"), std::string::npos) << printed;

    const std::string unknown = write("unknown.xml", "<animation>\n\n  <thing/>\n</animation>\n");
    EXPECT_NE(pack(unknown, "out.a3d"), 0);
    EXPECT_NE(printed.find(unknown + ":3:"), std::string::npos) << printed;
    // All three failing runs named this output, so one check shows that none of them left a file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(path() / "out.a3d"));
}

} // namespace
} // namespace file_test
