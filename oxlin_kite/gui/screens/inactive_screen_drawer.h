#pragma once
// The drawers that cover a screen while another screen lies over it. The drawer is a control in the widget manager
// placed directly in front of the screen's root control, so it covers that screen and lies under any screen pushed
// later. The black-and-white drawer, switched on per screen in the common skin ("enabled" at the screen's path +
// "/InactiveScreenDrawer/BlackAndWhite"), takes a grey picture of the screen once per covering and fades it in.
#include <memory>
#include <string>

#include "oxlin_kite/gui/controls/control.h"

namespace Kite {
class MemoryImage;
}

namespace oxlin::kite {

class BasicScreen;

class InactiveScreenDrawer : public Control {
public:
    explicit InactiveScreenDrawer(BasicScreen& screen);
    ~InactiveScreenDrawer() override;

    BasicScreen& screen() const { return screen_; }

private:
    BasicScreen& screen_;
};

class InactiveScreenDrawer_BlackAndWhite : public InactiveScreenDrawer {
public:
    // The fade-in time is the common skin's "alpha_inc_time" at the drawer path, 1 second by default.
    InactiveScreenDrawer_BlackAndWhite(BasicScreen& screen, const std::string& drawer_path);
    ~InactiveScreenDrawer_BlackAndWhite() override;

    void on_update(float dt) override;
    void on_draw(Kite::Graphics* g) override;

    // Empty while the screen is not covered.
    const std::shared_ptr<Kite::MemoryImage>& picture() const { return picture_; }
    float alpha() const { return alpha_; }
    float alpha_inc_time() const { return alpha_inc_time_; }

private:
    std::shared_ptr<Kite::MemoryImage> picture_;
    float alpha_ = 0;
    float alpha_inc_time_;
};

// The drawer the common skin asks for the screen, given the root control's place and size; empty when none.
std::shared_ptr<Control> make_inactive_screen_drawer(BasicScreen& screen);

} // namespace oxlin::kite
