#pragma once
// Loading an a3d animation by file path: what the skins and the screens' backgrounds call to turn a path into an
// animation that a player can hold.
//
// The player's side of the lookup: until the player holds the animations that the resource registry loads
// (oxlin::kite::load_a3d_animation), the animations come from a table that tests fill
// (animation_loading_testing.h), and every request is recorded.
#include <memory>

#include <boost/shared_ptr.hpp>
#include <string>

#include "animation/render/animation_render.h"

namespace oxlin::kite {

// The animation of the file, or null when there is none.
boost::shared_ptr<a3d::Animation> load_player_animation(const std::string& path);

} // namespace oxlin::kite
