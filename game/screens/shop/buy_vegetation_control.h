#pragma once
// The seedling chooser of the farm shop: one column per seedling the farm may buy, side by side, each the
// seedling's picture. A press on a column the money covers calls the owner's buy action with that seedling; on one
// it does not cover, the texts blink red instead. Escape calls the close action. The chooser takes every mouse
// move, press and key that reaches it, and changes neither money nor inventory itself.
//
// So far the least the ridges entry needs: the columns are pictures on a common bottom line, without their price
// texts and frames.
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "oxlin/kite/gui/controls/control.h"

namespace oxlin::brackenfold {

class Vegetation;
class Vira;

class BuyVegetationControl : public kite::Control {
public:
    using OnBuy = boost::function<void(const boost::shared_ptr<Vegetation>&)>;

    struct Column {
        boost::shared_ptr<Vegetation> seedling;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        int price = 0;
        bool affordable = false;
    };

    BuyVegetationControl(Vira* vira, const OnBuy& on_buy, const boost::function<void()>& on_close);
    ~BuyVegetationControl() override;

    kite::EventFilterResult wants_event(const kite::events::Event& event) override;
    kite::EventHandleResult on_event(const kite::events::Event& event) override;
    void on_draw(Kite::Graphics* g) override;

    // True while a blink runs.
    bool update(float dt);

    const std::vector<Column>& columns() const { return columns_; }
    const Column* hovered() const { return hovered_; }
    bool is_blinking() const { return blinking_; }

private:
    std::vector<Column> columns_;
    const Column* hovered_ = nullptr;
    float blink_period_ = 0.075f;
    float blink_left_ = 0;
    int blink_steps_ = 3;
    int blink_steps_left_ = 0;
    bool blinking_ = false;
    OnBuy on_buy_;
    boost::function<void()> on_close_;
};

} // namespace oxlin::brackenfold
