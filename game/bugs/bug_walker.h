#pragma once
// The legs of a bug: where it stands, the path it walks on the farm's grid, the ridge whose plant it goes for and
// whether it eats there. The walker holds the bug's square on the grid (the node it walks to next, or the one it
// stands on) so that other walkers path around it, and it owns the looping sound of the eating.
#include <cstdint>

#include "game/vira/way_map.h"
#include "oxlin/utils/math.h"

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold {

class Bug;
class Ridge;

class BugWalker {
public:
    // At the position, holding its square at once.
    BugWalker(Bug* bug, float x, float y);
    // Without a position and without a square: for loading, and for the bugs that only load animations.
    explicit BugWalker(Bug* bug);
    ~BugWalker();
    BugWalker(const BugWalker&) = delete;
    BugWalker& operator=(const BugWalker&) = delete;

    void update(float dt);
    // A planted ridge at random and a path to a free node beside it; no planted ridge changes nothing.
    void choose_target();
    // A path to a random free node right of the eight leftmost columns; after 20 misses the bug stands.
    void wander();
    // Gives the square back and takes the one of the next path node (standing: the bug's own node).
    void place_footprint();
    void release_footprint();

    float x() const { return x_; }
    float y() const { return y_; }
    void set_position(float x, float y)
    {
        x_ = x;
        y_ = y;
    }
    const WayMap::Path& path() const { return path_; }
    const math::Point2<int>& goal_point() const { return goal_point_; }
    std::int32_t footprint() const { return footprint_; }
    bool is_eating() const { return eating_; }
    std::int32_t direction() const { return direction_; }
    Ridge* target() const { return target_; }
    std::int32_t attack_sound() const { return attack_sound_; }
    bool just_loaded() const { return just_loaded_; }

    // Version 0, x, y, the square's id (ignored when read: the grid it named is gone).
    void save(io::OStream& stream) const;
    void load(io::IStream& stream);

private:
    WayMap* way_map() const;
    math::Point2<int> rounded() const;
    void stop_attack_sound();

    Bug* bug_;
    float x_ = 0.0f;
    float y_ = 0.0f;
    math::Point2<int> goal_point_{0, 0};
    WayMap::Path path_;
    std::int32_t footprint_ = -1;
    bool eating_ = false;
    std::int32_t direction_ = 2;
    Ridge* target_ = nullptr;
    std::int32_t attack_sound_ = -1;
    bool just_loaded_ = false;
};

} // namespace oxlin::brackenfold
