#pragma once
// The a3d animation resource the registry makes under "a3d::animation": an animation of the animation system,
// read from its file and watched on the disk so that an edited file is read again into the same animation.
//
// The animation system lies beside this layer, not below it, so the resource reaches its file functions through
// A3dAnimationFiles, which the animation layer installs at start-up. With none installed every a3d resource is
// unloaded.
#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include "appframework/resources/file_change_watch.h"
#include "resources/registry/resource.h"

namespace oxlin::kite {

namespace a3d {
class Animation;
} // namespace a3d

class A3dAnimationFiles {
public:
    virtual ~A3dAnimationFiles() = default;
    // A new animation read from the file; empty when it cannot be loaded.
    virtual boost::shared_ptr<a3d::Animation> create_animation_default(const std::string& path, int flags) = 0;
    // Reads the file again into the existing animation.
    virtual bool load_animation_default(a3d::Animation& animation, const std::string& path, int flags) = 0;
    virtual std::uint32_t memory_size(const a3d::Animation& animation) = 0;
};

// The installed functions, or null. The caller keeps them alive while they are installed.
A3dAnimationFiles* get_a3d_animation_files();
void set_a3d_animation_files(A3dAnimationFiles* files);

class ResourceA3d : public oxlin::resources::Resource {
public:
    // Missing textures are not reported.
    static constexpr int load_flags = 2;

    ResourceA3d(const std::string& path, const std::string& extra);
    ~ResourceA3d() override;

    std::uint32_t memory_size() const override;
    bool is_unloaded() const override;
    bool is_in_use() const override;
    // Reloads a changed file in place; the listeners are not called.
    void refresh() override;

    const boost::shared_ptr<a3d::Animation>& animation() const { return animation_; }

private:
    boost::shared_ptr<a3d::Animation> animation_;
    Kite::FileChangeWatch animation_watch_;
};

class ResourceA3dLoader : public oxlin::resources::ResourceLoader {
public:
    boost::shared_ptr<oxlin::resources::Resource> load(const std::string& path, const std::string& extra) override;
};

// The animation of a path through the application's registry; empty when it could not be loaded.
boost::shared_ptr<a3d::Animation> load_a3d_animation(const std::string& path);

} // namespace oxlin::kite
