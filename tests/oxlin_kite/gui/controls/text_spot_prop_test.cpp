// Text properties: the bound style and alignments, the reveal, the font loaders, the history and in-place editing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "kite_base/config/config_values.h"
#include "oxlin_kite/editor/value_selecters.h"
#include "oxlin_kite/editor/visual_holders_listener.h"
#include "oxlin_kite/gui/controls/font_loaders.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "kite_base/properties/kite_property_manager.h"
#include "kite_base/properties/property_tree.h"
#include "oxlin_kite/editor/visual_holders_manager.h"
#include "platform/window/null/null_window_testing.h"
#include "tests/kite_base/properties/property_test_support.h"
#include "tests/support/test_font.h"

namespace {

using namespace oxlin::kite;

// "Center" is not a valid align word, so the spot starts at alignment 0. The reveal shows two
// characters for each half second.
const char* const lang_xml = R"(<root>
  <label align="Center" time_appear="0.5" chars_per_time="2"/>
</root>)";

class TextSpotPropTest : public properties_test::SelecterTest {
protected:
    void SetUp() override
    {
        SelecterTest::SetUp();
        register_files("<root/>", lang_xml);
        oxlin::kite::testing::reset_skins();
        // Ten characters, which the reveal tests count on: five groups of two.
        tables().set_text("texts/label", L"abcdefghij");
    }
    void TearDown() override
    {
        oxlin::kite::testing::reset_skins();
        SelecterTest::TearDown();
    }
    oxlin::kite::testing::SkinTables& tables() { return testing_tables(get_skin()); }
    void set(const std::string& name, const std::string& value)
    {
        lang().find_node("root/label")->own_property(name)->set_value(value);
    }
};

TEST_F(TextSpotPropTest, AlignWordsAreExact)
{
    TextSpotProp text(nullptr, "root/label", "texts/label");
    EXPECT_EQ(text.spot()->align(), 0); // "Center" is no word
    set("align", "center");
    EXPECT_EQ(text.spot()->align(), 1);
    set("align", "right");
    EXPECT_EQ(text.spot()->align(), 2);
    set("align", "RIGHT");
    // An unknown word keeps the alignment already in force, here 2 from the line before, and does
    // not reset it to 0.
    EXPECT_EQ(text.spot()->align(), 2);
}

TEST_F(TextSpotPropTest, RevealInGroups)
{
    TextSpotProp text(nullptr, "root/label", "texts/label");
    // Whole until the first advance.
    EXPECT_EQ(text.spot()->shown_chars(), 10);
    EXPECT_EQ(text.chars_per_time(), 2);
    EXPECT_FLOAT_EQ(text.time_appear(), 0.5f);

    // 1.2 seconds hold two full intervals of 0.5, so two groups of two are shown. The remaining
    // 0.2 is 0.4 of the next interval, the fraction for the two characters now appearing.
    text.advance_reveal(1.2f);
    EXPECT_EQ(text.shown_chars(), 4);
    EXPECT_EQ(text.spot()->shown_chars(), 4);
    EXPECT_EQ(text.appearing_chars(), 2);
    EXPECT_NEAR(text.appearing_fraction(), 0.4f, 1e-5);
    EXPECT_FALSE(text.reveal_done());

    text.restart_reveal();
    // An interval counts as passed only when more time than its length has gone by. At exactly 0.5
    // nothing is shown yet, but the first group's fraction has already reached 1.
    text.advance_reveal(0.5f); // not strictly longer than an interval
    EXPECT_EQ(text.shown_chars(), 0);
    EXPECT_FLOAT_EQ(text.appearing_fraction(), 1.0f);

    text.advance_reveal(10.0f);
    EXPECT_TRUE(text.reveal_done());

    text.restart_reveal();
    // One interval passes and shows two characters. With the interval then set to 0 the reveal
    // stands still: five more seconds neither add characters nor finish the text.
    text.advance_reveal(0.7f);
    set("time_appear", "0");
    text.advance_reveal(5.0f);
    EXPECT_EQ(text.shown_chars(), 2);
    EXPECT_EQ(text.spot()->shown_chars(), 2);
}

TEST_F(TextSpotPropTest, ANewTextPathStartsHiddenAndAMissingTextIsCreated)
{
    tables().set_text("texts/other", L"xyz");
    TextSpotProp text(nullptr, "root/label", "texts/label");
    // The constructor shows its text whole, but a path set later starts with no characters shown
    // and waits for the reveal.
    text.set_text_path("texts/other");
    EXPECT_EQ(text.spot()->text(), L"xyz");
    EXPECT_EQ(text.spot()->shown_chars(), 0);

    // An unknown path is added to the skin with an empty text, so the entry exists afterwards.
    text.set_text_path("texts/missing");
    EXPECT_TRUE(get_skin().text_exists("texts/missing"));
    EXPECT_EQ(text.spot()->text(), L"");
}

