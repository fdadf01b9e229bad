/*
 * Picks the helper's next task and holds it until it finishes. Each update runs the task's frame
 * first, then calls choose_target when the task is missing or finished. A choice keeps at most one
 * candidate per activity, each with a bound factory, so a path is searched only for a candidate
 * that wins its draw. The factories point to a node local to choose_target and must run before it
 * returns. The helper's grid registration is given back before the search and taken again once the
 * new task is in place.
 */
#include "game/helper/helper_brain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include "game/bugs/bug.h"
#include "game/helper/helper.h"
#include "game/helper/helper_target.h"
#include "game/items/farm_game.h"
#include "game/items/product.h"
#include "game/vira/vegetation.h"
#include "game/services/field_geometry.h"
#include "game/vira/flying_product.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "oxlin_kite/sound/sound_api.h"
#include "platform/win32/crt.h"

namespace oxlin::brackenfold {

namespace {

// After a whistle the helper stands this long, and the interrupted activity stays barred this long.
const std::uint64_t whistle_wait_ms = 750;
const std::uint64_t interrupt_ms = 10000;

// Both arrays are indexed by the activity codes 0 to 2, so their order must follow HelperActivity;
// helper_activity_none is 4 and must never be used as an index.
const char* const skill_keys[3] = {"helper_product", "helper_pour", "helper_attack"};
const char* const activity_sounds[3] = {"data/sounds/helper_targets_product", "data/sounds/helper_targets_pour",
                                        "data/sounds/helper_targets_bug"};

float distance_to(float x, float y, const math::Vector2<float>& helper)
{
    const double dx = static_cast<double>(x) - helper.x;
    const double dy = static_cast<double>(y) - helper.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

} // namespace

// The start node is read when the factory runs, not when it is bound, so the node behind the
// pointer must still exist then.
HelperTarget* make_walk_target(Vira* vira, const WayMap::NodeIndex* from) { return new HelperTargetWalk(vira, *from); }

HelperTarget* make_gather_on_vegetation_target(const WayMap::NodeIndex* from,
                                               const boost::shared_ptr<Vegetation>& vegetation)
{
    return new HelperTargetGatherProductOnVegetation(*from, vegetation);
}

HelperTarget* make_gather_product_target(Vira* vira, const WayMap::NodeIndex* from, WayMap::NodeIndex product_node,
                                         const boost::shared_ptr<Product>& product,
                                         const boost::shared_ptr<Vegetation>& source, const math::Point2<int>& at)
{
    return new HelperTargetGatherProduct(vira, *from, product_node, product, source, at);
}

// The target keeps the bare ridge pointer, so the ridge must outlive the task.
HelperTarget* make_pour_target(Vira* vira, const WayMap::NodeIndex* from, const Ridge* ridge)
{
    return new HelperTargetPourVegetation(vira, *from, ridge);
}

HelperTarget* make_attack_target(Vira* vira, const WayMap::NodeIndex* from, const boost::shared_ptr<Bug>& bug)
{
    return new HelperTargetAttackBug(vira, *from, bug);
}

HelperBrain::HelperBrain(Helper* helper) : helper_(helper) {}

// Defined here because the header only declares HelperTarget, and the unique_ptr needs the
// complete type to delete it.
HelperBrain::~HelperBrain() = default;

void HelperBrain::update(float dt)
{
    if (target_)
        target_->update(dt);
    else
        choose_target();
    // Checked after the task's own frame, so a task that ends in this frame is replaced in the
    // same frame. A task chosen just above that is finished already gets a second choice too.
    if (!target_ || target_->is_finished())
        choose_target();
}

void HelperBrain::whistle()
{
    // Bars the work in hand; a whistle during a walk stores helper_activity_none, and then nothing
    // is barred. Both stopwatches start together, so the wait is part of the barred time.
    interrupted_activity_ = activity_;
    whistled_ = true;
    interrupt_stopwatch_.start();
    whistle_stopwatch_.start();
    target_.reset();
}

void HelperBrain::reset() { target_.reset(); }

// Long on purpose: the helper's choice in its order (the whistle, interrupted work, then products to gather,
// hungry plants and bugs weighed as candidates, a walk when none), over the one list it picks from.
void HelperBrain::choose_target()
{
    // The helper's own node must not block the path searches below. The two early returns leave
    // the registration given back; a completed choice registers again at the end.
    helper_->release_cell();
    if (whistled_ && whistle_stopwatch_.elapsed_ms() < whistle_wait_ms)
        return;
    Vira* vira = helper_->vira();
    if (vira == nullptr)
        return;
    FarmGame* game = vira->farm_game();
    const math::Vector2<float> position = helper_->position();
    const math::Point2<int> at = rounded(position);
    const WayMap::NodeIndex node = vira->way_map().node_at(at.x, at.y);
    const boost::function<HelperTarget*()> wander = boost::bind(&make_walk_target, vira, &node);

    float weights[3] = {0.0f, 0.0f, 0.0f};
    for (int a = 0; a < 3; ++a) {
        // A skill the game's levels do not know counts as level 0.
        const std::int32_t level = game != nullptr ? game->skill_level(skill_keys[a]) : 0;
        // With the default 0.1 for both settings, level 3 gives 0.3 + 0.1 = 0.4, a chance of about
        // 40 percent in the draw below.
        weights[a] = static_cast<float>(level) * helper_->per_level_skill_prob() + helper_->start_skill_prob();
    }
    if (whistled_) {
        for (float& w : weights)
            w += 1.0f;
        whistled_ = false;
    }
    // Set after the whistle's bonus, so a barred activity stays at 0 instead of 1 or more. The
    // test for none also keeps code 4 from indexing past the array.
    if (interrupt_stopwatch_.elapsed_ms() < interrupt_ms && interrupted_activity_ != helper_activity_none)
        weights[interrupted_activity_] = 0.0f;

    std::map<std::int32_t, Candidate> candidates;
    const float largest = std::numeric_limits<float>::max();

    const boost::shared_ptr<Product> room_test = boost::make_shared<Product>();
    if (vira->has_gatherable() && !room_test->is_full(game)) {
        float best = largest;
        for (const boost::shared_ptr<Ridge>& ridge : vira->installed_ridges()) {
            if (!ridge || !ridge->vegetation() || !ridge->vegetation()->has_bonus_product())
                continue;
            const float d =
                distance_to(static_cast<float>(ridge->position().x), static_cast<float>(ridge->position().y), position);
            if (d < best) {
                best = d;
                candidates[helper_activity_product] =
                    Candidate{helper_activity_product, d,
                              boost::bind(&make_gather_on_vegetation_target, &node, ridge->vegetation())};
            }
        }
        // Goes on with the best distance of the plants above, so a landed product replaces the
        // plant's candidate only when it is strictly nearer.
        for (FlyingProduct& flying : vira->flying_products()) {
            const boost::shared_ptr<Product> product = flying.product();
            if (!flying.has_landed() || !product || product->is_full(game))
                continue;
            const float d = distance_to(flying.position().x, flying.position().y, position);
            if (d < best) {
                best = d;
                const WayMap::NodeIndex product_node = vira->way_map().node_at(static_cast<int>(flying.position().x),
                                                                               static_cast<int>(flying.position().y));
                // The task gets its own copy of the source plant, so it does not depend on the
                // original still being there when the helper arrives.
                const boost::shared_ptr<Vegetation> source =
                    flying.source_vegetation()
                        ? boost::dynamic_pointer_cast<Vegetation>(flying.source_vegetation()->clone())
                        : boost::shared_ptr<Vegetation>();
                candidates[helper_activity_product] =
                    Candidate{helper_activity_product, d,
                              boost::bind(&make_gather_product_target, vira, &node, product_node, product, source,
                                          rounded(flying.position()))};
            }
        }
    }

    if (vira->has_hungry_vegetation()) {
        float best = largest;
        for (const boost::shared_ptr<Ridge>& ridge : vira->installed_ridges()) {
            if (!ridge || !ridge->vegetation() || !ridge->vegetation()->is_hungry())
                continue;
            const float d =
                distance_to(static_cast<float>(ridge->position().x), static_cast<float>(ridge->position().y), position);
            if (d < best) {
                best = d;
                candidates[helper_activity_pour] =
                    Candidate{helper_activity_pour, d, boost::bind(&make_pour_target, vira, &node, ridge.get())};
            }
        }
    }

    if (vira->has_bugs()) {
        float best = largest;
        for (const boost::shared_ptr<Bug>& bug : vira->bugs()) {
            if (!bug)
                continue;
            const float d = distance_to(bug->position().x, bug->position().y, position);
            if (d < best) {
                best = d;
                candidates[helper_activity_attack] =
                    Candidate{helper_activity_attack, d, boost::bind(&make_attack_target, vira, &node, bug)};
            }
        }
    }

    helper_->release_cell();

    std::vector<Candidate> order;
    for (auto& [kind, candidate] : candidates)
        order.push_back(candidate);
    // Highest weight first, the nearer one on a tie. Weights 0.4 (product), 0.2 (pour) and 0.2
    // (attack) with the plant at 120 and the bug at 50 give product, attack, pour.
    std::stable_sort(order.begin(), order.end(), [&weights](const Candidate& a, const Candidate& b) {
        if (weights[a.kind] != weights[b.kind])
            return weights[a.kind] > weights[b.kind];
        return a.distance < b.distance;
    });

    activity_ = helper_activity_none;
    std::string sound;
    std::unique_ptr<HelperTarget> chosen;
    for (const Candidate& candidate : order) {
        // With Win32's rand, r runs from 0 to 1 inclusive. The strict comparison means weight 0
        // cannot win and a weight above 1 cannot lose. A later candidate is drawn only if the
        // earlier ones lost: after 0.4, a weight of 0.2 wins about 0.6 * 0.2 = 12 percent of
        // choices.
        const float r = static_cast<float>(rand() / 32767.0);
        if (weights[candidate.kind] > r) {
            chosen.reset(candidate.factory());
            activity_ = candidate.kind;
            sound = activity_sounds[candidate.kind];
            break;
        }
    }

    // A walk whose time ran out before its path ended goes on when nothing was chosen, instead of
    // turning to a new random goal. The old target must therefore survive until this point.
    auto* walk = dynamic_cast<HelperTargetWalk*>(target_.get());
    if (walk != nullptr && !walk->path().empty()) {
        if (chosen)
            target_ = std::move(chosen);
        else
            walk->extend();
    } else {
        target_ = chosen ? std::move(chosen) : std::unique_ptr<HelperTarget>(wander());
    }
    // A task can be finished from the start, for instance when no path leads to its goal; a walk
    // takes its place and no sound is played.
    if (target_->is_finished())
        target_.reset(wander());
    else if (!target_->path().empty() && !sound.empty())
        kite::play_sound(sound, false, true);

    // Comes last because the node to register depends on the path of the task just set.
    helper_->occupy_cell();
}

} // namespace oxlin::brackenfold
