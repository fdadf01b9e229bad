// The animation system's file functions behind the a3d resources, installed before main: an a3d resource loads
// its animation through them.
#include "animation/file/animation.h"
#include "animation/file/animation_loading.h"
#include "oxlin_kite/resources/resource_a3d.h"

namespace oxlin::kite {

namespace {

class AnimationFiles final : public A3dAnimationFiles {
public:
    boost::shared_ptr<a3d::Animation> create_animation_default(const std::string& path, int flags) override
    {
        return a3d::create_animation_default(path, flags);
    }
    bool load_animation_default(a3d::Animation& animation, const std::string& path, int flags) override
    {
        return a3d::load_animation_default(animation, path, flags);
    }
    std::uint32_t memory_size(const a3d::Animation& animation) override
    {
        const int size = animation.memory_size();
        return size > 0 ? static_cast<std::uint32_t>(size) : 0u;
    }
};

AnimationFiles g_linked_files;
const bool g_link_installed = (set_a3d_animation_files(&g_linked_files), true);

} // namespace

} // namespace oxlin::kite
