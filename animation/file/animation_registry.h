#pragma once
// The classes an animation file can name, and the factories that make them by their type-name keys.
//
// Animation files name each object's class by the key the Windows compiler spelled for it. Every class has one
// primary key, which streams written here use; some have older spellings (RgbaF and the visibility controllers in
// oxlin::g, "__cdecl ... __ptr64" setters) that are accepted on reading only. The 39 factories are made once,
// before main, by a static registration in this layer (which is linked whole), and go in reverse order at exit.
#include <string>
#include <vector>

namespace oxlin::kite::a3d {

// Makes the 39 named factories in their fixed order; later calls find them made.
void register_animation_factories();

// The keys the factories carry, in the order they are made.
std::vector<std::string> animation_factory_keys();

} // namespace oxlin::kite::a3d
