// The data lint over the built data set: the paks beside the executable and the loose staging folder hold
// everything the code asks for, and nothing else; and a damaged copy shows that the lint names each fault.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/audio/wav_file.h"
#include "tests/data/support/data_lint.h"
#include "tests/data/support/data_lint_detail.h"
#include "tests/support/temp_dir.h"

namespace {

using data_test::DataSet;

// Puts each miss on a line of its own, indented by two blanks; no misses give an empty text. The
// fault tests search this same text for their expected messages, so an expected string may be any
// part of one line but cannot span two.
std::string listed(const std::vector<std::string>& misses)
{
    std::string text;
    for (const std::string& m : misses)
        text += "  " + m + "\n";
    return text;
}

// One run of the lint. The name becomes the last part of the test's name, so it may hold only
// letters, digits and underscores, and the two runs must not share one; folder and loose go to the
// DataSet as they are.
struct Source {
    const char* name;
    const char* folder;
    bool loose;
};

class DataLint : public ::testing::TestWithParam<Source> {};

TEST_P(DataLint, EveryReferenceResolvesAndEveryFileIsUsed)
{
    DataSet data(GetParam().folder, GetParam().loose);
    // A folder that is wrong or hardly filled stops the test here with one short failure, before
    // the lint can report a miss for every reference it follows.
    ASSERT_GT(data.files().size(), 100u);
    data_test::lint(data);
    EXPECT_TRUE(data.misses().empty()) << data.misses().size() << " misses:\n" << listed(data.misses());
}

// The first run is called "beside" in a loose build and "paks" otherwise, so the test's name tells
// which form of the data failed. The second run reads the staging folder as loose files in both
// builds.
INSTANTIATE_TEST_SUITE_P(Built, DataLint,
                         // A loose build puts the loose folders beside the executable in place of the paks.
                         ::testing::Values(Source{OX_DATA_LOOSE_BUILD ? "beside" : "paks", OX_DATA_BIN_DIR,
                                                  OX_DATA_LOOSE_BUILD != 0},
                                           Source{"loose", OX_DATA_STAGE_DIR, true}),
                         [](const ::testing::TestParamInfo<Source>& info) { return std::string(info.param.name); });

// Replaces the first "from" in a file of a copied data set.
void edit_file(const std::filesystem::path& root, const std::string& file, const std::string& from,
               const std::string& to)
{
    // The file is read and written in binary, so line ends stay as they are and a "from" that
    // spans lines must match them exactly. Only the first match changes: where the same text
    // stands twice in a document, "from" has to hold enough of its surroundings to pick the right
    // one.
    const std::filesystem::path path = root / file;
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find(from);
    // When the text is gone from the shipped document, the failure returns from this function
    // alone, before the file is written. The calling test goes on with the file unchanged, so its
    // later failures may only follow from this one.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    // The unnamed stream closes at the end of the statement, so the whole text is on disk before a
    // DataSet opens the file.
    std::ofstream(path, std::ios::binary) << text;
}

// The story across the towns, on a copy otherwise whole: a road that leads back where it came from leaves the
// later towns unreached, and errands that ask for what their location does not give are named.
TEST(DataLintFaults, TheStoryReachesEveryTownWithErrandsItsFarmsAnswer)
{
    // The faults go into a scratch copy, so the staging folder that the other tests read stays
    // whole.
    ox_test::TempDir dir;
    std::filesystem::copy(OX_DATA_STAGE_DIR, dir.path(), std::filesystem::copy_options::recursive);
    // Location 2 now opens its own farm instead of location 3's. Location 3 is no longer reached,
    // and with it location 4, so this one edit accounts for two of the four misses below.
    edit_file(dir.path(), "xml/locations/location_2_quests.xml", "<enable_vira name=\"location_3\"/>",
              "<enable_vira name=\"location_2\"/>");
    // The next two edits ask for things their own location does not give: a flower no plant
    // offered in location 3 bears, and a shell no quest of location 4 asks the bugs for. Both are
    // expected although the edit above leaves these towns unreached, so an unreached town's
    // errands are still checked.
    edit_file(dir.path(), "xml/locations/location_3_quests.xml", "<have_items name=\"water\" count=\"3\"/>",
              "<have_items name=\"p_mak_1\" count=\"3\"/>");
    edit_file(dir.path(), "xml/locations/location_4_quests.xml", "<have_items name=\"beetle_shell\" count=\"4\"/>",
              "<have_items name=\"snail_shell\" count=\"4\"/>");
    // The daisy grows into the great daisy, so a great daisy flower is one location 1 gives.
    edit_file(dir.path(), "xml/locations/location_1_quests.xml", "<have_items name=\"p_romashka_1\"",
              "<have_items name=\"p_romashka_big_1\"");

    DataSet data(dir.path(), true);
    data_test::lint(data);
    const std::string report = listed(data.misses());
    for (const char* expected : {
             "location_3_quests.xml: no quest of a town the player reaches opens both the town and the farm of "
             "location_3",
             "location_4_quests.xml: no quest of a town the player reaches opens both the town and the farm of "
             "location_4",
             "<have_items>: the product \"p_mak_1\" grows on no plant location_3 offers",
             "<have_items>: no quest of location_4 asks the bugs for \"snail_shell\"",
         })
        EXPECT_NE(report.find(expected), std::string::npos) << expected << "\nin:\n" << report;
    // Two unreached locations and two errands without a source make four. A fifth miss would mean
    // that the great daisy edit, which is allowed, was taken for a fault, or that the copy was not
    // whole before the edits.
    EXPECT_EQ(data.misses().size(), 4u) << report;
}

// A copy of the loose folders with one fault of each kind put in.
TEST(DataLintFaults, EachFaultIsNamed)
{
    ox_test::TempDir dir;
    std::filesystem::copy(OX_DATA_STAGE_DIR, dir.path(), std::filesystem::copy_options::recursive);
    auto edit = [&](const std::string& file, const std::string& from, const std::string& to) {
        edit_file(dir.path(), file, from, to);
    };
    // The first picture belongs to a bug's eating animation. The second is a texture of the menu
    // background, and its loss is expected to be named through the animation file that uses it.
    std::filesystem::remove(dir.path() / "data/bugs/snail/eat/right_up.png");
    std::filesystem::remove(dir.path() / "data/anims/cloud.png");
    // Each edit keeps the document well formed and changes one name or number, so the lint reads
    // on and has to find the fault by its meaning. The faults share one copy, so an edit must not
    // hide the place another one needs.
    edit("xml/bugs.xml", "reincorn=\"moth\"", "reincorn=\"butterfly\"");
    edit("xml/vegetation.xml", "product=\"p_kolokolchik_1\"", "product=\"p_tulip_1\"");
    edit("xml/vegetation.xml", "<node_1 offset=\"17; 18\"", "<node_1 offset=\"-7; -44\"");
    edit("xml/product.xml", "bonuses=\"add_water\" shooting", "bonuses=\"add_gold\" shooting");
    // This drops the child that carries the offset and radius and puts the offset on the product
    // itself. Two messages are expected: one for the missing child and one for the offset in a
    // place where it is not read.
    edit("xml/product.xml",
         "orientation_max=\"15\">\n      <p_romashka_1 offset=\"-10; -10\" radius=\"20\"/>\n    </p_romashka_1>",
         "orientation_max=\"15\" offset=\"-10; -10\"/>");
    // Swapping one name in the list makes two faults: tulip is unknown, and kolokolchik, still a
    // plant of the document, is no longer listed.
    edit("xml/vegetation.xml", "vegetations=\"romashka; romashka_big; kolokolchik;",
         "vegetations=\"romashka; romashka_big; tulip;");
    // The picture was drawn for 2 x 2 cels; with three rows its height no longer divides evenly,
    // which the expected message gives as 3 x 2.
    edit("xml/bugs.xml", "<eat anim_rows=\"2\" anim_cols=\"2\"", "<eat anim_rows=\"3\" anim_cols=\"2\"");
    edit("xml/locations/location_1.xml", "<slot object=\"box_2\"", "<slot object=\"box_9\"");
    // Besides the name without a file, this leaves data/effects/harvest.psi with nothing that
    // refers to it, so the report must hold a message for each.
    edit("xml/common_skin.xml", "psi=\"effects/harvest.psi\"", "psi=\"effects/harvest_big.psi\"");
    edit("xml/properties.xml", "<group.00002 bugs=\"snail\"", "<group.00002 bugs=\"slug\"");
    // The bouquet orders: a count off by one, a recipe of two flowers, and a shadow gone.
    edit("xml/properties.xml", "<bouquet_set bouquet_count=\"2\">", "<bouquet_set bouquet_count=\"3\">");
    // The recipe is both too short, two flowers where three are needed, and names an unknown
    // product. Both messages are expected, so the check of the length must not end the check of
    // the names.
    edit("xml/properties.xml", "<bouquet.00002 bouquet=\"p_kolokolchik_1; p_kolokolchik_1; p_romashka_1\"/>",
         "<bouquet.00002 bouquet=\"p_kolokolchik_1; p_tulip_1\"/>");
    std::filesystem::remove(dir.path() / "data/products/dew_shadow.png");
    edit("xml/properties_en.xml", "buy_img=\"data/game/shop/sell_prod\"", "buy_img=\"data/game/shop/sell\"");
    // The towns' quests: every name an action carries, the holders, the talkers and the texts.
    const std::string quests = "xml/locations/location_2_quests.xml";
    edit(quests, "<enable_buy_vegetation name=\"romashka_big\"", "<enable_buy_vegetation name=\"tulip\"");
    edit(quests, "<have_items name=\"money\"", "<have_items name=\"gold\"");
    edit(quests, "key=\"location_2_beetles\"", "key=\"beetles\"");
    edit(quests, "<enable_bug_item item=\"beetle_shell\"", "<enable_bug_item item=\"feather\"");
    edit(quests, "<enable_buy_well enable=\"true\"/>", "<enable_town name=\"location_9\"/>");
    edit(quests, "<add_well/>", "<add_wel/>");
    edit(quests, "<active_if><have_items name=\"beetle_shell\" count=\"3\"/></active_if>",
         "<active_if><have_mark mark=\"never_set\"/></active_if>");
    edit(quests, "<question talker=\"trader\"", "<question talker=\"stranger\"");
    // A holder nobody has drawn or named gives three messages: no image among the quest holders,
    // no talker's picture, and no name among the characters.
    edit(quests, "<well holder=\"well_keeper\">", "<well holder=\"guard\">");
    // The phrase keeps its element but loses its text. The entry is named, and so is the quest,
    // since a dialog without any text keeps it from starting.
    edit("xml/en/en.xml",
         "<phrase_1 text=\"Caterpillars have taken the well. Chase them off your farm and bring me three cocoons.\"/>",
         "<phrase_1/>");
    // The numbers of a pair are parted by a semicolon; with a blank alone the value still looks
    // right to a reader, so the lint has a message for just this form.
    edit("xml/properties_en.xml", "<select_user dimensions=\"400; 320\">", "<select_user dimensions=\"400 320\">");
    edit("xml/properties_en.xml", "back_image=\"data/buttons/answer_back\"", "back_image=\"data/buttons/answer_gone\"");
    // The button becomes 200 wide while its picture stays 160 x 40, so part of the button would
    // have no picture under it.
    edit("xml/properties_en.xml", "<exit position=\"70; 220\" dimensions=\"160; 40\"",
         "<exit position=\"70; 220\" dimensions=\"200; 40\"");
    edit("xml/properties_en.xml", "image=\"data/game/progresses/heart_bug\"",
         "image=\"data/game/progresses/heart_moth\"");
    // The mark "win" is now set by no quest; the new name "won" is well formed but does not stand
    // in for it.
    edit("xml/locations/location_4_quests.xml", "<set_mark mark=\"win\"/>", "<set_mark mark=\"won\"/>");
    std::ofstream(dir.path() / "data/stray.png") << "not referenced";
    // The rectangle starts at 0, 0 and is 4000 wide, which reaches past the right edge of the icon
    // atlas it is cut from.
    std::ofstream(dir.path() / "data/shop_items/water.ilnk") << "rect=0,0,4000,48\r\ntexture=shop_icons.png\r\n";
    // This replaces the whole quest document. The quest with the bad name stands on the second
    // line, which the expected "xml:2:" pins down; with the real quests gone, the messages about
    // the helper and about two steps offered at once are expected too.
    std::ofstream(dir.path() / "xml/locations/location_1_quests.xml") << "<quests>\n<quest name=\"../up\"/></quests>";
    std::ofstream(dir.path() / "data/Upper.png") << "not lower case";

    DataSet data(dir.path(), true);
    data_test::lint(data);
    const std::string report = listed(data.misses());
    // Only the presence of each message is checked, not the number of misses, because one fault
    // can bring several. A new fault needs its edit above and its message here.
    for (const char* expected : {
             "the picture data/bugs/snail/eat/right_up is missing",
             "it turns into the unknown bug butterfly",
             "product_1 names no product",
             "xml/vegetation.xml vasilek: node_1 (-7, -44) lies off the plant's picture (48 x 64), so its flower "
             "hangs in the air",
             "xml/product.xml dew: the bonus add_gold is not one the game gives",
             "xml/product.xml p_romashka_1: no <p_romashka_1> child with the picture's offset and radius",
             "xml/product.xml p_romashka_1: offset is read from its <p_romashka_1> child, not here",
             "root/vegetations: the list names the unknown vegetation tulip",
             "root/vegetations: the list lacks kolokolchik, so the game never makes it",
             "data/bugs/snail/eat/right does not divide into 3 x 2 cels",
             "product_storage box_9: the slot's object is not a dynamic obstacle",
             "psi \"effects/harvest_big.psi\" names no file",
             "bug \"slug\" is not in its table",
             "root/locations/location_2/bouquet_set: bouquet_count does not match its recipes",
             "location_1/bouquet_set/bouquet.00002: a recipe holds three products",
             "location_1/bouquet_set/bouquet.00002: product \"p_tulip_1\" is not in its table",
             "the bouquet flower's shadow data/products/dew_shadow is missing",
             "sell_prod/@buy_img: the picture \"data/game/shop/sell\" is missing",
             "data/stray.png: in the data set, but nothing refers to it",
             "data/Upper.png: not a lower-case plain name",
             "data/effects/harvest.psi: in the data set, but nothing refers to it",
             "xml/locations/location_1_quests.xml:2:",
             "data/shop_items/water.ilnk: its rectangle lies outside data/shop_items/shop_icons.png",
             "data/anims/menu_background.a3d: the texture cloud does not load",
             "answer 1 <enable_buy_vegetation>: the vegetation \"tulip\" is unknown",
             "<have_items>: the item \"gold\" is unknown",
             "<set_pests_key>: the pests key (a wave key of location_2) \"beetles\" is unknown",
             "<enable_bug_item>: the quest item (dropped by a bug) \"feather\" is unknown",
             "<enable_town>: the location \"location_9\" is unknown",
             "<add_wel>: not an action the game knows",
             "<have_mark>: the mark (which nothing sets) \"never_set\" is unknown",
             "the picture data/game/towns/quests/talkers/stranger is missing",
             "root/locations/location_2/quest_holders/guard: the holder has no image",
             "the picture data/game/towns/quests/talkers/guard is missing",
             "no name for the holder guard at root/characters",
             "quest q12_well step well: its dialog has no text, so the quest never starts",
             "step well entry 1 (phrase): no text",
             "no quest sets the mark \"win\"",
             "location_1_quests.xml: no quest open from the start gives the helper",
             "location_1_quests.xml: no character offers two steps at once",
             "root/select_user/@dimensions: \"400 320\" has numbers parted by blanks only",
             "answer1/@back_image: the picture \"data/buttons/answer_gone\" is missing",
             "root/game_menu/exit: the button (200 x 40) is larger than its picture data/buttons/simple_button_normal "
             "(160 x 40)",
             "attack_bug/@image: the picture \"data/game/progresses/heart_moth\" is missing",
         })
        EXPECT_NE(report.find(expected), std::string::npos) << expected << "\nin:\n" << report;
}

// A 22050 Hz mono WAV of a wave made by `wave(t)`, as the effects were once made by rule: one oscillator each.
void write_beep(const std::filesystem::path& path, double seconds, double (*wave)(double t))
{
    // The length is cut to whole samples: 0.35 s gives 7717 of them. The wave must stay within -1
    // to 1, since it is scaled by 32767 to fill 16 bits; a peak of 0.4 becomes 13107.
    std::vector<std::int16_t> pcm;
    for (int i = 0; i < static_cast<int>(seconds * 22050); ++i)
        pcm.push_back(static_cast<std::int16_t>(std::lround(wave(i / 22050.0) * 32767)));
    std::ofstream(path, std::ios::binary) << platform::audio::wav_file(pcm, 1, 22050);
}

// The rule-made beeps the effects once were: a level-up and a tick the same sine a few Hz apart and as long, far
// louder than the music, and a looped tone that ends off its wave; and a sound and a module that do not decode.
TEST(DataLintFaults, BeepsMadeByRuleAreHeard)
{
    ox_test::TempDir dir;
    std::filesystem::copy(OX_DATA_STAGE_DIR, dir.path(), std::filesystem::copy_options::recursive);
    const std::filesystem::path sounds = dir.path() / "data/sounds";
    // 516 and 580 Hz over the same 0.35 s are meant to count as one sound, and at a peak of 0.4
    // each is also too loud by itself.
    write_beep(sounds / "level_up.wav", 0.35, [](double t) { return 0.4 * std::sin(2 * M_PI * 516 * t); });
    write_beep(sounds / "tick.wav", 0.35, [](double t) { return 0.4 * std::sin(2 * M_PI * 580 * t); });
    // 379 Hz over 0.15 s is about 56.85 cycles, so the loop ends partway through a wave and jumps
    // when it starts again. At a peak of 0.1 its loudness brings no miss of its own.
    write_beep(sounds / "bug_attack.wav", 0.15, [](double t) { return 0.1 * std::sin(2 * M_PI * 379 * t + 1); });
    // Both files carry a marker of their format but no content behind it, so a check that looked
    // only at the marker would let them pass.
    std::ofstream(sounds / "well_use.wav", std::ios::binary) << "RIFF0000WAVEnot a sound";
    std::ofstream(dir.path() / "data/music/farm_jig.mod", std::ios::binary) << "M.K. not a module";

    DataSet data(dir.path(), true);
    // Only the sound check runs, so the count at the end is not disturbed by what the rest of the
    // lint would say.
    data_test::lint_sound_quality(data);
    const std::string report = listed(data.misses());
    // The loudness message is searched for in two pieces, so the decimals after "-8." are left
    // open and only the limits are fixed.
    for (const char* expected :
         {"data/sounds/level_up.wav and data/sounds/tick.wav: the same sound",
          "data/sounds/tick.wav: its loudness is -8.", "outside -21.000000 to -15.000000",
          "data/sounds/bug_attack.wav: its loop clicks at the seam", "data/sounds/well_use.wav: does not decode",
          "data/music/farm_jig.mod: does not decode"})
        EXPECT_NE(report.find(expected), std::string::npos) << expected << "\nin:\n" << report;
    // One pair of like sounds, two loudness misses, one loop and two files that do not decode make
    // six.
    EXPECT_EQ(data.misses().size(), 6u) << report; // the level-up's loudness besides
}

// The measures on their own: what counts as one sound twice, and a seam that clicks.
TEST(DataLintSounds, FingerprintsAndSeams)
{
    using data_test::detail::Pcm;
    // Builds one channel at 22050 Hz with a peak of 0.3, straight in memory, so the measures are
    // tested without a file or a decoder. 0.3 s gives 6615 samples. The phase, in radians, sets
    // where in the wave the tone starts.
    auto tone = [](double seconds, double hz, double phase = 0) {
        Pcm pcm;
        pcm.rate = 22050;
        pcm.channels.resize(1);
        for (int i = 0; i < static_cast<int>(seconds * pcm.rate); ++i)
            pcm.channels[0].push_back(0.3 * std::sin(2 * M_PI * hz * i / pcm.rate + phase));
        return pcm;
    };
    const auto print = [](const Pcm& pcm) { return data_test::detail::fingerprint(pcm); };
    struct Case {
        const char* what;
        Pcm a, b;
        bool same;
    };
    // The first two pairs differ by 50 Hz and at most a hundredth of a second and must be the same
    // sound. The other two each change one thing by a lot, pitch from 300 to 700 Hz or length from
    // 0.3 to 0.4 s, so either alone must be enough to tell sounds apart.
    const Case cases[] = {
        {"one tone a little higher", tone(0.3, 600), tone(0.31, 650), true},
        {"either side of a band's edge", tone(0.35, 480), tone(0.35, 530), true},
        {"an octave apart", tone(0.3, 300), tone(0.3, 700), false},
        {"a third longer", tone(0.3, 600), tone(0.4, 600), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(data_test::detail::same_sound(print(c.a), print(c.b)), c.same) << c.what;
    // 150 whole cycles go round smoothly; cut a quarter cycle short, the wave jumps at the seam.
    EXPECT_LE(data_test::detail::seam_step(tone(0.5, 300, 0.01)), 2.0);
    // A cycle at 300 Hz lasts 1/300 s, so 1/1200 s is a quarter of it. The tone has 11006 samples
    // instead of 11025 and stops near the bottom of its wave, at about -0.3, while its first
    // sample lies close to zero.
    EXPECT_GT(data_test::detail::seam_step(tone(0.5 - 1.0 / 1200, 300, 0.01)), 2.0);
}

} // namespace
