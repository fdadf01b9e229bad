#pragma once
// The overlay that shows one tutorial hint: a balloon over a dimmed game, its texts and placement under
// "root/tutorial/" + the hint's name. So far the screen keeps its hint and the point its balloon is anchored to
// and closes on a click; the balloon, its drawing and its fade come with the tutorial screens themselves.
#include <optional>
#include <string>

#include "oxlin/kite/gui/screens/screen_stack.h"
#include "oxlin/utils/math.h"

namespace oxlin::brackenfold {

class GameSession;

class TutorialScreen : public screens::Screen {
public:
    TutorialScreen(GameSession* session, const std::string& hint);

    GameSession* session() const { return session_; }
    const std::string& hint() const { return hint_; }
    // "root/tutorial/" + the hint.
    std::string skin_path() const { return "root/tutorial/" + hint_; }

    // Points the balloon at the point instead of the placement of its properties.
    void set_anchor(const math::Point2<int>& point) { anchor_ = point; }
    const std::optional<math::Point2<int>>& anchor() const { return anchor_; }

    // A click anywhere closes the hint.
    void on_click() { close(); }

private:
    GameSession* session_;
    std::string hint_;
    std::optional<math::Point2<int>> anchor_;
};

} // namespace oxlin::brackenfold
