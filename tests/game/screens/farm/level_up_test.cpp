// The level-up dialog's content: which skills can be chosen, the pre-selection, the preview, spending a level,
// the description that follows the pointer, and the mirrored pictures.
#include "game/screens/common/progress_spot.h"
#include "game/screens/farm/level_up_control.h"
#include "game/towns/skills.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/screens/events.h"
#include "platform/win32/crt.h"
#include "tests/game/screens/farm/hud_support.h"

namespace {

using oxlin::brackenfold::LevelUpControl;
using oxlin::math::Point2;

// Skills "a_skill" (two levels of a quarter), "b_skill" (complete: no level left) and the helper's "helper_walk".
const char* const skills_document = R"(<exp_levels><level l="100"/><level l="100"/></exp_levels><character><skills>
  <a_skill><level><speed k="0.25"/></level><level><speed k="0.25"/></level></a_skill>
  <b_skill/>
  <helper_walk><level><walk k="0.5"/></level></helper_walk>
</skills><skill_limits speed="1" walk="1"/></character>)";

// The bars span x from 10 to 110 and lie at y 10 to 30, 40 to 60 and 70 to 90, with gaps between
// them. The pointer positions in the tests are chosen from these ranges.
const char* const dialog_layout = R"(<level_up>
  <progresses>
    <a_skill position="10; 10" dimensions="100; 20"/>
    <b_skill position="10; 40" dimensions="100; 20"/>
    <helper_walk position="10; 70" dimensions="100; 20"/>
  </progresses>
</level_up>)";

class LevelUp : public hud_test::Hud {
protected:
    void SetUp() override
    {
        Hud::SetUp();
        write_document("locations/skills.xml", skills_document);
        add_common_image("data/game/level_up/level_up_back", flat_image(300, 200, 0xFF405060u));
        // The helper's skill has a second, disabled icon. Each name gets its own image object, so
        // the tests can tell the icons apart by pointer although they look the same.
        for (const char* icon : {"a_skill", "b_skill", "helper_walk", "helper_walk_disabled"})
            add_common_image(std::string("data/game/level_up/") + icon, flat_image(8, 8, 0xFF00FF00u));
        tables().set_text("root/level_desc/@a_skill", L"Faster feet");
        tables().set_text("root/level_desc/@helper_walk", L"The helper walks faster");
    }

    // Seeds the shared generator just before construction, because the constructor makes the
    // pre-selection. The caller owns the dialog; the root is only handed a reference to it.
    std::unique_ptr<LevelUpControl> open(bool view_only, unsigned seed = 1)
    {
        srand(seed);
        auto dialog = std::make_unique<LevelUpControl>(session.get(), view_only);
        root->add_child(*dialog);
        return dialog;
    }
    // A bar previews when its next progress differs from its present one, as with 0 and 0.25;
    // without a preview the two are equal.
    static bool previewing(LevelUpControl& dialog, const std::string& name)
    {
        auto& bar = dialog.selecter(name)->progress_spot();
        return bar.next_progress() != bar.progress();
    }
    // The move goes to every selecter, not just the one under the pointer, so that the bar being
    // left hears of it as well as the bar being entered.
    void move_to(LevelUpControl& dialog, const Point2<int>& at)
    {
        input.set_position(at);
        oxlin::kite::PositionEvent move(&input, Point2<int>(0, 0));
        for (const auto& [name, selecter] : dialog.selecters())
            selecter->on_event(move);
    }

    // Events are built on the address of this object, so a test sets the position here before it
    // creates and sends them.
    oxlin::kite::Input input;
};

