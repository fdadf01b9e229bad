#pragma once
// Animations by path for the skin and screen tests, reached the way the game reaches them: the registry's
// "a3d::animation" loader makes an a3d resource, whose file functions this table stands in for. Every path the
// resources ask for is recorded. Made after the application (whose registry it registers the loader with) and
// gone before it; the file functions installed before are put back.
#include <map>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "animation/file/animation.h"
#include "appframework/resources/resource_host.h"
#include "oxlin_kite/resources/resource_a3d.h"
#include "resources/registry/resource_manager.h"

namespace skins_test {

class AnimationTable : public oxlin::kite::A3dAnimationFiles {
public:
    AnimationTable() : previous_(oxlin::kite::get_a3d_animation_files())
    {
        oxlin::kite::set_a3d_animation_files(this);
        Kite::GetGlobalResourceHost()->GetResourceRegistry()->register_loader(
            "a3d::animation", boost::make_shared<oxlin::kite::ResourceA3dLoader>());
    }
    ~AnimationTable() override { oxlin::kite::set_a3d_animation_files(previous_); }
    AnimationTable(const AnimationTable&) = delete;
    AnimationTable& operator=(const AnimationTable&) = delete;

    boost::shared_ptr<oxlin::kite::a3d::Animation> create_animation_default(const std::string& path, int) override
    {
        requests.push_back(path);
        const auto at = by_path.find(path);
        return at == by_path.end() ? nullptr : at->second;
    }
    bool load_animation_default(oxlin::kite::a3d::Animation&, const std::string&, int) override { return true; }
    std::uint32_t memory_size(const oxlin::kite::a3d::Animation&) override { return 0; }

    void clear()
    {
        by_path.clear();
        requests.clear();
    }

    std::map<std::string, boost::shared_ptr<oxlin::kite::a3d::Animation>> by_path;
    std::vector<std::string> requests;

private:
    oxlin::kite::A3dAnimationFiles* previous_;
};

} // namespace skins_test
