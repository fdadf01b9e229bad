/*
 * Moves a bug over the farm's grid, one update at a time: it picks a planted ridge, follows a path
 * to a free node beside it and damages the plant until it dies, and it strolls to random nodes
 * when it has no path. What an update does follows from target_, path_ and eating_. The bug's own
 * square is lifted from the grid before a search or a step and put back afterwards, so that the
 * bug does not stand in its own way.
 */
#include "game/bugs/bug_walker.h"

#include <cmath>
#include <vector>

#include "game/bugs/bug.h"
#include "game/bugs/bug_arriver.h"
#include "game/vira/vegetation.h"
#include "game/vira/direction.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/sound/sound_api.h"
#include "platform/win32/crt.h"

namespace oxlin::brackenfold {

namespace {

math::Point2<int> point_of(const WayMap::NodeIndex& node) { return math::Point2<int>(node.x, node.y); }

// Keeps the facing when the code names no direction (the same node).
void face(std::int32_t& direction, std::int32_t code)
{
    if (code >= 0 && code < 8)
        direction = code;
}

} // namespace

// The square is taken inside the constructor, so the bug must already answer vira() and
// obst_radius() when it makes its walker.
BugWalker::BugWalker(Bug* bug, float x, float y) : bug_(bug), x_(x), y_(y) { place_footprint(); }

BugWalker::BugWalker(Bug* bug) : bug_(bug) {}

BugWalker::~BugWalker()
{
    release_footprint();
    stop_attack_sound();
}

WayMap* BugWalker::way_map() const
{
    Vira* vira = bug_ ? bug_->vira() : nullptr;
    return vira ? &vira->way_map() : nullptr;
}

math::Point2<int> BugWalker::rounded() const
{
    return math::Point2<int>(static_cast<int>(x_ + 0.5f), static_cast<int>(y_ + 0.5f));
}

void BugWalker::release_footprint()
{
    // A bug without a square touches no grid: the loading screen's bugs live on another thread.
    if (footprint_ == -1)
        return;
    if (WayMap* map = way_map())
        map->release_object(footprint_);
    footprint_ = -1;
}

void BugWalker::stop_attack_sound()
{
    if (attack_sound_ != -1) {
        kite::stop_sound(attack_sound_);
        attack_sound_ = -1;
    }
}

void BugWalker::place_footprint()
{
    release_footprint();
    WayMap* map = way_map();
    if (map == nullptr)
        return;
    const int radius = bug_->obst_radius();
    if (path_.empty()) {
        footprint_ = map->add_object(rounded(), radius);
    } else {
        const WayMap::NodeIndex& next = path_.front();
        footprint_ = map->add_object(map->node_position(next.x, next.y), radius);
    }
}

// With no planted ridge it returns before touching the path or the square, so a stroll begun by
// wander goes on over later updates.
void BugWalker::choose_target()
{
    Vira* vira = bug_->vira();
    WayMap* map = way_map();
    if (vira == nullptr || map == nullptr)
        return;
    std::vector<Ridge*> planted;
    for (const auto& ridge : vira->installed_ridges())
        if (ridge && ridge->vegetation())
            planted.push_back(ridge.get());
    if (planted.empty())
        return;
    target_ = planted[static_cast<unsigned>(rand()) % planted.size()];

    const WayMap::NodeIndex start = map->node_at(static_cast<int>(x_), static_cast<int>(y_));
    // Given up before the search, which would otherwise meet the bug's own square as an obstacle;
    // place_footprint at the end takes one again on success and failure alike.
    release_footprint();

    const math::Point2<int> centre = target_->position();
    const WayMap::NodeIndex c = map->node_at(centre.x, centre.y);
    const int half_w = target_->dimensions().width / 2;
    const int half_h = target_->dimensions().height / 2;

    struct Ray {
        int dx;
        int dy;
    };
    // Below, above, right, left; each ray goes on while its node lies within a pixel of the ridge's far edge.
    const Ray rays[] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    bool found = false;
    for (const Ray& ray : rays) {
        // A node is tried before its distance is tested, so the first node beyond the edge still
        // gets its chance. Going down with centre.y 100 and half_h 30, a node at y 131 still
        // counts as inside (130 >= 130); one at y 140 is tried too and, if it fails, ends the ray.
        for (int k = 1; !found; ++k) {
            const WayMap::NodeIndex n(c.x + ray.dx * k, c.y + ray.dy * k);
            if (map->is_free(n)) {
                goal_point_ = map->node_position(n.x, n.y);
                if (WayMap::find_path(path_, *map, start, n)) {
                    found = true;
                    break;
                }
            }
            const math::Point2<int> p = map->node_position(n.x, n.y);
            bool inside = false;
            if (ray.dy > 0)
                inside = centre.y + half_h >= p.y - 1;
            else if (ray.dy < 0)
                inside = centre.y - half_h <= p.y + 1;
            else if (ray.dx > 0)
                inside = centre.x + half_w >= p.x - 1;
            else
                inside = centre.x - half_w <= p.x + 1;
            if (!inside)
                break;
        }
        if (found)
            break;
    }
    // No side can be reached. Without a target the next update chooses again, and the empty path
    // sends the current one to wander.
    if (!found) {
        target_ = nullptr;
        path_.clear();
    }
    place_footprint();
}

void BugWalker::wander()
{
    release_footprint();
    // Whatever comes of the tries, an old path is not walked on.
    path_.clear();
    WayMap* map = way_map();
    if (map == nullptr)
        return;
    // A grid no wider than the excluded columns has nowhere to go: the bug stands.
    if (map->size_x() > 8 && map->size_y() > 0) {
        const WayMap::NodeIndex start = map->node_at(static_cast<int>(x_), static_cast<int>(y_));
        for (int attempt = 0; attempt < 20; ++attempt) {
            // For size_x 40 the remainder is 0 to 31 and the column 8 to 39; the size test above
            // keeps the divisor from being zero.
            const int column =
                static_cast<int>(static_cast<unsigned>(rand()) % static_cast<unsigned>(map->size_x() - 8)) + 8;
            const int row = static_cast<int>(static_cast<unsigned>(rand()) % static_cast<unsigned>(map->size_y()));
            const WayMap::NodeIndex node(column, row);
            if (map->is_free(node) && WayMap::find_path(path_, *map, start, node)) {
                goal_point_ = map->node_position(node.x, node.y);
                break;
            }
        }
    }
    place_footprint();
}

void BugWalker::update(float dt)
{
    Vira* vira = bug_->vira();
    WayMap* map = way_map();
    if (vira == nullptr || map == nullptr)
        return;

    if (just_loaded_) {
        // The rebuilt grid may have something where the bug stood when the game was saved.
        if (!map->is_free(map->node_at(static_cast<int>(x_), static_cast<int>(y_)))) {
            const math::Point2<int> arrival = vira->bug_arriver().random_arrive_position();
            WayMap::NodeIndex found;
            if (WayMap::nearest_free_node(*map, map->node_at(arrival.x, arrival.y), 150, found)) {
                const math::Point2<int> p = map->node_position(found.x, found.y);
                x_ = static_cast<float>(p.x);
                y_ = static_cast<float>(p.y);
            }
        }
        just_loaded_ = false;
    }

    // Another bug may have finished the plant since the last update, as choosing a ridge does not
    // reserve it.
    if (target_ == nullptr || !target_->vegetation()) {
        eating_ = false;
        choose_target();
    }

    if (eating_) {
        if (attack_sound_ == -1)
            attack_sound_ = kite::play_sound("data/sounds/bug_attack", true, true);
        if (target_ != nullptr && target_->vegetation()) {
            Vegetation& plant = *target_->vegetation();
            // The attack is per second: 10 over a dt of 0.05 takes 0.5.
            plant.damage(static_cast<float>(bug_->attack()) * dt);
            if (plant.is_dead()) {
                target_ = nullptr;
                eating_ = false;
            }
        } else {
            eating_ = false;
        }
        // After the plant's death the sound runs on until the next update, which gets past this
        // branch to stop_attack_sound.
        return;
    }

    stop_attack_sound();

    if (path_.empty()) {
        wander();
        return;
    }

    // Released before the is_free test in the loop, which could otherwise trip over the bug's own
    // square; each way out below places a new one.
    release_footprint();
    float step = static_cast<float>(bug_->speed()) * dt;
    math::Point2<int> next = map->node_position(path_.front().x, path_.front().y);
    float dx = static_cast<float>(next.x) - x_;
    float dy = static_cast<float>(next.y) - y_;
    float dist = std::sqrt(dx * dx + dy * dy);
    // One update can pass several nodes. With step 10 and the node 4 away, 6 remain; if the next
    // node is 20 away, the bug covers 6/20 of dx and dy. When step equals dist it ends on the node
    // but leaves it in the path for the next update.
    while (step > dist) {
        step -= dist;
        x_ = static_cast<float>(next.x);
        y_ = static_cast<float>(next.y);
        const WayMap::NodeIndex prev = path_.front();
        path_.pop_front();
        if (path_.empty()) {
            x_ = static_cast<float>(goal_point_.x);
            y_ = static_cast<float>(goal_point_.y);
            place_footprint();
            // Without a target this was only a stroll. With one, the bug turns from its goal node
            // towards the ridge's centre, and the damage begins with the next update.
            if (target_ != nullptr) {
                eating_ = true;
                const math::Point2<int> centre = target_->position();
                face(direction_, direction_to(point_of(map->node_at(goal_point_.x, goal_point_.y)),
                                              point_of(map->node_at(centre.x, centre.y))));
            }
            return;
        }
        face(direction_, direction_to(point_of(prev), point_of(path_.front())));
        if (!map->is_free(path_.front())) {
            // Something stepped into the way: the next update chooses again.
            path_.clear();
            target_ = nullptr;
            place_footprint();
            return;
        }
        next = map->node_position(path_.front().x, path_.front().y);
        dx = static_cast<float>(next.x) - x_;
        dy = static_cast<float>(next.y) - y_;
        dist = std::sqrt(dx * dx + dy * dy);
    }
    // A zero step on the node itself would otherwise divide zero by zero.
    if (dist > 0.0f) {
        x_ += dx * (step / dist);
        y_ += dy * (step / dist);
    }
    place_footprint();
}

// The path, the target and the eating are not written: a freshly made walker has no target after
// loading, so its first update chooses one.
void BugWalker::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    stream.write_pod(x_);
    stream.write_pod(y_);
    stream.write_pod(footprint_);
}

void BugWalker::load(io::IStream& stream)
{
    stream.read_pod<std::uint32_t>();
    io::read_coordinate(stream, x_);
    io::read_coordinate(stream, y_);
    // The saved id names a registration of the grid as it was; releasing it would free another object's square.
    stream.read_pod<std::int32_t>();
    footprint_ = -1;
    just_loaded_ = true;
}

} // namespace oxlin::brackenfold
