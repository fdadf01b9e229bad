#pragma once
// The game's own mouse cursors. Each kind of action the mouse would do at a point (gather, water, attack, talk,
// buy, sell, ...) is a cursor kind; asking for a kind selects the matching system cursor of the application and,
// while custom cursors are on, the picture the manager draws itself at the mouse position over the finished
// frame. The pictures come from "data/cursors/<name>" in the image group "cursor"; each hot spot is the
// "offset" of the language property node "root/cursors/<name>", which the layout editor can move.
//
// The application holds one manager for the whole run. Main thread only.
#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
class Image;
} // namespace Kite

namespace oxlin::kite {
class KitePropertyHolder;
}

namespace oxlin::brackenfold {

class CursorManager {
public:
    struct CursorData {
        std::shared_ptr<Kite::Image> image;
        math::Vector2<int> offset;
        boost::shared_ptr<kite::KitePropertyHolder> properties;
    };

    // The name of a kind ("" for 0 and unknown kinds) and its application cursor number.
    static const char* kind_name(int kind);
    static int system_cursor_of(int kind);

    CursorManager();
    CursorManager(const CursorManager&) = delete;
    CursorManager& operator=(const CursorManager&) = delete;

    // On: every kind's picture is loaded and "normal" shown. Off: the cache and the image group "cursor" go.
    void set_enabled(bool on);
    bool is_enabled() const { return enabled_; }
    void set_position(const math::Point2<int>& position) { position_ = position; }
    const math::Point2<int>& position() const { return position_; }
    int kind() const { return kind_; }
    // The current weapon's cursor, shown for the attack kind instead of "attack" (empty: "attack").
    void set_weapon_cursor(const std::string& name) { weapon_cursor_ = name; }
    const std::string& weapon_cursor() const { return weapon_cursor_; }
    void set_cursor(int kind);
    // Follows a system cursor a widget chose meanwhile (hand: "select", arrow: "normal"), then draws the picture.
    void draw(Kite::Graphics* g);

    // The data drawn (null before a kind was asked for), and the cache.
    const CursorData* current() const { return current_; }
    const std::map<std::string, boost::shared_ptr<CursorData>>& cache() const { return cache_; }

private:
    CursorData* load(const std::string& name);
    void preload();

    bool enabled_ = false;
    math::Point2<int> position_;
    int system_cursor_ = 0;
    int kind_ = 0;
    std::string weapon_cursor_;
    CursorData* current_ = nullptr;
    std::map<std::string, boost::shared_ptr<CursorData>> cache_;
};

} // namespace oxlin::brackenfold