TEST_F(LevelUp, LevelUpModeLocksCompleteAndHelperSkills)
{
    start_session(dialog_layout);
    // The lock on helper_walk depends on there being no helper, so this is checked before the
    // dialog is built.
    ASSERT_EQ(game->helper(), nullptr);
    auto dialog = open(false);
    EXPECT_EQ(dialog->dimensions(), oxlin::math::Dimensions2<int>(300, 200));
    ASSERT_EQ(dialog->selecters().size(), 3u);
    EXPECT_TRUE(dialog->selecter("a_skill")->is_enabled());
    EXPECT_FALSE(dialog->selecter("b_skill")->is_enabled());
    EXPECT_FALSE(dialog->selecter("helper_walk")->is_enabled());
    // The only candidate is chosen with its next level previewed.
    ASSERT_EQ(dialog->selected(), dialog->selecter("a_skill"));
    EXPECT_FLOAT_EQ(dialog->selected()->progress_spot().progress(), 0.0f);
    // The first level of a_skill adds 0.25 to a speed limited to 1, so the preview reaches a
    // quarter of the bar.
    EXPECT_FLOAT_EQ(dialog->selected()->progress_spot().next_progress(), 0.25f);
    EXPECT_TRUE(dialog->level_up_button().is_visible());
    EXPECT_FALSE(dialog->ok_button().is_visible());
    // Comparing the whole list also proves that opening the dialog plays the sound once and plays
    // nothing else.
    EXPECT_EQ(oxlin::kite::testing::played_sounds(), std::vector<std::string>{"data/sounds/level_up"});
    // Icons in skill-name order; the helper's shows its disabled picture without a helper.
    ASSERT_EQ(dialog->icons().size(), 3u);
    EXPECT_EQ(dialog->icons().back()->image(), tables().path_images["data/game/level_up/helper_walk_disabled"]);
    EXPECT_EQ(dialog->icons().front()->image(), tables().path_images["data/game/level_up/a_skill"]);
}

TEST_F(LevelUp, ViewModeShowsWithoutPreviewOrSound)
{
    start_session(dialog_layout);
    auto dialog = open(true);
    EXPECT_TRUE(dialog->selecter("a_skill")->is_enabled());
    EXPECT_FALSE(dialog->selecter("b_skill")->is_enabled());
    // Viewing needs no helper, so the bar can be chosen here although level-up mode locks it. The
    // icon still shows the disabled picture, as it depends on the helper and not on the mode.
    EXPECT_TRUE(dialog->selecter("helper_walk")->is_enabled());
    ASSERT_NE(dialog->selected(), nullptr);
    EXPECT_FALSE(previewing(*dialog, dialog->selected()->name()));
    EXPECT_FALSE(dialog->level_up_button().is_visible());
    EXPECT_TRUE(dialog->ok_button().is_visible());
    EXPECT_TRUE(oxlin::kite::testing::played_sounds().empty());
    EXPECT_EQ(dialog->icons().back()->image(), tables().path_images["data/game/level_up/helper_walk_disabled"]);
    // OK and applying are separate states: this press reports only that the viewer is done and
    // must not count as a level spent.
    dialog->ok_button().set_pressed(true);
    EXPECT_TRUE(dialog->is_ok_pressed());
    EXPECT_FALSE(dialog->is_applied());
}

TEST_F(LevelUp, PreSelectionFollowsTheSharedGenerator)
{
    start_session(dialog_layout);
    // View mode has two candidates, a_skill and helper_walk, in name order.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        // The same seed is used twice: here to predict the draw, then in open() to repeat it. This
        // holds only while the pre-selection is the first rand() call the constructor makes; 0
        // gives a_skill and 1 gives helper_walk.
        srand(seed);
        const int expected = rand() % 2;
        auto dialog = open(true, seed);
        EXPECT_EQ(dialog->selected()->name(), expected == 0 ? "a_skill" : "helper_walk") << seed;
    }
}

