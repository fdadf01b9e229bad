#pragma once
// The game's image cache: pictures by group and path, loaded once and shared by every control that shows them, and
// dropped a group at a time when a screen no longer needs them. So far only the picture half of the cache: it
// loads through the main skin's path lookup.
#include <map>
#include <memory>
#include <string>

namespace Kite {
class Image;
}

namespace oxlin::brackenfold {

class ResourceManager {
public:
    // The one cache of the program, made on first use.
    static ResourceManager& instance();

    // Null for an empty path or a picture that cannot be loaded (a failure is not cached).
    std::shared_ptr<Kite::Image> get_image(const std::string& group, const std::string& path);
    void remove_group(const std::string& group);
    void clear();

private:
    std::map<std::string, std::map<std::string, std::shared_ptr<Kite::Image>>> images_;
};

} // namespace oxlin::brackenfold
