/*
 * Answers animation requests from one table, created on first use and shared with the test hooks.
 */
#include "animation/render/animation_loading.h"

#include "animation/render/animation_loading_testing.h"

namespace oxlin::kite {

testing::AnimationFiles& testing::animation_files()
{
    static AnimationFiles files;
    return files;
}

void testing::reset_animation_files() { animation_files() = AnimationFiles(); }

boost::shared_ptr<a3d::Animation> load_player_animation(const std::string& path)
{
    testing::AnimationFiles& files = testing::animation_files();
    // Recorded before the lookup, so paths missing from the table are listed too.
    files.requests.push_back(path);
    const auto at = files.by_path.find(path);
    return at == files.by_path.end() ? nullptr : at->second;
}

} // namespace oxlin::kite