TEST_F(LevelUp, SelectingMovesThePreview)
{
    // Replaces the fixture's skills before the session starts, giving level-up mode two skills
    // that can be chosen; with the usual document only a_skill could be.
    write_document("locations/skills.xml", R"(<exp_levels/><character><skills>
      <a_skill><level><speed k="0.25"/></level></a_skill><c_skill><level><speed k="0.5"/></level></c_skill>
    </skills><skill_limits speed="1"/></character>)");
    start_session(R"(<level_up><progresses><a_skill position="10; 10" dimensions="100; 20"/>
        <c_skill position="10; 40" dimensions="100; 20"/></progresses></level_up>)");
    auto dialog = open(false);
    // With two candidates the pre-selection depends on the seed, so the starting point is fixed by
    // hand.
    dialog->selecter("a_skill")->select();
    EXPECT_TRUE(previewing(*dialog, "a_skill"));
    // A click on the other bar selects it; the first shows only its progress again. A press alone chooses
    // nothing, nor a release alone.
    input.set_position(Point2<int>(20, 45));
    oxlin::kite::SelectPressEvent press(&input);
    oxlin::kite::SelectReleaseEvent release(&input);
    // The release is sent first, with no press before it, to show that it selects nothing. Later
    // the same event object completes the click, once c_skill has taken the press.
    EXPECT_FALSE(dialog->selecter("a_skill")->on_event(release).get());
    EXPECT_FALSE(dialog->selecter("c_skill")->on_event(release).get());
    EXPECT_EQ(dialog->selected(), dialog->selecter("a_skill"));
    EXPECT_FALSE(dialog->selecter("a_skill")->on_event(press).get());
    // The point (20, 45) lies in c_skill's bar, y 40 to 60, and below a_skill's, which ends at 30.
    // Only the bar that was hit accepts the press, and the selection waits for the release.
    EXPECT_TRUE(dialog->selecter("c_skill")->on_event(press).get());
    EXPECT_EQ(dialog->selected(), dialog->selecter("a_skill"));
    EXPECT_FALSE(dialog->selecter("a_skill")->on_event(release).get());
    EXPECT_TRUE(dialog->selecter("c_skill")->on_event(release).get());
    EXPECT_EQ(dialog->selected(), dialog->selecter("c_skill"));
    EXPECT_FALSE(dialog->selecter("a_skill")->is_selected());
    EXPECT_FALSE(previewing(*dialog, "a_skill"));
    EXPECT_FLOAT_EQ(dialog->selecter("c_skill")->progress_spot().next_progress(), 0.5f);
}

TEST_F(LevelUp, APressSpendsOneLevel)
{
    start_session(dialog_layout);
    // At 100 a level, 250 experience yields two pending levels.
    game->add_experience(250);
    ASSERT_EQ(game->pending_level_ups(), 2);
    auto dialog = open(false);
    dialog->level_up_button().set_pressed(true);
    dialog->level_up_button().set_pressed(false);
    // A second level and a second step of a_skill are both still available, so it is the dialog
    // itself that must refuse this press: one dialog spends one level. Speed therefore ends at 1 +
    // 0.25 = 1.25, not 1.5.
    dialog->level_up_button().set_pressed(true);
    EXPECT_TRUE(dialog->is_applied());
    EXPECT_EQ(game->pending_level_ups(), 1);
    EXPECT_EQ(game->skills().level("a_skill"), 1);
    EXPECT_FLOAT_EQ(game->skills().factor("speed"), 1.25f);
}

TEST_F(LevelUp, WithNothingToImproveAPressStillSpendsTheLevel)
{
    write_document("locations/skills.xml", R"(<exp_levels><level l="100"/></exp_levels><character><skills>
      <b_skill/></skills></character>)");
    start_session();
    game->add_experience(100);
    ASSERT_EQ(game->pending_level_ups(), 1);
    auto dialog = open(false);
    // The one skill is complete, so there is nothing to select. The press must still use up the
    // level, because the level-up screen does not close while one is pending.
    EXPECT_EQ(dialog->selected(), nullptr);
    dialog->level_up_button().set_pressed(true);
    EXPECT_TRUE(dialog->is_applied());
    EXPECT_EQ(game->pending_level_ups(), 0);
}

