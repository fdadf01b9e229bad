// The string button: per-state looks from its style, the cached picture of scaled and rotated drawing, the mask of
// its back image, its caption and the style's sounds, driven through the screen system's dispatch.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "kite_base/properties/kite_property_manager.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/property_tree.h"
#include "tests/oxlin_kite/gui/screens/screens_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_font.h"

namespace {

using namespace oxlin::kite;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;
using screens_test::EventProbe;
using screens_test::Log;

// The two styles leave gaps on purpose. The plain one names only its normal look, so the other
// states show the defaults; the rich one names a font that is never registered and keeps scale 1
// when selected. The two buttons also differ in the case of their align word, which
// AlignWordsAndAutoResize relies on.
const char* const button_lang_xml = R"(<root>
  <button_styles>
    <plain normal_font="f_normal" normal_color="10; 20; 30"/>
    <rich normal_font="f_normal" active_font="f_active" disabled_font="missing" active_color="1; 2; 3"
          on_select_scale="1"/>
  </button_styles>
  <ok button_style="root/button_styles/plain" position="100; 100" dimensions="40; 20" align="Center"/>
  <fancy button_style="root/button_styles/rich" position="100; 100" dimensions="40; 20" align="center"/>
</root>)";

// Gives each test a real pair of property documents in a temporary directory, two registered fonts
// and a root control that takes part in the manager's input dispatch.
class StringButtonTest : public screens_test::WithScreens {
protected:
    StringButtonTest()
    {
        // The global pointer refers to a member of this fixture, so the destructor has to clear it
        // before that member goes away.
        set_property_manager_selecter(&selecter);
        dir.write("xml/properties.xml", "<root/>");
        dir.write("xml/properties_en.xml", button_lang_xml);
        selecter.register_property_manager(common_property_manager_id, (dir.path() / "xml/properties.xml").string());
        selecter.register_property_manager(lang_property_manager_id, (dir.path() / "xml/properties_en.xml").string());
        // The fonts are registered before a test makes its first button, so they are there when
        // the button resolves its style.
        tables().add_font("f_normal", normal_font);
        tables().add_font("f_active", active_font);
        manager.AddWidget(root.widget());
        root.set_dimensions(Dimensions2<int>(800, 600));
    }
    ~StringButtonTest() override
    {
        // This body runs before the members are destroyed, so the root leaves the manager while
        // both still exist. Buttons are locals of the test bodies and are already gone by then.
        root.detach();
        set_property_manager_selecter(nullptr);
    }
    oxlin::kite::testing::SkinTables& tables() { return testing_tables(get_skin()); }
    std::unique_ptr<StringButton> make(const std::string& path, const std::string& style = std::string())
    {
        return std::make_unique<StringButton>(root, "root/" + path, style, nullptr);
    }
    // Changes a live property in the language document; buttons that already exist see it only
    // where they are bound to that node.
    void set(const std::string& node, const std::string& name, const std::string& value)
    {
        lang_properties()->find_node(node)->own_property(name)->set_value(value);
    }
    Kite::InputProcessorBase& input() { return *manager.mInputProcessor; }
    // Calls on_draw() directly on a throwaway image. The tests never read its pixels; they look at
    // the button's cached picture or at the calls recorded by the font.
    void draw(StringButton& button)
    {
        Kite::MemoryImage image;
        image.Create(200, 100);
        Kite::Graphics g(&image);
        button.on_draw(&g);
    }

    ox_test::TempDir dir;
    PropertyManagerSelecter selecter;
    std::shared_ptr<test_support::TestFont> normal_font = std::make_shared<test_support::TestFont>();
    std::shared_ptr<test_support::TestFont> active_font = std::make_shared<test_support::TestFont>();
    Log root_log;
    EventProbe root{root_log, "root"};
};

TEST_F(StringButtonTest, FontsAndColoursPerStateWithFallbacks)
{
    auto plain = make("ok");
    // The plain style names only a normal font, and each of the four states falls back to it.
    // Colours do not fall back that way, as state 1 shows below.
    for (int state = 0; state < 4; ++state)
        EXPECT_EQ(plain->drawn_font(state), normal_font) << state;
    EXPECT_EQ(plain->drawn_color(0).GetRed(), 10);
    EXPECT_EQ(plain->drawn_color(1).GetRed(), 255); // the style's default white

    auto rich = make("fancy");
    EXPECT_EQ(rich->drawn_font(0), normal_font);
    EXPECT_EQ(rich->drawn_font(1), active_font);
    // State 2 has no font or colour of its own in this style and takes those of state 1.
    EXPECT_EQ(rich->drawn_font(2), active_font);
    EXPECT_EQ(rich->drawn_font(3), normal_font); // "missing" names no font
    // state_font() gives the state's own font without a fallback, while drawn_font() above
    // replaces the null with the normal font.
    EXPECT_EQ(rich->state_font(3), nullptr);
    EXPECT_EQ(rich->drawn_color(2).GetBlue(), 3);
}

