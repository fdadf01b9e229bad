/*
 * Holds one plain pointer to the active editor's registry; it is not owned here, and setting null
 * clears it.
 */
#include "kite_base/properties/rect_holder_registry.h"

namespace oxlin::kite {

namespace {
RectangleHolderRegistry* active_registry = nullptr;
} // namespace

void set_rectangle_holder_registry(RectangleHolderRegistry* registry) { active_registry = registry; }

RectangleHolderRegistry* rectangle_holder_registry() { return active_registry; }

} // namespace oxlin::kite
