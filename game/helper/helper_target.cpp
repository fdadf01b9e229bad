/*
 * Carries out the helper's tasks: wandering, fighting a bug, gathering products from the field or
 * from a plant, and watering. The constructors search the path, the helper walks it, and the tasks
 * watch what is left of it. Gathering and watering act once the path is empty, while the attack
 * acts as soon as the bug is in range. Except for the walk, which runs on time, is_finished asks
 * the bug, product or plant itself, so work done by the player ends the task as well. A failed
 * search also counts as finished, which lets the brain choose again.
 */
#include "game/helper/helper_target.h"

#include <cmath>

#include <boost/make_shared.hpp>

#include "game/services/resource_manager.h"
#include "game/bugs/bug.h"
#include "game/helper/helper.h"
#include "game/vira/bonuses.h"
#include "game/items/farm_game.h"
#include "game/items/product.h"
#include "game/vira/product_on_vegetation.h"
#include "game/vira/vegetation.h"
#include "game/vira/game_events.h"
#include "game/vira/controllers.h"
#include "game/vira/direction.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "platform/win32/crt.h"

namespace oxlin::brackenfold {

namespace {

// A bug that moved farther than this from where its path was found is searched for again.
const float reaim_distance = 30.0f;
// How far around a goal node a free node to stand on is looked for.
const int goal_search = 3;

std::shared_ptr<Kite::Image> helper_icon(const char* path)
{
    return ResourceManager::instance().get_image("helper", path);
}

// Without a farm or a game the factor is a neutral 1, so the speed_factor methods need no null
// check of their own.
float skill_factor(Vira* vira, const char* key)
{
    if (vira == nullptr || vira->farm_game() == nullptr)
        return 1.0f;
    return vira->farm_game()->skill_factor(key);
}

// Pixels from one point to another, as float.
float float_distance(const math::Point2<float>& a, const math::Vector2<float>& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

// A path from `from` to a free node within reach of the goal; false when there is none.
bool path_near(Vira* vira, const WayMap::NodeIndex& from, const WayMap::NodeIndex& goal, WayMap::Path& path)
{
    // The goal node may itself be taken, by the bug standing on it for example, so the path leads
    // to a free node nearby. A null farm counts as no path, which callers rely on instead of
    // testing first.
    if (vira == nullptr)
        return false;
    WayMap::NodeIndex near;
    if (!WayMap::nearest_free_node(vira->way_map(), goal, goal_search, near))
        return false;
    return WayMap::find_path(path, vira->way_map(), from, near);
}

WayMap::NodeIndex node_under(const WayMap& map, float x, float y)
{
    // The casts cut the fraction: x = 59.9 is looked up as pixel 59, not 60.
    return map.node_at(static_cast<int>(x), static_cast<int>(y));
}

// Where a hanging product is drawn: its node's point on the plant, as the player's click measures it. A product
// keeps no point of its own while it hangs.
math::Point2<int> hanging_point(const Vegetation& plant, const Product* product)
{
    // The two lists run in parallel: entry i of node_products hangs on entry i of nodes. The
    // product must still be on the plant when this is called; otherwise its own position, or else
    // the plant's origin, is used.
    const ProductOnVegetation& products = plant.products();
    const math::Point2<int> origin = plant.origin();
    for (std::size_t i = 0; i < products.node_products().size(); ++i)
        if (products.node_products()[i].get() == product && i < products.nodes().size() && products.nodes()[i])
            return origin + math::Vector2<int>(products.nodes()[i]->offset.x, products.nodes()[i]->offset.y);
    return product->has_position() ? product->position() : origin;
}

void update_product_fill(FarmGame* game)
{
    if (game != nullptr)
        game->current_vira()->product_storage().update_fill();
}

} // namespace

// ---- Walk

HelperTargetWalk::HelperTargetWalk(Vira* vira, const WayMap::NodeIndex& from) : vira_(vira)
{
    if (vira_ == nullptr)
        return;
    const WayMap& map = vira_->way_map();
    // An empty map would make the remainders below divide by zero.
    if (map.size_x() <= 0 || map.size_y() <= 0)
        return;
    // The first free node ends the tries, whether or not a path leads there. With half the nodes
    // free, twenty misses in a row happen about once in a million; the path then stays empty and
    // the walk is finished at once.
    for (int i = 0; i < 20; ++i) {
        const int column = rand() % map.size_x();
        const int row = rand() % map.size_y();
        if (map.is_free(column, row)) {
            WayMap::find_path(path_, map, from, WayMap::NodeIndex(column, row));
            return;
        }
    }
}

void HelperTargetWalk::update(float dt) { time_left_ -= dt; }

// Time can run out with path left over; the brain may then extend this walk instead of replacing
// it.
bool HelperTargetWalk::is_finished() { return time_left_ <= 0.0f || path_.empty(); }

// ---- Attack

HelperTargetAttackBug::HelperTargetAttackBug(Vira* vira, const WayMap::NodeIndex& from,
                                             const boost::shared_ptr<Bug>& bug)
    : vira_(vira), bug_(bug), icon_(helper_icon("data/bugs/helper/attack_icon"))
{
    find_path_to_bug(from);
}

void HelperTargetAttackBug::find_path_to_bug(const WayMap::NodeIndex& from)
{
    // Set before the early return, so a task without a bug or a farm is finished. A failed search
    // is final too, since update does nothing more once failed_ is set.
    failed_ = true;
    if (!bug_ || vira_ == nullptr)
        return;
    const math::Point2<float> at = bug_->position();
    path_.clear();
    failed_ = !path_near(vira_, from, node_under(vira_->way_map(), at.x, at.y), path_);
    // Remembered as the reference for the next re-aim, so small moves over many frames add up
    // until they pass the limit.
    bug_position_ = at;
}

void HelperTargetAttackBug::update(float dt)
{
    (void)dt;
    // A bug killed by the player is left alone: its footprint is gone for good and must not come back.
    if (is_finished() || vira_->farm_game() == nullptr)
        return;
    Helper* helper = vira_->farm_game()->helper();
    if (helper == nullptr)
        return;
    const WayMap& map = vira_->way_map();
    const math::Point2<float> at = bug_->position();
    // Measured from where the bug stood at the last search. A move from (100, 100) to (118, 124)
    // is exactly 30 and keeps the path; (119, 124) is about 30.6 and starts a new search.
    const float moved = std::hypot(at.x - bug_position_.x, at.y - bug_position_.y);
    if (moved > reaim_distance) {
        // Starts from the node the helper is already walking to, so it does not turn back in
        // mid-step. This is a copy, because the search clears path_.
        const WayMap::NodeIndex from =
            !path_.empty() ? path_.front() : node_under(map, helper->position().x, helper->position().y);
        // Both creatures' nodes are free for the search.
        helper->release_cell();
        bug_->release_footprint();
        find_path_to_bug(from);
        // Put back even when the search failed, to match the release above. The helper registers
        // after the search, since its node depends on the new path.
        bug_->restore_footprint();
        helper->occupy_cell();
    }

    const float d = float_distance(bug_->position(), helper->position());
    // Hits from the path as well as from its end, and a distance equal to the range still counts.
    // is_finished is asked again because the new search above may have failed.
    if (helper->attack_range() >= d && !is_finished() && helper->attack_ready()) {
        const WayMap::NodeIndex helper_node = node_under(map, helper->position().x, helper->position().y);
        const WayMap::NodeIndex bug_node = node_under(map, bug_->position().x, bug_->position().y);
        // Compares nodes, not pixels: on a shared node there is no direction to turn to, and the
        // helper keeps its facing.
        if (!(helper_node == bug_node))
            helper->set_direction(direction_to(math::Point2<int>(helper_node.x, helper_node.y),
                                               math::Point2<int>(bug_node.x, bug_node.y)));
        helper->restart_attack_timer();
        // A skill factor of 1.5 with the default attack of 1 gives 1.5 damage, or 3 during the
        // click boost.
        const float damage = vira_->farm_game()->skill_factor("helper_attack") * helper->attack_power();
        bug_->hit(damage);
        // Reached once per bug, because a dead bug makes is_finished true and later frames return
        // at the top. The task's shared pointer keeps the bug alive for the event.
        if (bug_->is_dead()) {
            vira_->farm_game()->events().bug_die(bug_.get());
            vira_->farm_game()->add_experience(bug_->exp());
        }
    }
}

bool HelperTargetAttackBug::is_finished() { return failed_ || !bug_ || bug_->is_dead(); }

float HelperTargetAttackBug::speed_factor() { return skill_factor(vira_, "helper_attack_speed"); }

// ---- A product on the field

HelperTargetGatherProduct::HelperTargetGatherProduct(Vira* vira, const WayMap::NodeIndex& from,
                                                     const WayMap::NodeIndex& product_node,
                                                     const boost::shared_ptr<Product>& product,
                                                     const boost::shared_ptr<Vegetation>& source,
                                                     const math::Point2<int>& at)
    : vira_(vira), product_(product), source_(source), icon_(helper_icon("data/bugs/helper/product_icon")), at_(at)
{
    path_found_ = path_near(vira_, from, product_node, path_);
}

bool HelperTargetGatherProduct::is_finished()
{
    // The player may pick the product up, or its storage may fill, while the helper is on the way;
    // either ends the task.
    FarmGame* game = vira_ != nullptr ? vira_->farm_game() : nullptr;
    return !path_found_ || !product_ || product_->is_gathered() || product_->is_full(game);
}

void HelperTargetGatherProduct::update(float dt)
{
    (void)dt;
    if (!path_.empty() || is_finished())
        return;
    FarmGame* game = vira_->farm_game();
    // Marked first: this makes is_finished true, so the next frame cannot gather the product
    // twice.
    product_->set_gathered(true);
    // The copy of the plant the product fell from stands on no ridge: the flight starts where the product lay.
    vira_->controllers().push_back(boost::make_shared<GatherProductEffectController>(at_, product_, vira_));
    // Without a game the product is still marked and its effect shown, but nothing is stored. With
    // one, the source plant passed to the event may be null.
    if (game == nullptr)
        return;
    game->events().product_harvest(source_.get(), product_.get());
    game->add_item(product_);
    apply_bonuses(game, product_->bonuses());
    update_product_fill(game);
}

float HelperTargetGatherProduct::speed_factor() { return skill_factor(vira_, "helper_product_speed"); }

// ---- The products on a plant

HelperTargetGatherProductOnVegetation::HelperTargetGatherProductOnVegetation(
    const WayMap::NodeIndex& from, const boost::shared_ptr<Vegetation>& vegetation)
    : vegetation_(vegetation), icon_(helper_icon("data/bugs/helper/product_icon")),
      room_test_(boost::make_shared<Product>())
{
    if (!vegetation || vegetation->ridge() == nullptr)
        return;
    const Ridge* ridge = vegetation->ridge();
    vira_ = ridge->vira();
    if (vira_ == nullptr)
        return;
    // The ridge's own node is the goal; path_near settles for a free one around it.
    const WayMap::NodeIndex goal = vira_->way_map().node_at(ridge->position().x, ridge->position().y);
    path_found_ = path_near(vira_, from, goal, path_);
}

bool HelperTargetGatherProductOnVegetation::is_finished()
{
    const boost::shared_ptr<Vegetation> plant = vegetation_.lock();
    // A plant off its ridge (eaten and cleared, or taken away) has nothing left for the helper.
    if (!path_found_ || !plant || plant->ridge() == nullptr || plant->is_dead() || !plant->products().has_products())
        return true;
    // vira_ needs no null check here: path_near succeeds only with a farm, and path_found_ was
    // tested above.
    return room_test_->is_full(vira_->farm_game());
}

void HelperTargetGatherProductOnVegetation::update(float dt)
{
    (void)dt;
    if (!path_.empty() || is_finished())
        return;
    // Held for the whole method, so the plant and its list cannot go away during the loop even
    // though the task itself holds it weakly.
    const boost::shared_ptr<Vegetation> plant = vegetation_.lock();
    FarmGame* game = vira_->farm_game();
    std::list<boost::shared_ptr<Product>>& hanging = plant->products().hanging_products();
    for (auto it = hanging.begin(); it != hanging.end();) {
        // The product leaves the list below; it is kept alive here until its turn is over.
        const boost::shared_ptr<Product> p = *it;
        // Moved on before the product is removed, because erasing an element of a std::list
        // invalidates the iterators to that element and no others.
        ++it;
        // A product without room stays on the plant, while the others are still gathered.
        if (!p || p->is_full(game))
            continue;
        p->set_gathered(true);
        if (game != nullptr)
            game->add_experience(p->exp());
        vira_->controllers().push_back(
            boost::make_shared<GatherProductEffectController>(hanging_point(*plant, p.get()), p, vira_));
        if (game != nullptr) {
            game->events().product_harvest(plant.get(), p.get());
            game->add_item(p);
            apply_bonuses(game, p->bonuses());
        }
        // Comes after the effect is made, since hanging_point looks the product up on the plant.
        plant->products().remove_product(p.get());
    }
    // Updated once after the loop, when all the gathered products have been added.
    update_product_fill(game);
}

float HelperTargetGatherProductOnVegetation::speed_factor() { return skill_factor(vira_, "helper_product_speed"); }

// ---- Watering

HelperTargetPourVegetation::HelperTargetPourVegetation(Vira* vira, const WayMap::NodeIndex& from, const Ridge* ridge)
    : vira_(vira), ridge_(ridge), icon_(helper_icon("data/bugs/helper/pour_icon"))
{
    if (vira_ == nullptr || ridge_ == nullptr)
        return;
    const WayMap::NodeIndex goal = vira_->way_map().node_at(ridge_->position().x, ridge_->position().y);
    path_found_ = path_near(vira_, from, goal, path_);
}

bool HelperTargetPourVegetation::is_finished()
{
    // The plant is read from the ridge each time, so the task follows the ridge: if another hungry
    // plant takes the first one's place on the way, that one is watered.
    return !path_found_ || ridge_ == nullptr || !ridge_->vegetation() || !ridge_->vegetation()->is_hungry();
}

void HelperTargetPourVegetation::update(float dt)
{
    (void)dt;
    if (!path_.empty() || is_finished())
        return;
    // No flag marks the work as done; the task ends when the plant stops being hungry, and until
    // then each further frame pours again.
    ridge_->vegetation()->pour(false);
}

float HelperTargetPourVegetation::speed_factor() { return skill_factor(vira_, "helper_pour_speed"); }

} // namespace oxlin::brackenfold
