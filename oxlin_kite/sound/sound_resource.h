#pragma once
// Sound sources as resources of the registry (type key "oxlin::kite::sound"): ResourceSound holds its source
// through a shared Sound, which releases the source when the last holder lets go, so a sound stays loaded while an
// animation (or anyone else) still holds it, whatever the registry's cache does with the resource.
#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include "resources/registry/resource.h"

namespace oxlin::kite {

class Sound {
public:
    explicit Sound(int id = -1) : id_(id) {}
    // Releases the source.
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    int id() const { return id_; }
    // Holds another source, releasing the one held before.
    void reset(int id);
    // The held id where a shared int can point at it.
    int* id_address() { return &id_; }

private:
    int id_;
};

class ResourceSound : public oxlin::resources::Resource {
public:
    // Loads the source of the path (without a placeholder).
    ResourceSound(const std::string& path, const std::string& extra);
    ~ResourceSound() override;

    std::uint32_t memory_size() const override;
    // No holder, or no source held.
    bool is_unloaded() const override;
    // No holder, or the holder is shared beyond this resource.
    bool is_in_use() const override;
    void refresh() override;

    const boost::shared_ptr<Sound>& sound() const { return sound_; }

private:
    boost::shared_ptr<Sound> sound_;
};

class ResourceSoundLoader : public oxlin::resources::ResourceLoader {
public:
    boost::shared_ptr<oxlin::resources::Resource> load(const std::string& path, const std::string& extra) override;
};

} // namespace oxlin::kite
