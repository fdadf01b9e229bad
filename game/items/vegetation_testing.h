#pragma once
// Test hooks of the plants: what a plant answers to the cursor, to a click and to a gathering, and what it was
// asked.
#include "game/items/vegetation.h"

namespace oxlin::brackenfold {

struct VegetationAccess {
    static void set_cursor_kind(Vegetation& plant, int kind) { plant.cursor_kind_ = kind; }
    static void set_waters(Vegetation& plant, bool waters) { plant.waters_ = waters; }
    static void set_gathers(Vegetation& plant, bool gathers) { plant.products_.gathers_ = gathers; }
    static void set_image_offset(Vegetation& plant, const math::Vector2<int>& offset) { plant.image_offset_ = offset; }
    static int clicks(const Vegetation& plant) { return plant.clicks_; }
    static math::Point2<int> gathered_origin(const Vegetation& plant) { return plant.products_.last_origin_; }
};

} // namespace oxlin::brackenfold
