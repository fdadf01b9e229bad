/*
 * Checks the dialog that buys one shop item, the chooser that sells seedlings, and the button
 * group that fades when it moves. The fixture gives the skin a layout with round numbers and a
 * test font that records each text it draws, so positions, colours and line breaks can be worked
 * out by hand. The dialog is built alone and sent key events directly, while the chooser hangs in
 * an open shop screen and gets real mouse input. Purchases and closings come back through
 * callbacks that write to the fixture's members.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "appframework/image/memory_image.h"
#include "game/vira/vegetation.h"
#include "game/screens/shop/buy_shop_item_control.h"
#include "game/screens/shop/buy_vegetation_control.h"
#include "game/screens/shop/shop_button_ctrl.h"
#include "game/towns/skills_testing.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/game/shop/shop_support.h"
#include "tests/support/test_font.h"

namespace {

using oxlin::brackenfold::BuyShopItemControl;
using oxlin::brackenfold::BuyVegetationControl;
using oxlin::brackenfold::ShopButtonCtrl;
using oxlin::brackenfold::Vegetation;
using oxlin::math::Dimensions2;
using oxlin::math::Point2;

class BuyDialogs : public shop_test::Shop {
protected:
    void SetUp() override
    {
        Shop::SetUp();
        auto& tables = oxlin::kite::testing_tables(oxlin::kite::get_skin());
        // One font under all three names gives every text the same measure: 8 pixels a letter and
        // 16 a line, with the ascent at 12. The expected sizes below are built on these.
        for (const char* font : {"root/font/default", "root/font/default_text", "root/font/buy_vegetation"})
            tables.add_font(font, font_);
        tables.set_value("root/buy_shop_item_screen/image_rect", "position", L"10 5");
        tables.set_value("root/buy_shop_item_screen/image_rect", "dimensions", L"80 60");
        tables.set_value("root/buy_shop_item_screen/item_name_text", "position", L"0 70");
        tables.set_value("root/buy_shop_item_screen/item_price_text", "position", L"0 90");
        // The description's left edge, 20, is also the margin the dialog keeps on its right, and
        // its box width, 200, competes with the name and the price for the dialog's width.
        tables.set_value("root/buy_shop_item_screen/item_desc_text", "position", L"20 110");
        tables.set_value("root/buy_shop_item_screen/item_desc_text", "dimensions", L"200 50");
        tables.set_text("root/shop_screen_vira/buy_veg_buy/@text", L"%vegetation_name% %price%");
        tables.set_text("root/item_names/@rose", L"Rose");
        tables.set_text("root/item_names/@mint", L"Mint");
        // The two pictures differ in height and width on purpose: 60 against 30 shows whether they
        // share a bottom line, and 20 is narrower than the mint's text, which is 32 wide.
        tables.add_image("root/vegetations/rose", flat_image(40, 60, 0xFFFF0000u));
        tables.add_image("root/vegetations/mint", flat_image(20, 30, 0xFF00FF00u));
        add_well_images();
    }
    void before_game() override
    {
        write_table("vegetation", R"(<vegetations vegetations="rose; mint"><rose price_buy="12"/>
<mint price_buy="20"/></vegetations>)");
    }
    // The price is fixed at "9$", 16 pixels wide, so it never decides the dialog's width. Name and
    // description are the parts a test varies.
    std::unique_ptr<BuyShopItemControl> buy_dialog(const std::wstring& name, const std::wstring& description)
    {
        return std::make_unique<BuyShopItemControl>(flat_image(50, 40, 0xFF102030u), name, L"9$", description);
    }
    // The chooser in the test screen's root, as its balloon would hold it.
    BuyVegetationControl& chooser()
    {
        // The shop is opened and stocked once; the chooser is made afterwards, so that it finds
        // both seedlings, with the rose as column 0 and the mint as column 1. Tests set the money
        // and the price factor before calling this, as the columns carry price and affordability.
        if (!screen) {
            open_shop();
            farm().add_buyable_vegetation("rose");
            farm().add_buyable_vegetation("mint");
        }
        chooser_ = std::make_shared<BuyVegetationControl>(
            &farm(), [this](const boost::shared_ptr<Vegetation>& v) { bought.push_back(v->name()); },
            [this] { ++closed; });
        screen->control().add_child(*chooser_);
        // The tests add this 100 to both coordinates to turn a place in the chooser into a place
        // in the window.
        chooser_->set_position(Point2<int>(100, 100));
        return *chooser_;
    }
    // Tells whether the control handled the key, not whether the key did anything; the callbacks'
    // counters show that.
    bool key(oxlin::kite::Control& control, int code)
    {
        const oxlin::kite::KeyPressEvent event(nullptr, code);
        return control.on_event(event).get();
    }
    std::shared_ptr<test_support::TestFont> font_ = std::make_shared<test_support::TestFont>();
    std::shared_ptr<BuyVegetationControl> chooser_;
    std::vector<std::string> bought;
    int closed = 0;
};

TEST_F(BuyDialogs, TheWidestTextSetsTheWidthAndPlacesTheButtons)
{
    struct Case {
        const char* what;
        std::wstring name;
        int width; // of the widest of name (8 per letter), price ("9$": 16) and description box (200)
    };
    const Case cases[] = {
        {"the description box is widest", L"Rose", 200},
        {"a long name pushes the buttons out", std::wstring(30, L'n'), 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dialog = buy_dialog(c.name, L"Red");
        // The description's offset from the left stays a margin on the right.
        const int right = 20 + c.width + 20;
        EXPECT_EQ(dialog->name_position(), Point2<int>(20 + c.width / 2, 70));
        EXPECT_EQ(dialog->price_position(), Point2<int>(20 + c.width / 2, 90));
        // The spot shrinks to "Red", 24 pixels, yet the width of the dialog still counts the full
        // box of 200. The height below the text does follow the fitted spot, not the 50 of the
        // layout.
        EXPECT_EQ(dialog->description_spot().dimensions().width, 3 * 8) << "fitted to its text";
        const int bottom = 110 + dialog->description_spot().dimensions().height;
        const Dimensions2<int> buy = dialog->buy_button().dimensions();
        const Dimensions2<int> cancel = dialog->cancel_button().dimensions();
        // The buttons are centred on the first and third quarter of the width: at 60 and 180 when
        // it is 240, at 70 and 210 when it is 280. They start 10 pixels under the description.
        EXPECT_EQ(dialog->buy_button().position(), Point2<int>(right / 4 - buy.width / 2, bottom + 10));
        EXPECT_EQ(dialog->cancel_button().position(), Point2<int>(right / 4 * 3 - cancel.width / 2, bottom + 10));
        EXPECT_EQ(dialog->dimensions(), Dimensions2<int>(right, bottom + 10 + std::max(buy.height, cancel.height)));
    }
}

// The buttons are buttons of their own path, with the language's labels, inside the dialog and apart.
TEST_F(BuyDialogs, TheButtonsCarryTheLanguagesLabelsInsideTheDialog)
{
    auto& tables = oxlin::kite::testing_tables(oxlin::kite::get_skin());
    tables.set_text("root/button/buy/@label", L"Buy");
    tables.set_text("root/button/cancel/@label", L"Cancel");
    auto dialog = buy_dialog(L"Rose", L"Red");
    // The buy button stays hidden until it has a callback. An empty one is enough to bring the
    // dialog into the state in which both buttons show.
    dialog->set_on_buy([] {});
    EXPECT_EQ(dialog->buy_button().text(), L"Buy");
    EXPECT_EQ(dialog->cancel_button().text(), L"Cancel");
    EXPECT_GT(dialog->dimensions().height, dialog->buy_button().position().y) << "the buttons lie in the dialog";
    EXPECT_LE(dialog->buy_button().position().x + dialog->buy_button().dimensions().width,
              dialog->cancel_button().position().x);
}

TEST_F(BuyDialogs, BuyIsHiddenUntilGivenAndEnterBuysOnlyThen)
{
    auto dialog = buy_dialog(L"Rose", L"Red");
    int buys = 0;
    int cancels = 0;
    dialog->set_on_cancel([&] { ++cancels; });
    EXPECT_FALSE(dialog->buy_button().is_visible());
    EXPECT_FALSE(dialog->buy_button().is_enabled());
    // Enter is swallowed even while there is nothing to buy, so it does not reach whatever lies
    // behind the dialog.
    EXPECT_TRUE(key(*dialog, 13)) << "handled";
    EXPECT_EQ(buys, 0);

    dialog->set_on_buy([&] { ++buys; });
    EXPECT_TRUE(dialog->buy_button().is_visible());
    EXPECT_TRUE(key(*dialog, 13));
    EXPECT_EQ(buys, 1);
    // 27 is Escape and takes the cancel path; 13 above is Enter. 65, the letter A, does nothing
    // but is still reported as handled.
    EXPECT_TRUE(key(*dialog, 27));
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(key(*dialog, 65)) << "every key is handled";
    EXPECT_EQ(buys + cancels, 2);
}

TEST_F(BuyDialogs, TheDialogDrawsItsPictureCentredAndTextsDarkOnTheCream)
{
    auto dialog = buy_dialog(L"Rose", L"Red");
    font_->drawn.clear();
    auto image = std::make_shared<Kite::MemoryImage>();
    image->Create(dialog->dimensions().width, dialog->dimensions().height);
    // Clearing to zero lets the check below take any pixel that is not zero as drawn.
    image->Clear();
    Kite::Graphics g(image.get());
    dialog->on_draw(&g);
    // The 50 x 40 picture in the 80 x 60 rectangle at (10, 5): at (25, 15).
    const auto drawn = [&](int x, int y) { return image->GetBits()[y * image->GetWidth() + x] != 0u; };
    // The picture is centred in its rectangle: 10 + (80 - 50) / 2 = 25 and 5 + (60 - 40) / 2 = 15.
    // Its last pixel is therefore (74, 54), and the neighbours just outside both corners must be
    // untouched, which also shows that it is not stretched.
    EXPECT_TRUE(drawn(25, 15));
    EXPECT_FALSE(drawn(24, 15));
    EXPECT_FALSE(drawn(25, 14));
    EXPECT_TRUE(drawn(74, 54));
    EXPECT_FALSE(drawn(75, 54));
    EXPECT_FALSE(drawn(74, 55));
    ASSERT_EQ(font_->drawn.size(), 3u);
    EXPECT_EQ(font_->drawn[0].text, L"Rose");
    // The name's centre is 20 + 200 / 2 = 120, and "Rose" is 32 wide, so it starts at 104.
    EXPECT_EQ(font_->drawn[0].x, 120 - 16) << "centred on its x";
    EXPECT_EQ(font_->drawn[0].y, 70 + 12) << "baseline at the ascent";
    // The layout gives no colours here: the dark defaults, read on the balloon's cream.
    EXPECT_EQ(font_->drawn[0].color, Kite::Color(60, 40, 15));
    EXPECT_EQ(font_->drawn[1].text, L"9$");
    EXPECT_EQ(font_->drawn[2].color, Kite::Color(40, 30, 10)) << "the description";
}

TEST_F(BuyDialogs, SeedlingsCostTheSkilledPriceAndStandOnOneLine)
{
    // With this factor the rose comes to 9.6, rounded up to 10, and the mint to exactly 16. Money
    // of 10 then lies right on the rose's price, the edge of what can be afforded.
    oxlin::brackenfold::testing::set_factor(game->skills(), "buy_goods", 0.8f);
    game->set_money(10);
    BuyVegetationControl& list = chooser();
    ASSERT_EQ(list.columns().size(), 2u);
    const auto& rose = list.columns()[0];
    const auto& mint = list.columns()[1];
    EXPECT_EQ(rose.price, 10) << "(int)(12 x 0.8 + 0.5)";
    EXPECT_TRUE(rose.affordable) << "exactly the money";
    EXPECT_EQ(rose.text->text(), L"Rose 10");
    EXPECT_EQ(rose.text->color(), Kite::Color(40, 30, 10)) << "dark on the chooser's cream frame";
    EXPECT_EQ(mint.price, 16);
    EXPECT_FALSE(mint.affordable);
    EXPECT_EQ(mint.text->color(), Kite::Color(110, 90, 60));

    // Pictures on one bottom line (the tallest is 60). Texts wrap at the picture's width but keep their words
    // whole ("Rose" / "10", "Mint" / "16": 32 wide, 2 lines), centred under the picture, or the picture centred
    // over a wider text.
    EXPECT_EQ(rose.y, 0);
    // The mint is 30 high and the tallest picture 60, so it starts at 60 - 30 = 30.
    EXPECT_EQ(mint.y, 30);
    EXPECT_EQ(rose.text->line_count(), 2);
    EXPECT_EQ(rose.text->rect().left, (40 - 32) / 2);
    EXPECT_EQ(rose.text->rect().top, 60);
    EXPECT_EQ(rose.picture_x(), 0);
    // 16 px between columns, so that two names on one line read as two.
    EXPECT_EQ(mint.x, 40 + 16);
    EXPECT_EQ(mint.text->rect().left, 56);
    // Here the text is the wider part, so the column is 32 wide and the picture moves in by 6, to
    // 62. In the rose's column it is the other way round: the text moves in by 4.
    EXPECT_EQ(mint.picture_x(), 56 + (32 - 20) / 2);
    // The last column ends at 56 + 32 = 88, and two text lines of 16 under the pictures make the
    // height 92.
    EXPECT_EQ(list.dimensions(), Dimensions2<int>(56 + 32, 60 + 32));
}

TEST_F(BuyDialogs, AnAffordableSeedlingIsBoughtAnotherBlinksRedOnceAPress)
{
    game->set_money(12);
    BuyVegetationControl& list = chooser();
    const auto& mint = list.columns()[1];
    ASSERT_FALSE(mint.affordable) << "20 is more than 12";
    // A point inside the rose's 40 x 60 picture. At exactly 12 in money and a price of 12 it is
    // bought.
    press(100 + 30, 100 + 5);
    EXPECT_EQ(bought, std::vector<std::string>{"rose"});

    press(100 + mint.picture_x() + 2, 100 + mint.y + 2);
    EXPECT_TRUE(bought.size() == 1u);
    EXPECT_EQ(list.hovered(), &mint);
    ASSERT_TRUE(list.is_blinking());
    font_->drawn.clear();
    draw_all();
    // The font records a wrapped text line by line: name and price for two columns.
    ASSERT_EQ(font_->drawn.size(), 4u) << "two lines a column";
    screenshot("shop_seedlings_red");
    for (const auto& text : font_->drawn)
        EXPECT_EQ(text.color, Kite::Color(255, 0, 0)) << "every text red";
    // Red, normal, red, normal, 0.075 s each (two steps of 0.0375); a press during the blink does not restart it.
    std::vector<bool> red;
    // The state is noted before each update, so two entries make one phase. The limit of 12 ends
    // the loop if the blink never stops. The press at the third entry falls in a normal phase,
    // where a restart would show as an early red.
    for (int i = 0; i < 12 && list.is_blinking(); ++i) {
        red.push_back(list.is_red());
        if (i == 2)
            press(100 + mint.picture_x() + 2, 100 + mint.y + 2);
        // The update that finishes the blink still returns true, and the one after it returns
        // false, as checked below.
        EXPECT_TRUE(list.update(0.0375f));
    }
    EXPECT_EQ(red, (std::vector<bool>{true, true, false, false, true, true, false, false}));
    font_->drawn.clear();
    draw_all();
    ASSERT_FALSE(font_->drawn.empty());
    EXPECT_EQ(font_->drawn.back().color, Kite::Color(110, 90, 60)) << "each text gets its colour back";
    EXPECT_FALSE(list.is_blinking());
    EXPECT_FALSE(list.update(0.025f));

    EXPECT_TRUE(key(list, 27));
    EXPECT_EQ(closed, 1);
}

TEST_F(BuyDialogs, TheHoveredColumnIsFramedYellowOrGrey)
{
    game->set_money(12);
    BuyVegetationControl& list = chooser();
    const auto frame_colour = [&](const BuyVegetationControl::Column& column) {
        move(100 + column.picture_x() + 2, 100 + column.y + 2);
        EXPECT_EQ(list.hovered(), &column);
        auto image = draw_all();
        // Row 101 is one below the chooser's top. The mint's picture begins at row 130, so the
        // colour read there cannot come from the picture. The expressions below mask out the alpha
        // byte.
        return image->GetBits()[(100 + 1) * 800 + 100 + column.picture_x() + column.width - 1];
    };
    // With 12 in money the rose is affordable and framed yellow; the mint at 20 is not, and gets
    // grey.
    EXPECT_EQ(frame_colour(list.columns()[0]) & 0x00FFFFFFu, 0xFFFF00u);
    EXPECT_EQ(frame_colour(list.columns()[1]) & 0x00FFFFFFu, 0xBEBEBEu);
    move(10, 10);
    EXPECT_EQ(list.hovered(), nullptr);
}

// The group needs no shop, so this test goes without the fixture. One step of 0.0625 s is half of
// the eighth of a second a fade takes, which moves alpha by 0.5.
TEST(ShopButtonGroup, AMoveFadesOutInAnEighthJumpsAndFadesIn)
{
    ShopButtonCtrl group;
    group.set_dimensions(Dimensions2<int>(20, 10));
    group.move_to(Point2<int>(0, 0));
    EXPECT_FALSE(group.is_fading()) << "the present target";
    group.move_to(Point2<int>(50, 60));
    ASSERT_TRUE(group.is_fading());
    group.update(0.0625f);
    EXPECT_FLOAT_EQ(group.alpha(), 0.5f);
    // Still at the old place while partly visible. The position changes when alpha reaches 0, so
    // the jump itself is not seen.
    EXPECT_EQ(group.position(), Point2<int>(0, 0));
    group.update(0.0625f);
    EXPECT_FLOAT_EQ(group.alpha(), 0.0f);
    EXPECT_EQ(group.position(), Point2<int>(50, 60));
    // Two more steps fade it in at the new place; the whole move takes 0.25 s.
    group.update(0.0625f);
    group.update(0.0625f);
    EXPECT_FLOAT_EQ(group.alpha(), 1.0f);
    EXPECT_FALSE(group.is_fading());
}

} // namespace
