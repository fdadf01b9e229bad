#pragma once
// One process-wide cache of system fonts by face name and point size, so that overlays and screens that draw
// with a system font every frame make each font once. The applications empty it when they go.
//
// Main thread only; no lock.
#include <map>
#include <memory>
#include <string>

namespace Kite {
class SysFont;
}

namespace oxlin::kite {

class SysFontCache {
public:
    static SysFontCache& instance();
    // The cached font of the pair; made on a miss (character set 0, plain) and kept.
    std::shared_ptr<Kite::SysFont> get(const std::string& face, int point_size);
    void clear() { fonts_.clear(); }

private:
    std::map<std::string, std::map<int, std::shared_ptr<Kite::SysFont>>> fonts_;
};

} // namespace oxlin::kite
