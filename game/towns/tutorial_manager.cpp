/*
 * Keeps hints in the order they were asked for, one queue per location, and refuses a hint already
 * waiting in the same queue. Anchors are stored by hint alone, so a hint has one point for all
 * locations.
 */
#include "game/towns/tutorial_manager.h"

#include <algorithm>

namespace oxlin::brackenfold {

bool TutorialManager::enqueue(const std::string& location, const std::string& hint)
{
    auto& queue = queues_[location];
    if (std::find(queue.begin(), queue.end(), hint) != queue.end())
        return false;
    queue.push_back(hint);
    return true;
}

void TutorialManager::set_anchor(const std::string& hint, const math::Point2<int>& point) { anchors_[hint] = point; }

// An unknown location gets a shared empty list, so that looking does not create a queue.
const std::vector<std::string>& TutorialManager::queue(const std::string& location) const
{
    static const std::vector<std::string> none;
    const auto it = queues_.find(location);
    return it == queues_.end() ? none : it->second;
}

bool TutorialManager::is_queued(const std::string& location, const std::string& hint) const
{
    const auto& q = queue(location);
    return std::find(q.begin(), q.end(), hint) != q.end();
}

bool TutorialManager::anchor(const std::string& hint, math::Point2<int>& point) const
{
    const auto it = anchors_.find(hint);
    if (it == anchors_.end())
        return false;
    // Written only on success; otherwise the caller's point keeps its value.
    point = it->second;
    return true;
}

} // namespace oxlin::brackenfold
