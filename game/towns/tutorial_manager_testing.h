#pragma once
// Test hooks of the tutorial queue: empties every queue, as after the hints were shown.
#include "game/towns/tutorial_manager.h"

namespace oxlin::brackenfold {

struct TutorialManagerAccess {
    static void clear(TutorialManager& manager)
    {
        manager.queues_.clear();
        manager.anchors_.clear();
    }
};

namespace testing {
inline void clear_tutorial_queues(TutorialManager& manager) { TutorialManagerAccess::clear(manager); }
} // namespace testing

} // namespace oxlin::brackenfold
