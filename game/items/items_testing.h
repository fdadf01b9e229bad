#pragma once
// Test hooks of the item kinds: forget what was read once per run from the items document (the weapons' values,
// the water price), so each test reads its own document.
namespace oxlin::brackenfold::testing {

void reset_weapon_cache();
// Both caches.
void reset_item_caches();

} // namespace oxlin::brackenfold::testing
