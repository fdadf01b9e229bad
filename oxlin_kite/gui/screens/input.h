#pragma once
// The input state that typed input events read: the pointer position in game coordinates, taken from the last
// mouse move, and a table of the keys held down, indexed by Windows virtual-key code.
//
// Events carry no coordinates of their own: a press reports where the pointer was last moved to. Key codes outside
// the table are never stored and never read as down.
#include <cstdint>

#include "oxlin/utils/math.h"

namespace oxlin::kite {

class Input {
public:
    static constexpr int key_count = 256;

    Input() = default;
    virtual ~Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    const math::Point2<int>& position() const { return position_; }
    void set_position(const math::Point2<int>& position) { position_ = position; }
    void move_by(const math::Vector2<int>& delta) { position_ += delta; }

    // A code outside 0..255 changes nothing.
    void set_key(int key_code, bool down);
    // Down means the key's byte equals 1; false for a code outside the table.
    bool is_key_down(int key_code) const;

private:
    math::Point2<int> position_;
    std::uint8_t keys_[key_count] = {};
};

} // namespace oxlin::kite
