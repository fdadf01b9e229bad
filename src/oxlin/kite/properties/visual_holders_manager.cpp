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
    holders_.remove(holder);
    holders_.push_back(holder);
}

void KiteVisualHoldersManager::remove_holder(RectanglePropertyHolderBase* holder) { holders_.remove(holder); }

} // namespace oxlin::kite
