#pragma once
// Test hooks of the credits roll: what the current credits screen holds.
#include <memory>
#include <string>
#include <vector>

#include "oxlin_kite/gui/controls/basic_spot.h"

namespace oxlin::screens {
class Screen;
}

namespace oxlin::brackenfold::testing {

struct CreditsChunk {
    int direction = 0; // 1 right, 0 left
    float x = 0;       // the bug's position
    float y = 0;
    bool finished = false;
    bool has_bug = false;
    std::wstring text;
    kite::BasicSpot::Rect text_rect;
    kite::BasicSpot::Rect bug_rect;
    bool bug_mirrored = false;
};

// Null while there is no current credits screen.
std::shared_ptr<screens::Screen> current_credits_screen();
// The lines read, the index of the next one to start and the lines under way, of the current screen.
std::vector<std::wstring> credits_lines();
int credits_next_line();
std::vector<CreditsChunk> credits_chunks();
// The rectangles of the hint ("back") and publisher texts.
kite::BasicSpot::Rect credits_back_rect();
kite::BasicSpot::Rect credits_publisher_rect();

} // namespace oxlin::brackenfold::testing
