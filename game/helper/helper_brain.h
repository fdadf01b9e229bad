#pragma once
// The helper's choice of tasks. Each time a task ends, the brain finds the nearest candidate of each activity
// (products to gather, a hungry plant to water, a bug to fight), weighs the activities by the helper's skills,
// draws a fresh random number per candidate in order and makes the task of the first that wins; with no winner
// the helper wanders. A whistle drops the task; after 750 ms the next choice takes its first candidate for
// certain, and the interrupted activity stays barred for 10 s.
#include <cstdint>
#include <memory>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "game/vira/way_map.h"
#include "game/services/game_clock.h"
#include "oxlin/utils/math.h"

namespace oxlin::brackenfold {

class Bug;
class Helper;
class HelperTarget;
class Product;
class Ridge;
class Vegetation;
class Vira;

namespace testing {
struct HelperAccess;
}

// Activity codes; 3 is not used.
enum HelperActivity : std::int32_t {
    helper_activity_product = 0,
    helper_activity_pour = 1,
    helper_activity_attack = 2,
    helper_activity_none = 4,
};

class HelperBrain {
public:
    // One candidate of one choice.
    struct Candidate {
        std::int32_t kind = helper_activity_none;
        float distance = 0.0f;
        boost::function<HelperTarget*()> factory;
    };

    explicit HelperBrain(Helper* helper);
    ~HelperBrain();
    HelperBrain(const HelperBrain&) = delete;
    HelperBrain& operator=(const HelperBrain&) = delete;

    // The task's frame, and a new choice when there is none or it has finished (so up to two choices a frame).
    void update(float dt);
    void choose_target();
    // Drops the task and starts the whistle's wait.
    void whistle();
    // Drops the task; nothing else changes.
    void reset();

    HelperTarget* target() const { return target_.get(); }
    std::int32_t activity() const { return activity_; }
    std::int32_t interrupted_activity() const { return interrupted_activity_; }
    bool whistled() const { return whistled_; }

private:
    friend struct testing::HelperAccess;

    std::int32_t activity_ = helper_activity_none;
    std::int32_t interrupted_activity_ = helper_activity_none;
    GameStopwatch interrupt_stopwatch_;
    bool whistled_ = false;
    GameStopwatch whistle_stopwatch_;
    Helper* helper_;
    std::unique_ptr<HelperTarget> target_;
};

// The task factories; each returns a new target that the caller owns, its path starting at `from`.
HelperTarget* make_walk_target(Vira* vira, const WayMap::NodeIndex* from);
// The plant is held weakly: a plant taken off its ridge while the helper walks finishes the task.
HelperTarget* make_gather_on_vegetation_target(const WayMap::NodeIndex* from,
                                               const boost::shared_ptr<Vegetation>& vegetation);
// `at` is where the product lies; its gathering effect starts there.
HelperTarget* make_gather_product_target(Vira* vira, const WayMap::NodeIndex* from, WayMap::NodeIndex product_node,
                                         const boost::shared_ptr<Product>& product,
                                         const boost::shared_ptr<Vegetation>& source, const math::Point2<int>& at);
HelperTarget* make_pour_target(Vira* vira, const WayMap::NodeIndex* from, const Ridge* ridge);
HelperTarget* make_attack_target(Vira* vira, const WayMap::NodeIndex* from, const boost::shared_ptr<Bug>& bug);

} // namespace oxlin::brackenfold
