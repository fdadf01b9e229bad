#pragma once
// The assign operation: a source rectangle copied to a position in the destination with every pixel converted to
// the destination's layout, skipping the source's key-coloured pixels when the source has a colour key.
#include "imaging/operation.h"

namespace oxlin::g {

class OpAssignStd : public RgbSlots<OpAssignStd, BOp> {
public:
    // A destination with a palette, or of code 9, takes the indices of a code-9 source unchanged; any other source
    // leaves it as it is. Destinations of codes 10 to 12 keep the defaults and do nothing.
    void on_palette() override;
    void on_p8() override;

    // Builds the implementation for the destination layout and dispatches it on the source's format.
    template <class Fmt>
    void on_rgb();
};

} // namespace oxlin::g
