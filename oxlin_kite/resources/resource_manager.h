#pragma once
// The framework application's resource catalogue: the framework's manifest catalogue with a loaded/total pair
// of counters, so that a loading screen can load one group one resource per step and show its progress, and
// with sounds taken from their localised files when those exist.
//
// A loading screen's worker thread calls load_next while the main thread draws the progress, so the counters
// are atomics.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "appframework/resources/resource_manager.h"

namespace Kite {
class Image;
class ResourceHost;
} // namespace Kite

namespace oxlin::kite {

class ResourceManager : public Kite::ResourceManager {
public:
    explicit ResourceManager(Kite::ResourceHost* app);
    ~ResourceManager() override;

    bool DoLoadImage(ImageRes* res) override;
    bool DoLoadFont(FontRes* res) override;
    // Loads the localised file ("data/" + language + ...) when one is present, and keeps its path.
    bool DoLoadSound(SoundRes* res) override;

    // Clears the error state, starts the group and counts its resources.
    void start_loading(const std::string& group);
    // One load step: true while the group may have more to load; false when it is done (and marked loaded). A
    // step that failed throws std::runtime_error "Can't load resources" + the first error text.
    bool load_next();
    std::int32_t loaded_count() const { return loaded_.load(); }
    std::int32_t total_count() const { return total_.load(); }

private:
    std::atomic<std::int32_t> total_{0};
    std::atomic<std::int32_t> loaded_{0};
};

// Whether the path can be opened for reading through the pak layer (archives first, then the disk).
bool file_exists_in_paks_or_disk(const std::string& path);
// The application's image for the localised path, else for the path itself.
std::shared_ptr<Kite::Image> get_localised_image(const std::string& path);

} // namespace oxlin::kite
