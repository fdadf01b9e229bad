#pragma once
// What the field view draws: every object on the farm field answers a draw-order key and draws itself; the view
// sorts the objects by that key (larger keys later, so on top) and draws them in turn.
#include <cstdint>

namespace Kite {
class Graphics;
}

namespace oxlin::brackenfold {

class VisualObject {
public:
    virtual ~VisualObject() = default;
    // The draw-order key.
    virtual std::int32_t depth() const = 0;
    // The per-frame update; nothing unless the object lives on its own.
    virtual void update(float dt) { (void)dt; }
    virtual void draw(Kite::Graphics* graphics) = 0;
};

} // namespace oxlin::brackenfold
