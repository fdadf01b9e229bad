/*
 * Builds one column per buyable seedling in the constructor, in two passes; prices and
 * affordability then stay as they were when the chooser was made. A mouse move sets hovered_, a
 * pointer into columns_, so the vector must not grow or be reordered after construction. A press
 * inside the chooser acts on hovered_ and either calls the buy action or starts a blink. The blink
 * advances through update(), and on_draw reads its state through is_red().
 */
#include "game/screens/shop/buy_vegetation_control.h"

#include <algorithm>
#include <string>

#include <boost/make_shared.hpp>

#include "game/services/needed_font.h"
#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "game/vira/vegetation.h"
#include "game/screens/common/number_format.h"
#include "game/session/game.h"
#include "game/shop/shop_item.h"
#include "game/vira/vira.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/skins/placeholder_map.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

namespace {

// Between two seedlings' columns: wide enough that two names on one line read as two ("Daisy  Bluebell").
constexpr int column_gap = 16;

} // namespace

int BuyVegetationControl::Column::text_width() const { return text ? text->dimensions().width : 0; }
int BuyVegetationControl::Column::text_height() const { return text ? text->dimensions().height : 0; }

// Half of the text's extra width goes to the left of the picture: with x 100, a picture 40 wide
// and a text 60 wide, it is drawn at 110.
int BuyVegetationControl::Column::picture_x() const
{
    return width < text_width() ? x + (text_width() - width) / 2 : x;
}

BuyVegetationControl::BuyVegetationControl(Vira* vira, const OnBuy& on_buy, const boost::function<void()>& on_close)
    : on_buy_(on_buy), on_close_(on_close)
{
    Game* game = vira->game();
    kite::Skin& skin = kite::get_skin();
    const std::shared_ptr<Kite::Font> font = needed_font("root/font/buy_vegetation");
    int x = 0;
    int tallest_picture = 0;
    int tallest_text = 0;
    for (const std::string& name : vira->buyable_vegetations()) {
        Column column;
        column.seedling = boost::make_shared<Vegetation>();
        column.seedling->set_kind(name);
        column.price = buy_price(game, column.seedling->price());
        // A seedling without a picture keeps width and height 0, so its column is as wide as its
        // text.
        if (const auto& picture = column.seedling->image()) {
            column.width = picture->GetWidth();
            column.height = picture->GetHeight();
        }
        kite::PlaceholderMap<wchar_t> map;
        map.set(L"%vegetation_name%", skin.get_text(std::string("root/item_names/@") + column.seedling->name()));
        map.set(L"%price%", format_number(column.price, "root/delimiter/@text"));
        column.affordable = game->money() >= column.price;
        column.text = std::make_shared<kite::TextSpot>();
        if (font)
            column.text->set_font(font);
        column.text->set_text(skin.get_formatted_text("root/shop_screen_vira/buy_veg_buy/@text", map));
        // The names and prices stand on the chooser's cream frame: dark, and a lighter brown where it is too dear.
        column.text->set_color(column.affordable ? Kite::Color(40, 30, 10) : Kite::Color(110, 90, 60));
        column.text->set_break_words(false);
        column.text->set_align(1);
        column.text->set_dimensions(math::Dimensions2<int>(column.width, 0));
        // Font, text and starting width must be set before this fit, because the layout below
        // reads the fitted size through text_width() and text_height().
        column.text->fit_dimensions_to_text();
        column.x = x;
        // The wider of picture and text decides the step: a picture of 40 over a text of 60 puts
        // the next column 76 further right.
        x += std::max(column.width, column.text_width()) + column_gap;
        tallest_picture = std::max(tallest_picture, column.height);
        tallest_text = std::max(tallest_text, column.text_height());
        columns_.push_back(column);
    }
    // The second pass needs the tallest picture and text of the whole row, known only now. With a
    // tallest picture of 80, one 50 high gets y 30 and also ends at 80.
    for (Column& column : columns_) {
        column.y = tallest_picture - column.height;
        const int text_x =
            column.width < column.text_width() ? column.x : column.x + (column.width - column.text_width()) / 2;
        const int text_width = column.text_width();
        column.text->set_position(
            math::Point2<int>(text_x, tallest_picture + (tallest_text - column.text_height()) / 2));
        // From here on text_height() gives tallest_text for each column, so the hover area in
        // on_event reaches down to tallest_picture + tallest_text.
        column.text->set_dimensions(math::Dimensions2<int>(text_width, tallest_text));
    }
    set_position(math::Point2<int>(0, 0));
    // x still holds the gap after the last column. Columns 60 and 40 wide leave x at 132, and the
    // chooser is 116 wide.
    set_dimensions(math::Dimensions2<int>(columns_.empty() ? 0 : x - column_gap, tallest_picture + tallest_text));
}

