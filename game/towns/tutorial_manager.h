#pragma once
// The tutorial queue of a game: the hints waiting to be shown, one ordered queue per location key ("vira_location_1",
// "town_location_1"), and the point a hint's balloon is anchored to. A hint is queued once; asking again while it
// waits changes nothing. Showing the hints (and the user's flags that remember shown ones) comes with the tutorial
// screens.
#include <map>
#include <string>
#include <vector>

#include "oxlin/utils/math.h"

namespace oxlin::brackenfold {

class TutorialManager {
public:
    // Appends the hint to the location's queue; whether it was newly queued.
    bool enqueue(const std::string& location, const std::string& hint);
    // The point the hint's balloon points at (kept also for a hint that is not queued).
    void set_anchor(const std::string& hint, const math::Point2<int>& point);

    // The location's queue in order; empty for an unknown key.
    const std::vector<std::string>& queue(const std::string& location) const;
    bool is_queued(const std::string& location, const std::string& hint) const;
    // False when the hint has no anchor.
    bool anchor(const std::string& hint, math::Point2<int>& point) const;

private:
    friend struct TutorialManagerAccess;
    std::map<std::string, std::vector<std::string>> queues_;
    std::map<std::string, math::Point2<int>> anchors_;
};

} // namespace oxlin::brackenfold
