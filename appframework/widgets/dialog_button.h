#pragma once
// A button of the message dialog: the plain button look, or a component image drawn as a 3 x 3 box stretched
// over the button (its source rectangle chosen by state when the normal rectangle is set), pressed in by an
// offset while down. Its label font, made on first need, is the dialog buttons' own.
#include <memory>

#include "appframework/widgets/button_widget.h"

namespace Kite {

class DialogButton : public ButtonWidget {
public:
    DialogButton(const std::shared_ptr<Image>& component_image, int id, ButtonListener* listener);

    void Draw(Graphics* g) override;

    std::shared_ptr<Image> mComponentImage;
    int mTranslateX = 1; // the pressed offset
    int mTranslateY = 1;
    int mTextOffsetX = 0;
    int mTextOffsetY = 0;
};

} // namespace Kite
