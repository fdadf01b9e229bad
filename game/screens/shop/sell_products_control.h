#pragma once
// The strip of sell slots that the bouquet screen embeds: one product kind of the farm's store per slot, in the
// order of the kinds' names, each with its picture, the number of pieces, the price of one piece, a tooltip with
// the product's description, and buttons that sell one piece or all of them. Selling adds the money, tells the
// owner of every piece before it is marked removed, and purges the store; the owner rebuilds the strip from its
// inventory listener.
//
// The rebuild may run inside a slot's own button callback: every rebuild keeps a second reference to the slots
// ("retired") that the strip lets go only at its next draw, so a slot is never destroyed under its own button.
#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "oxlin_kite/gui/controls/control.h"
#include "kite_base/properties/rect_property_holder.h"

namespace oxlin::kite {
class PropertyControlHolder;
class PropertySpotHolder;
class StringButton;
class StringSpot;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class Game;
class Product;

class SellProductsControl : public kite::Control {
public:
    using OnSold = boost::function<void(const boost::shared_ptr<Product>&)>;

    class Slot : public kite::Control {
    public:
        // The picture box's holder: the layout editor draws it where the slot shows it.
        class SlotPropertyHolder : public kite::RectanglePropertyHolder {
        public:
            SlotPropertyHolder(Slot* slot, const std::string& path);
            math::Point2<int> screen_position() override;

        private:
            Slot* slot_;
        };

        Slot(int index, SellProductsControl* strip);
        ~Slot() override;

        void on_draw(Kite::Graphics* g) override;

        void set_products(const std::vector<boost::shared_ptr<Product>>& products);
        void clear();
        void update_count_text();
        void on_sell_one();
        void on_sell_all();

        const std::vector<boost::shared_ptr<Product>>& products() const { return products_; }
        const math::Point2<int>& image_position() const { return image_position_; }
        const math::Dimensions2<int>& image_size() const { return image_size_; }
        kite::StringSpot& count_text() { return *count_text_; }
        kite::StringSpot& price_text() { return *price_text_; }
        kite::StringButton& sell_button() { return *sell_button_; }
        kite::StringButton& sell_all_button() { return *sell_all_button_; }
        kite::Control& tooltip_area() { return *tooltip_area_; }
        SlotPropertyHolder& picture_holder() { return *picture_holder_; }

    private:
        SellProductsControl* owner_;
        std::vector<boost::shared_ptr<Product>> products_;
        math::Point2<int> image_position_;
        math::Dimensions2<int> image_size_{50, 50};
        std::unique_ptr<kite::StringSpot> count_text_;
        std::unique_ptr<kite::StringSpot> price_text_;
        std::shared_ptr<kite::PropertyControlHolder> layout_;
        std::shared_ptr<SlotPropertyHolder> picture_holder_;
        std::shared_ptr<kite::PropertySpotHolder> count_holder_;
        std::shared_ptr<kite::PropertySpotHolder> price_holder_;
        std::shared_ptr<kite::StringButton> sell_button_;
        std::shared_ptr<kite::StringButton> sell_all_button_;
        std::shared_ptr<kite::Control> tooltip_area_;
    };

    SellProductsControl(Game* game, const OnSold& on_sold);
    ~SellProductsControl() override;

    // Releases the retired slots; the slots draw themselves as children.
    void on_draw(Kite::Graphics* g) override;

    // n new empty slots in place of the old ones.
    void set_slots_count(int n);
    // The slots refilled from the farm's store.
    void rebuild_slots();

    Game* game() const { return game_; }
    const OnSold& on_sold() const { return on_sold_; }
    const std::vector<boost::shared_ptr<Slot>>& slots() const { return slots_; }
    std::size_t retired_count() const { return retired_.size(); }
    int rebuilds() const { return rebuilds_; }

private:
    Game* game_;
    OnSold on_sold_;
    std::vector<boost::shared_ptr<Slot>> slots_;
    std::vector<boost::shared_ptr<Slot>> retired_;
    std::unique_ptr<kite::PropertyControlHolder> layout_;
    int rebuilds_ = 0;
};

} // namespace oxlin::brackenfold
