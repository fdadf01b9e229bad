/*
 * Keeps the active layout editor pointer and that editor's lists of holders and listeners. Holders
 * and listeners are stored as plain pointers and never deleted here, so each must be removed
 * before it is destroyed. Listeners are grouped by holder, apart from the stacking list.
 */
#include "oxlin/kite/properties/visual_holders_manager.h"

namespace oxlin::kite {

namespace {
KiteVisualHoldersManager* active_manager = nullptr;
} // namespace

void KiteVisualHoldersManager::set_instance(KiteVisualHoldersManager* manager) { active_manager = manager; }

KiteVisualHoldersManager* KiteVisualHoldersManager::instance() { return active_manager; }

bool KiteVisualHoldersManager::is_editing() { return active_manager && active_manager->editing_; }

void KiteVisualHoldersManager::add_holder(RectanglePropertyHolderBase* holder)
{
    // Removing first keeps a holder from being listed twice and moves a known one to the top.
    holders_.remove(holder);
    holders_.push_back(holder);
}

void KiteVisualHoldersManager::remove_holder(RectanglePropertyHolderBase* holder) { holders_.remove(holder); }

void KiteVisualHoldersManager::add_listener(RectanglePropertyHolderBase* holder,
                                            KiteVisualHoldersEventListener* listener)
{
    listeners_[holder].push_back(listener);
}

void KiteVisualHoldersManager::remove_listener(RectanglePropertyHolderBase* holder,
                                               KiteVisualHoldersEventListener* listener)
{
    const auto at = listeners_.find(holder);
    if (at == listeners_.end())
        return;
    // Takes out every occurrence, so one call undoes repeated adds of the same listener.
    at->second.remove(listener);
    if (at->second.empty())
        listeners_.erase(at);
}

std::list<KiteVisualHoldersEventListener*> KiteVisualHoldersManager::listeners(RectanglePropertyHolderBase* holder) const
{
    const auto at = listeners_.find(holder);
    // Returns a copy, so listeners may be added or removed while a caller walks it.
    return at == listeners_.end() ? std::list<KiteVisualHoldersEventListener*>() : at->second;
}

} // namespace oxlin::kite
