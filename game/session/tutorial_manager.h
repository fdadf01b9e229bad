#pragma once
// The tutorial queue of a game: one-time hints waiting to be shown, one ordered queue per location key
// ("vira_location_1", "town_location_1", "shop_location_1", "global_map", "bouquets"), and per location the points
// the hints' balloons are anchored to. The screen of a location asks every frame for its next hint; a hint is shown
// at most once per user profile (the user's flags remember it) and only one tutorial screen opened here is open at
// a time. The queues and anchors are saved with the game; the open screen is not.
//
// The screen itself is the game's screens' to make: they register its maker before main, so that the queue stands
// on no screen.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oxlin/utils/math.h"

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::screens {
class ScreenSystem;
}

namespace oxlin::kite {
class BasicScreen;
}

namespace oxlin::brackenfold {

class GameSession;
class User;

// What showing a hint reaches through the session: its current user, the application's screen stack, and the
// session itself for the tutorial screen.
struct TutorialTarget {
    GameSession* session = nullptr;
    User* user = nullptr;
    screens::ScreenSystem* screens = nullptr;
};

class TutorialManager {
public:
    // The screen of a hint for the session (which may be null), its balloon standing relative to the anchor when
    // the location has one for the hint.
    using ScreenMaker = std::function<std::shared_ptr<kite::BasicScreen>(
        GameSession* session, const std::string& hint, const std::optional<math::Point2<int>>& anchor)>;
    // Filled by the screens before main; while it is empty no hint is shown.
    static ScreenMaker& screen_maker();

    TutorialManager();
    ~TutorialManager();
    TutorialManager(const TutorialManager&) = delete;
    TutorialManager& operator=(const TutorialManager&) = delete;

    // Appends the hint to the location's queue unless it is there already; whether it was appended.
    bool enqueue(const std::string& location, const std::string& hint);
    // Stores or replaces the point the hint's balloon points at in that location.
    void set_anchor(const std::string& location, const std::string& hint, const math::Point2<int>& point);
    // False when none is stored.
    bool anchor(const std::string& location, const std::string& hint, math::Point2<int>& point) const;

    // Shows the hint now as an overlay, anchored when the location has a point for it; false when the user has
    // seen it or a tutorial screen from here is still open.
    bool show(const TutorialTarget& target, const std::string& location, const std::string& hint);
    // Shows the location's next queued hint that the user has not seen, dropping the seen ones on the way;
    // whether a hint was shown in this call. While the last screen shown is still open it shows nothing.
    bool show_next(const TutorialTarget& target, const std::string& location);
    // The same through the session: its user and its screen stack; nothing without a session.
    bool show(GameSession* session, const std::string& location, const std::string& hint);
    bool show_next(GameSession* session, const std::string& location);

    // The location's queue in order; empty for an unknown key.
    const std::vector<std::string>& queue(const std::string& location) const;
    const std::map<std::string, std::vector<std::string>>& queues() const { return queue_; }
    const std::shared_ptr<kite::BasicScreen>& current() const { return current_; }

    // u32 0, the queues, the anchors. Loading clears both maps first and fails the stream on a location key or
    // hint name that is not plain (a hint name becomes a skin path).
    void save(io::OStream& stream) const;
    void load(io::IStream& stream);

private:
    std::shared_ptr<kite::BasicScreen> current_;
    std::map<std::string, std::vector<std::string>> queue_;
    std::map<std::string, std::map<std::string, math::Point2<int>>> anchors_;
};

} // namespace oxlin::brackenfold
