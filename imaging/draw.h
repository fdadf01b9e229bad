#pragma once
// The draw operation: a source rectangle laid over the destination, each pixel of a source with alpha blended by
// its own alpha (scale 256), every other source copied exactly as the assign operation copies it.
#include "imaging/operation.h"

namespace oxlin::g {

class OpDrawStd : public RgbSlots<OpDrawStd, BOp> {
public:
    // As the assign operation: the index copy of a code-9 source, nothing for other sources.
    void on_palette() override;
    void on_p8() override;

    template <class Fmt>
    void on_rgb();
};

} // namespace oxlin::g
