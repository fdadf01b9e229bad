#pragma once
// The seedling chooser of the farm shop: one column per seedling the farm may buy, side by side, each the
// seedling's picture over its name-and-price text. Pictures stand on one bottom line and the texts are centred
// under them. A press on a column the money covers calls the owner's buy action with that seedling; on one it does
// not cover, the texts blink red instead (red, normal, red, normal, 0.075 s each; a press during a blink does not
// restart it). Escape calls the close action. The column under the mouse is framed, in yellow when affordable and
// grey otherwise. The chooser takes every mouse move, press and key that reaches it, and changes neither money nor
// inventory itself.
#include <memory>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "oxlin_kite/gui/controls/control.h"

namespace oxlin::kite {
class TextSpot;
}

namespace oxlin::brackenfold {

class Vegetation;
class Vira;

class BuyVegetationControl : public kite::Control {
public:
    using OnBuy = boost::function<void(const boost::shared_ptr<Vegetation>&)>;

    struct Column {
        boost::shared_ptr<Vegetation> seedling;
        // The picture's top-left corner (before the shift of a picture narrower than its text).
        int x = 0;
        int y = 0;
        // The picture's size.
        int width = 0;
        int height = 0;
        std::shared_ptr<kite::TextSpot> text;
        int price = 0;
        bool affordable = false;
        // Where the picture is drawn: shifted to the text's middle when it is narrower than the text.
        int picture_x() const;
        int text_width() const;
        int text_height() const;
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
    // True while the texts are drawn red.
    bool is_red() const { return blinking_ && (blink_steps_left_ % 2) != 0; }
    int blink_steps_left() const { return blink_steps_left_; }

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