TEST_F(LevelUp, DescriptionFollowsThePointerOverTheSelection)
{
    start_session(dialog_layout);
    // View mode is needed here, since it leaves helper_walk enabled without a helper.
    auto dialog = open(true, 1);
    dialog->selecter("a_skill")->select();
    auto picture = draw(*dialog, 400, 300);
    EXPECT_EQ(dialog->description().text(), L"Faster feet");
    EXPECT_TRUE(dialog->girl_highlighted());
    // This point is in helper_walk's bar, y 70 to 90. What is described changes with the event
    // itself, while the text is read after the next draw; the selection stays on a_skill
    // throughout. The later point, at x 250, is right of all the bars.
    move_to(*dialog, Point2<int>(20, 75));
    EXPECT_EQ(dialog->described(), dialog->selecter("helper_walk"));
    picture = draw(*dialog, 400, 300);
    EXPECT_EQ(dialog->description().text(), L"The helper walks faster");
    EXPECT_FALSE(dialog->girl_highlighted());
    EXPECT_TRUE(dialog->selecter("a_skill")->is_selected());
    // Off every bar: the selection is described again.
    move_to(*dialog, Point2<int>(250, 150));
    draw(*dialog, 400, 300);
    EXPECT_EQ(dialog->description().text(), L"Faster feet");
}

TEST_F(LevelUp, MissingBackgroundKeepsTheSize)
{
    start_session(dialog_layout);
    // The picture is removed before the dialog is built, since that is when it would give the
    // dialog its size. Without it the dialog keeps the size of a plain control, and drawing has to
    // cope with a null background.
    tables().path_images.erase("data/game/level_up/level_up_back");
    const oxlin::kite::Control plain;
    auto dialog = open(false);
    EXPECT_EQ(dialog->dimensions(), plain.dimensions());
    EXPECT_EQ(dialog->background(), nullptr);
    EXPECT_NO_THROW(draw(*dialog, 400, 300));
}

TEST_F(LevelUp, MirroredCopyReversesEveryRow)
{
    auto source = std::make_shared<Kite::MemoryImage>();
    source->Create(3, 2);
    std::uint32_t* bits = source->GetBits();
    const std::uint32_t rows[6] = {0xFF000010u, 0xFF000020u, 0xFF000030u, 0xFF000040u, 0xFF000050u, 0xFF000060u};
    std::copy(rows, rows + 6, bits);
    // The pixels were written straight into the buffer, so the image has to be told that they
    // changed.
    source->BitsChanged();
    source->mRows = 2;
    source->mColumns = 3;
    const auto copy = oxlin::brackenfold::mirrored_copy(source.get());
    ASSERT_EQ(copy->GetWidth(), 3);
    ASSERT_EQ(copy->GetHeight(), 2);
    // Each row is reversed in place and the rows keep their order: 10, 20, 30 becomes 30, 20, 10,
    // and the second row stays second.
    const std::uint32_t expected[6] = {0xFF000030u, 0xFF000020u, 0xFF000010u, 0xFF000060u, 0xFF000050u, 0xFF000040u};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(near(copy->GetBits()[i], expected[i])) << i;
    // The strip layout has to be carried over as well, or the copy would no longer be divided into
    // the same cells as its source.
    EXPECT_EQ(copy->mRows, 2);
    EXPECT_EQ(copy->mColumns, 3);
}

TEST_F(LevelUp, CharactersSkillsGetMirroredPictures)
{
    start_session(dialog_layout);
    const auto selected = flat_image(4, 2, 0xFF0000FFu);
    // One red pixel in the top left corner makes the picture lopsided, so that a mirrored copy can
    // be told from the original.
    selected->GetBits()[0] = 0xFFFF0000u;
    selected->BitsChanged();
    add_common_image("data/game/level_up/selected", selected);
    auto dialog = open(true);
    // The helper's skill uses the shared picture itself, while the character's gets a separate
    // copy.
    EXPECT_EQ(dialog->selecter("helper_walk")->selected_image(), selected);
    const auto mirrored = dialog->selecter("a_skill")->selected_image();
    ASSERT_NE(mirrored, nullptr);
    EXPECT_NE(mirrored, selected);
    auto* image = dynamic_cast<Kite::MemoryImage*>(mirrored.get());
    ASSERT_NE(image, nullptr);
    // In a row of four, column 0 moves to column 4 - 1 - 0 = 3.
    EXPECT_TRUE(near(image->GetBits()[3], 0xFFFF0000u));
}

} // namespace