TEST_F(TextSpotPropTest, FontAndColourFollowTheirProperties)
{
    auto font = std::make_shared<test_support::TestFont>();
    tables().add_font("font_big", font);
    TextSpotProp text(nullptr, "root/label", "texts/label");
    // The label node has no font property at first, so there is no font until one is set.
    EXPECT_EQ(text.spot()->font(), nullptr);
    set("font", "font_big");
    EXPECT_EQ(text.spot()->font(), font);
    set("font", "no_such_font"); // kept
    EXPECT_EQ(text.spot()->font(), font);
    set("color", "10; 20; 30");
    EXPECT_EQ(text.spot()->color().GetAlpha(), 255);
    EXPECT_EQ(text.spot()->color().GetRed(), 10);
}

TEST_F(TextSpotPropTest, UniversalLoaderCachesFoundFontsOnly)
{
    auto by_id = std::make_shared<test_support::TestFont>();
    auto by_path = std::make_shared<test_support::TestFont>();
    auto later = std::make_shared<test_support::TestFont>();
    tables().add_font("id_font", by_id);
    tables().add_path_font("fonts/a.ttf", by_path);
    // The tests below swap the table entry under a name already loaded; which font comes back
    // tells a cached result from a fresh lookup.
    auto loader = make_universal_font_loader();
    EXPECT_EQ(loader->load("id_font"), by_id);
    tables().add_font("id_font", later); // a found font is cached: the loader keeps the first one
    EXPECT_EQ(loader->load("id_font"), by_id);

    EXPECT_EQ(loader->load("fonts/a.ttf"), by_path); // not an id: found by its path
    tables().add_path_font("fonts/a.ttf", later);
    EXPECT_EQ(loader->load("fonts/a.ttf"), by_path);

    EXPECT_EQ(loader->load("none"), nullptr);
    tables().add_font("none", later); // a miss is not cached
    EXPECT_EQ(loader->load("none"), later);
}

TEST(UndoRedoTest, Order)
{
    TextSpotProp::UndoRedo history;
    history.push(L"one");
    history.push(L"two");
    // Lists have their newest entry in front. The redo list holds only the latest pushed text and
    // not both, because a push replaces what was there.
    EXPECT_EQ(history.redo_list(), (std::list<std::wstring>{L"two"}));
    // Undo returns the front of the undo list and moves it to the front of the redo list, which is
    // why "two" is in there twice afterwards.
    EXPECT_EQ(history.undo(), L"two");
    EXPECT_EQ(history.undo_list(), (std::list<std::wstring>{L"one"}));
    EXPECT_EQ(history.redo_list(), (std::list<std::wstring>{L"two", L"two"}));
    EXPECT_EQ(history.redo(), L"two");
    EXPECT_EQ(history.undo_list(), (std::list<std::wstring>{L"two", L"one"}));
}

// With the layout editor and text editing on.
class TextEditing : public TextSpotPropTest {
protected:
    // The base resets the skins, so it runs before the text is stored. The editor and the setting
    // must be in place before a test builds its TextSpotProp, or there would be no listener to
    // send keys to.
    void SetUp() override
    {
        TextSpotPropTest::SetUp();
        KiteVisualHoldersManager::set_instance(&editor);
        app_config().set_bool("debug/@can_edit_text", true);
        // Called after each change of the config value, here and in TearDown(), so that the
        // setting takes up the new value.
        settings::text_spot_can_edit_text.register_default();
        // Stored as five characters: the line break is a backslash and an n, not a real line feed.
        tables().set_text("texts/edit", L"ab\\nc");
    }
    void TearDown() override
    {
        app_config().set_bool("debug/@can_edit_text", false);
        settings::text_spot_can_edit_text.register_default();
        // The global instance points at a member of this fixture and must be cleared before that
        // member is destroyed.
        KiteVisualHoldersManager::set_instance(nullptr);
        TextSpotPropTest::TearDown();
    }
    // A text registers one listener for its spot holder, and the tests drive the editing through
    // it.
    KiteVisualHoldersEventListener& listener(TextSpotProp& text)
    {
        auto listeners = editor.listeners(&text.spot_holder());
        EXPECT_EQ(listeners.size(), 1u);
        return *listeners.front();
    }
    void key(TextSpotProp& text, int code, bool ctrl = false)
    {
        KiteVisualHoldersEventListener& l = listener(text);
        // The listener keeps the modifier state between events, so it is set again before each
        // key.
        l.set_flags(ctrl, false);
        l.on_key(&text.spot_holder(), code);
    }
    // Reads the skin's copy. While a text is being edited its cursor is a real "_" inside that
    // copy, which lets the tests check text and cursor position together.
    std::wstring stored() { return get_skin().get_text("texts/edit"); }