BuyVegetationControl::~BuyVegetationControl()
{
    on_buy_.clear();
    on_close_.clear();
    hovered_ = nullptr;
    columns_.clear();
}

kite::EventFilterResult BuyVegetationControl::wants_event(const kite::events::Event& event)
{
    return dynamic_cast<const kite::PositionEvent*>(&event) != nullptr ||
           dynamic_cast<const kite::SelectPressEvent*>(&event) != nullptr ||
           dynamic_cast<const kite::KeyPressEvent*>(&event) != nullptr;
}

kite::EventHandleResult BuyVegetationControl::on_event(const kite::events::Event& event)
{
    if (const auto* move = dynamic_cast<const kite::PositionEvent*>(&event)) {
        // Clearing first means that a move into a gap or out of the chooser drops the frame.
        hovered_ = nullptr;
        const math::Point2<int> point = move->position();
        if (hit_test(point)) {
            const math::Point2<int> at = absolute_position();
            // Columns are laid out relative to the chooser, so the mouse point is brought into the
            // same coordinates.
            const int px = point.x - at.x;
            const int py = point.y - at.y;
            for (const Column& column : columns_)
                // Over the picture where it is drawn: centred above a text wider than itself.
                if (column.picture_x() <= px && px < column.picture_x() + column.width && column.y <= py &&
                    py < column.y + column.height + column.text_height()) {
                    hovered_ = &column;
                    break;
                }
        }
        mark_dirty();
    } else if (const auto* press = dynamic_cast<const kite::SelectPressEvent*>(&event)) {
        // The dispatch offers a press to every control: one outside the chooser is left to its balloon's catcher.
        if (!hit_test(press->position()))
            return false;
        // The column comes from the last move, not from the press's own point; with none hovered
        // the press is taken without effect.
        if (hovered_) {
            if (hovered_->affordable) {
                // The action may drop this control: the seedling is kept alive through the call.
                const boost::shared_ptr<Vegetation> seedling = hovered_->seedling;
                // The action is copied too, since dropping this control clears on_buy_; no member
                // is touched after the call.
                const OnBuy on_buy = on_buy_;
                if (on_buy)
                    on_buy(seedling);
                return true;
            }
            if (!blinking_) {
                blink_left_ = blink_period_;
                blink_steps_left_ = blink_steps_;
                blinking_ = true;
            }
        }
    } else if (const auto* key = dynamic_cast<const kite::KeyPressEvent*>(&event)) {
        if (key->key_code() == 27 && on_close_) {
            const boost::function<void()> on_close = on_close_;
            on_close();
        }
    }
    return true;
}

bool BuyVegetationControl::update(float dt)
{
    if (!blinking_)
        return false;
    blink_left_ -= dt;
    if (blink_left_ > 0)
        return true;
    // Starting from 3, the count gives red at 3 and 1 and normal at 2 and 0, and the blink ends at
    // -1. One call takes at most one step, and time beyond the period is dropped, so long frames
    // stretch the blink.
    --blink_steps_left_;
    if (blink_steps_left_ < 0)
        blinking_ = false;
    else
        blink_left_ = blink_period_;
    return true;
}

void BuyVegetationControl::on_draw(Kite::Graphics* g)
{
    const bool red = is_red();
    const Kite::Color saved = g->GetColor();
    const int height = dimensions().height;
    for (const Column& column : columns_) {
        if (const auto& picture = column.seedling->image())
            g->DrawImage(picture.get(), column.picture_x(), column.y);
        if (column.text) {
            if (red) {
                // The text's own colour is put back after drawing, as it tells affordable from too
                // dear once the blink ends.
                const Kite::Color own = column.text->color();
                column.text->set_color(Kite::Color(255, 0, 0));
                column.text->draw(g);
                column.text->set_color(own);
            } else {
                column.text->draw(g);
            }
        }
        // Addresses are compared, so the loop must go by reference; a copied column would never
        // match.
        if (&column == hovered_) {
            const int x = column.picture_x();
            const Kite::Color outer = column.affordable ? Kite::Color(255, 255, 0) : Kite::Color(190, 190, 190);
            const Kite::Color inner =
                column.affordable ? Kite::Color(255, 255, 0, 150) : Kite::Color(190, 190, 190, 150);
            g->SetColor(outer);
            // The frame spans the chooser's height rather than the picture's. The second one lies
            // one pixel inside: for a picture 40 wide at x 0, the sides are at 0 and 39, then at 1
            // and 38.
            g->DrawRect(x, 0, column.width - 1, height - 3);
            g->SetColor(inner);
            g->DrawRect(x + 1, 1, column.width - 3, height - 5);
        }
    }
    g->SetColor(saved);
}

} // namespace oxlin::brackenfold
