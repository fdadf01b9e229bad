// The skill-up notice: its sentence by key, the raise it applies, its fade-in and its bar.
#include "game/screens/farm/skill_up_control.h"
#include "game/towns/skills.h"
#include "tests/game/screens/farm/hud_support.h"

namespace {

using oxlin::brackenfold::SkillUpControl;

class SkillUp : public hud_test::Hud {
protected:
    void SetUp() override
    {
        Hud::SetUp();
        // The limits are given for the general keys, without a plant or bug name, and none of the
        // skills has levels of its own: the notice alone supplies the raise.
        write_document("locations/skills.xml", R"(<exp_levels/><character><skills/><skill_limits attack_specific="1"
            new_product_specific="1" speed="1"/></character>)");
        tables().set_text("root/skill_up/@new_product_specific_text", L"Better %vegetation_name%");
        tables().set_text("root/skill_up/@attack_specific_text", L"Stronger against %bug%");
        tables().set_text("root/skill_up/@text", L"Better %skill_characteristic_name%");
        tables().set_text("root/item_names/@rose", L"roses");
        tables().set_text("root/bug_names/@ant", L"ants");
        tables().set_text("root/skill_characteristic_names/@speed", L"speed");
        // This key contains "attack_specific" but does not begin with it, so it must be named like
        // an ordinary characteristic and not be cut down to a bug's name.
        tables().set_text("root/skill_characteristic_names/@xattack_specific_ant", L"odd");
    }
};

TEST_F(SkillUp, SentenceAndBarColourByKey)
{
    start(R"(<game_screen><special_skill_up><progress><attack_specific progress_color="0; 0; 255"/></progress>
        </special_skill_up></game_screen>)");
    const struct {
        const char* key;
        const wchar_t* text;
        const char* progress_key;
    } cases[] = {
        {"new_product_specific_rose", L"Better roses", "new_product_specific"},
        {"attack_specific_ant", L"Stronger against ants", "attack_specific"},
        {"speed", L"Better speed", "speed"},
        {"xattack_specific_ant", L"Better odd", "xattack_specific_ant"},
    };
    for (const auto& c : cases) {
        // Each notice made here also raises its skill by 0.1. That does not disturb the loop,
        // which looks only at the texts and keys.
        SkillUpControl notice(&game->skills(), c.key, 0.1f);
        EXPECT_EQ(notice.text().text(), c.text) << c.key;
        EXPECT_EQ(notice.progress_key(), c.progress_key) << c.key;
        EXPECT_EQ(notice.parent(), nullptr);
        EXPECT_EQ(notice.text().align(), 1);
    }
    SkillUpControl bug(&game->skills(), "attack_specific_ant", 0.1f);
    // The layout sets a colour for attack_specific alone, and for its present share only. The
    // gained share stays red, and a key with no entry, such as speed, stays white.
    EXPECT_EQ(bug.progress().progress_color(), Kite::Color(0, 0, 255));
    EXPECT_EQ(bug.progress().next_progress_color(), Kite::Color(255, 0, 0));
    SkillUpControl plain(&game->skills(), "speed", 0.1f);
    EXPECT_EQ(plain.progress().progress_color(), Kite::Color(255, 255, 255));
}

TEST_F(SkillUp, MakingTheNoticeAppliesTheRaise)
{
    start();
    auto& skills = game->skills();
    // The raise is measured from whatever the skill holds now, and this has to be read before the
    // notice exists, because constructing it already changes the skill.
    const float before = skills.progress("attack_specific_ant");
    SkillUpControl notice(&skills, "attack_specific_ant", 0.25f);
    EXPECT_FLOAT_EQ(notice.old_progress(), before);
    EXPECT_FLOAT_EQ(skills.progress("attack_specific_ant"), before + 0.25f);
    EXPECT_FLOAT_EQ(notice.new_progress(), before + 0.25f);
    EXPECT_FLOAT_EQ(notice.progress().old_progress, notice.old_progress());
    EXPECT_FLOAT_EQ(notice.progress().new_progress, notice.new_progress());
}

TEST_F(SkillUp, FadesInOverOneSecondFromOnePicture)
{
    start();
    add_common_image("data/game/level_up/special_skills/paper_sheet", flat_image(120, 60, 0xFFEEDDCCu));
    SkillUpControl notice(&game->skills(), "speed", 0.1f);
    EXPECT_EQ(notice.dimensions(), oxlin::math::Dimensions2<int>(120, 60));
    // The first draw renders the notice into a picture of its own even though its alpha is still
    // zero and nothing reaches the screen.
    auto picture = draw(notice, 200, 100);
    EXPECT_FALSE(notice.picture() == nullptr);
    EXPECT_EQ(pixel(*picture, 10, 10), 0u) << "nothing before the fade starts";
    const auto rendered = notice.picture();
    // Sixteen steps of 0.032 s make 0.512 s, and with a fade of one second the alpha equals the
    // time passed.
    for (int i = 0; i < 16; ++i)
        notice.update(0.032f);
    EXPECT_NEAR(notice.alpha(), 0.512f, 1e-5f);
    picture = draw(notice, 200, 100);
    const std::uint32_t half = pixel(*picture, 10, 10);
    EXPECT_GT(half >> 24, 0u);
    EXPECT_LT(half >> 24, 255u);
    screenshot(*picture, "skill_up_fading_in");
    // Twenty more steps bring the time to 36 * 0.032 = 1.152 s, past the end of the fade, so this
    // also checks that alpha stops at 1.
    for (int i = 0; i < 20; ++i)
        notice.update(0.032f);
    EXPECT_FLOAT_EQ(notice.alpha(), 1.0f);
    picture = draw(notice, 200, 100);
    EXPECT_TRUE(near(pixel(*picture, 10, 10), 0xFFEEDDCCu));
    // The same picture object shows that the fade only changes how strongly it is drawn and does
    // not render it again.
    EXPECT_EQ(notice.picture(), rendered) << "rendered once";
}

// The bar's columns on a 100-pixel bar at the spot's origin: old share white, gained share red.
struct BarCase {
    float old_progress;
    float new_progress;
    int white;
    int red;
};

TEST_F(SkillUp, BarShowsTheOldAndTheGainedShare)
{
    start();
    add_common_image("data/game/level_up/progress", flat_image(100, 4, 0xFFFFFFFFu));
    SkillUpControl notice(&game->skills(), "speed", 0.1f);
    // From 0.5 to 0.6 gives 50 white columns and then 10 red ones. When the new share is below the
    // old, as from 0.6 to 0.5, the white stays at the old 60 and no red is drawn.
    const BarCase cases[] = {{0.5f, 0.6f, 50, 10}, {0.0f, 0.0f, 0, 0}, {0.6f, 0.5f, 60, 0}, {0.0f, 1.0f, 0, 100}};
    for (const auto& c : cases) {
        // The shares are set on the bar directly, so each case is free of the skill's real
        // progress and of the raise made above.
        notice.progress().old_progress = c.old_progress;
        notice.progress().new_progress = c.new_progress;
        auto picture = std::make_shared<Kite::MemoryImage>();
        // A new picture for each case keeps earlier columns out of the count. It is 20 pixels
        // wider than the bar, so anything drawn past the bar's end would be counted too.
        picture->Create(120, 10);
        Kite::Graphics g(picture.get());
        notice.progress().draw(&g);
        int white = 0, red = 0;
        for (int x = 0; x < 120; ++x) {
            // One row is enough, since the bar is filled by columns; row 1 lies within its height
            // of 4.
            const std::uint32_t p = pixel(*picture, x, 1);
            white += near(p, 0xFFFFFFFFu);
            red += near(p, 0xFFFF0000u);
        }
        EXPECT_EQ(white, c.white) << c.old_progress << " " << c.new_progress;
        EXPECT_EQ(red, c.red) << c.old_progress << " " << c.new_progress;
    }
}

} // namespace