TEST_F(StringButtonTest, ScaledOrRotatedDrawingGoesThroughTheCachedPicture)
{
    auto plain = make("ok");
    plain->set_text(L"OK");
    draw(*plain);
    EXPECT_EQ(plain->cached_image(), nullptr);
    plain->set_pressed(true); // selected, scale 0.95
    draw(*plain);
    ASSERT_NE(plain->cached_image(), nullptr);
    // The picture is made at the button's own width of 40, not at the scaled 38; the scale applies
    // when the picture is drawn.
    EXPECT_EQ(plain->cached_image()->GetWidth(), 40);
    // Ending the press drops the picture at once, with no further draw needed.
    plain->cancel_press();
    EXPECT_EQ(plain->cached_image(), nullptr);

    auto rich = make("fancy"); // scale 1
    rich->set_text(L"Go");
    rich->set_pressed(true);
    // The font is shared by the whole fixture, so the test counts the calls added by one draw
    // instead of expecting a fixed total.
    const std::size_t before = active_font->drawn.size();
    draw(*rich);
    EXPECT_EQ(rich->cached_image(), nullptr);
    ASSERT_EQ(active_font->drawn.size(), before + 1);
    EXPECT_EQ(active_font->drawn.back().text, L"Go");
    set("root/fancy", "angle", "0.5");
    // The button is still at scale 1, so the angle alone is what sends this draw through a cached
    // picture.
    draw(*rich);
    EXPECT_NE(rich->cached_image(), nullptr);
}

TEST_F(StringButtonTest, AlignWordsAndAutoResize)
{
    auto capital = make("ok");
    // "Center" is kept as the word but not recognised as an alignment, so the spot stays at 0 and
    // auto resize is on. The button with the lower-case word gets alignment 1 and no auto resize.
    EXPECT_EQ(capital->spot().align(), 0);
    EXPECT_EQ(capital->align(), "Center");
    EXPECT_TRUE(capital->auto_resize());
    auto centred = make("fancy");
    EXPECT_EQ(centred->spot().align(), 1);
    EXPECT_FALSE(centred->auto_resize());
}

TEST_F(StringButtonTest, UseByMaskReadsTheBackImageWithinItself)
{
    // 20 x 10, opaque but for (3, 3); the button is 40 x 20.
    auto back = std::make_shared<Kite::MemoryImage>();
    back->Create(20, 10);
    std::uint32_t* bits = back->GetBits();
    for (int i = 0; i < 200; ++i)
        bits[i] = 0xFF000000u;
    // Row 3, column 3 of rows that are 20 pixels long: index 63 becomes fully transparent.
    bits[3 * 20 + 3] = 0;
    // The pixels were written through a raw pointer, so the image has to be told before anything
    // relies on data derived from them.
    back->BitsChanged();
    tables().path_images["img/back.png"] = back;
    auto button = make("ok");
    set("root/ok", "back_image", "img/back.png");
    // Hit tests take coordinates outside the button, which stands at (100, 100). So (103, 103) is
    // its pixel (3, 3), the hole, and (130, 115) is (30, 15), past the 20 by 10 image.
    EXPECT_TRUE(button->hit_test(Point2<int>(103, 103))); // no mask yet
    EXPECT_TRUE(button->hit_test(Point2<int>(130, 115)));
    set("root/ok", "use_by_mask", "true");
    EXPECT_TRUE(button->hit_test(Point2<int>(101, 101)));
    EXPECT_FALSE(button->hit_test(Point2<int>(103, 103)));
    EXPECT_FALSE(button->hit_test(Point2<int>(130, 115))); // beyond the image, inside the button
    // Local x is 40, the first column past the right edge, so this point misses the button itself
    // as well as the mask.
    EXPECT_FALSE(button->hit_test(Point2<int>(140, 101)));

    // The same hole through the real dispatch: the mask must keep out hovering and pressing alike,
    // not just change the answer of hit_test().
    input().MouseMove(103, 103);
    input().MouseDown(103, 103, 1);
    EXPECT_FALSE(button->is_hovered());
    EXPECT_FALSE(button->is_pressed());
}

TEST_F(StringButtonTest, CaptionFromLabelOrTextKey)
{
    tables().set_text("root/ok/@label", L"Label");
    tables().set_text("texts/ok", L"Keyed");
    auto styled = make("ok");
    EXPECT_EQ(styled->text(), L"Label");
    // Both texts are in the table at this point, so the result shows that a text key wins over the
    // node's "@label".
    StringButton keyed(root, "root/ok", "texts/ok");
    EXPECT_EQ(keyed.text(), L"Keyed");
    EXPECT_EQ(keyed.drawn_font(0), normal_font); // the skin's "button_style" is empty: the node's own serves
}

TEST_F(StringButtonTest, StyleOnceOwnPropertiesLive)
{
    auto button = make("ok");
    set("root/button_styles/plain", "normal_color", "99; 99; 99");
    // Style values are taken when the button is built, so editing the style node leaves this
    // button alone. Its own node stays bound, and a new size there reaches both the button and its
    // caption spot.
    EXPECT_EQ(button->drawn_color(0).GetRed(), 10);
    set("root/ok", "dimensions", "60; 30");
    EXPECT_EQ(button->dimensions().width, 60);
    EXPECT_EQ(button->spot().dimensions().height, 30);
}

TEST_F(StringButtonTest, TheStyleSoundsPlay)
{
    auto button = make("ok");
    Log sounds;
    button->set_sound_player([&](const std::string& path) { sounds.push_back(path); });
    // The pointer enters before it presses, and the expected order depends on that: entering plays
    // the first sound, pressing the second. The plain style names no sounds, so both paths are
    // defaults.
    input().MouseMove(110, 110);
    input().MouseDown(110, 110, 1);
    EXPECT_EQ(sounds,
              (Log{"data/sounds/buttons/simple_button_activated", "data/sounds/buttons/simple_button_selected"}));
}

} // namespace