    KiteVisualHoldersManager editor;
};

TEST_F(TextEditing, EscapesAreOneStepAndEnterIsALineFeed)
{
    {
        TextSpotProp text(nullptr, "root/label", "texts/edit");
        KiteVisualHoldersEventListener& l = listener(text);
        l.on_selected(&text.spot_holder());
        EXPECT_EQ(stored(), L"ab\\nc_");
        key(text, 37); // Left over the c
        EXPECT_EQ(stored(), L"ab\\n_c");
        EXPECT_EQ(text.edit_cursor(), 4);
        key(text, 8); // Backspace: the whole escape
        // The cursor was at 4, behind a, b, the backslash and the n. One Backspace takes both
        // characters of the escape and moves it back to 2.
        EXPECT_EQ(stored(), L"ab_c");
        EXPECT_EQ(text.edit_cursor(), 2);
        key(text, 37); // over the b only
        EXPECT_EQ(stored(), L"a_bc");
        // Enter stores a real line feed, a single character, unlike the two-character escape in
        // the original text.
        key(text, 13);
        EXPECT_EQ(stored(), L"a\n_bc");
        l.set_flags(false, false);
        l.on_char(&text.spot_holder(), L'x');
        EXPECT_EQ(stored(), L"a\nx_bc");
        key(text, 90, true); // undo: the text before the x, the cursor at its end
        EXPECT_EQ(stored(), L"a\nbc_");

        // The clipboard text goes in at the cursor, which the first key has moved to the start,
        // and the cursor ends up behind it.
        platform::windows::testing::set_clipboard_text("PQ");
        key(text, 36);
        key(text, 86, true);
        EXPECT_EQ(stored(), L"PQ_a\nbc");
        // Removes the character after the cursor, the a, and leaves the cursor where it is.
        key(text, 46);
        EXPECT_EQ(stored(), L"PQ_\nbc");
        key(text, 39);
        EXPECT_EQ(stored(), L"PQ\n_bc");
        key(text, 35);
        EXPECT_EQ(stored(), L"PQ\nbc_");
        key(text, 39); // nothing follows
        EXPECT_EQ(stored(), L"PQ\nbc_");
    }
    // The destructor takes the cursor character out.
    EXPECT_EQ(stored(), L"PQ\nbc");
}

TEST_F(TextEditing, DeselectingRemovesTheCursor)
{
    TextSpotProp text(nullptr, "root/label", "texts/edit");
    KiteVisualHoldersEventListener& l = listener(text);
    l.on_selected(&text.spot_holder());
    key(text, 36);
    EXPECT_EQ(stored(), L"_ab\\nc");
    key(text, 39);
    key(text, 39);
    EXPECT_EQ(stored(), L"ab_\\nc");
    key(text, 39); // over the escape
    EXPECT_EQ(stored(), L"ab\\n_c");
    // Deselecting takes the cursor character out of the stored text, leaves the escape as it was
    // and sets the position to -1.
    l.on_deselected(&text.spot_holder());
    EXPECT_EQ(stored(), L"ab\\nc");
    EXPECT_EQ(text.edit_cursor(), -1);
    EXPECT_FALSE(text.cursor_inserted());
}

TEST_F(TextSpotPropTest, SelectersOnlyWhileTheRegistryExists)
{
    {
        TextSpotProp text(nullptr, "root/label", "texts/label");
        // Building a text does not create the registry, and the text has to work without one.
        EXPECT_EQ(property_value_selecters(), nullptr);
    }
    // The registry must exist before the text is built, since the choosers are added by the text.
    // The inner scope ends the text's life before the registry is destroyed.
    create_property_value_selecters();
    {
        TextSpotProp text(nullptr, "root/label", "texts/label");
        PropertyValueSelecters& registry = *property_value_selecters();
        EXPECT_EQ(registry.selecter("root/label", "font"), nullptr); // no font chooser installed
        auto hor = std::dynamic_pointer_cast<oxlin::properties::StringListPropertyValueSelecter>(
            registry.selecter("root/label", "rect_alignment_hor"));
        auto ver = std::dynamic_pointer_cast<oxlin::properties::StringListPropertyValueSelecter>(
            registry.selecter("root/label", "rect_alignment_ver"));
        ASSERT_TRUE(hor && ver && registry.selecter("root/label", "align"));
        EXPECT_EQ(hor->item_count(), 3);
        EXPECT_STREQ(hor->item(1), "center");
        EXPECT_STREQ(ver->item(2), "bottom");
        // An index past the last of the three items gives null.
        EXPECT_EQ(ver->item(3), nullptr);
    }
    destroy_property_value_selecters();
}

} // namespace
