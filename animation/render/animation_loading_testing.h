#pragma once
// Test hooks of the animation loading: the animations by path, and the paths asked for, in order.
#include <map>
#include <memory>

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "animation/render/animation_loading.h"

namespace oxlin::kite::testing {

struct AnimationFiles {
    std::map<std::string, boost::shared_ptr<a3d::Animation>> by_path;
    std::vector<std::string> requests;
};

AnimationFiles& animation_files();
void reset_animation_files();

} // namespace oxlin::kite::testing
