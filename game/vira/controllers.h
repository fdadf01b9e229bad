#pragma once
// Effect controllers: short, time-driven animations kept in a list of shared controllers, advanced once per frame
// and drawn over their owner. The farm keeps one list (a product falling from a plant, a quest item thrown out by a
// killed bug, a gathered product flying into the box) and saves it with the farm; a loaded controller is over at
// once, its object lying where the animation would have put it. The list walk drops finished controllers only at
// the next walk, so one that finishes in its update is still seen by whoever holds it in the same frame.
#include <cstdint>
#include <list>
#include <memory>

#include <boost/shared_ptr.hpp>

#include "game/vira/interpolator_manager.h"
#include "oxlin/io/object.h"
#include "oxlin_kite/motion/positions_path.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
class Image;
} // namespace Kite

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold {

class Product;
class QuestItem;
class Vira;

class Controller : public io::Object {
public:
    // u32 0, then u8 finished.
    void save(io::OStream& stream) const override;
    // The version is read and ignored.
    void load(io::IStream& stream) override;
    ~Controller() override = default;

    virtual void update(float dt) = 0;
    virtual void draw(Kite::Graphics* graphics) { (void)graphics; }

    void finish() { finished_ = true; }
    bool is_finished() const { return finished_; }

private:
    bool finished_ = false;
};

using ControllerPtr = boost::shared_ptr<Controller>;
using ControllerList = std::list<ControllerPtr>;

// Erases the finished controllers and updates the others, in list order, in one walk.
void update_controllers(ControllerList& controllers, float dt);
// Every unfinished controller, in list order.
void draw_controllers(const ControllerList& controllers, Kite::Graphics* graphics);
// The farm's list: u32 0, u32 count, each controller as a shared object record.
void write_controllers(io::OStream& stream, const ControllerList& controllers);
// Replaces the list; a damaged record fails the stream.
void read_controllers(io::IStream& stream, ControllerList& controllers);

// A product falling from a plant onto its landing node: 500 pixels per second at first, 100 faster every second.
class DropProductController : public Controller {
public:
    // For loading: no path, nothing moves.
    DropProductController();
    DropProductController(const math::Point2<int>& from, const math::Point2<int>& to);
    DropProductController(const DropProductController&) = delete;
    DropProductController& operator=(const DropProductController&) = delete;

    // u32 0, the base record, the target as two i32.
    void save(io::OStream& stream) const override;
    // Lands at the target and finishes.
    void load(io::IStream& stream) override;
    void update(float dt) override;

    const math::Vector2<float>& position() const { return position_; }
    const math::Point2<int>& target() const { return target_; }
    float speed() const { return mover_.speed(); }

private:
    math::Vector2<float> position_{0, 0};
    math::Point2<int> target_{0, 0};
    kite::PositionsPath path_;
    kite::PositionsPathMover mover_;
};

// A quest item thrown out by a killed bug, moving like a falling product and laid on whole pixels.
class DropBugItemController : public Controller {
public:
    DropBugItemController();
    DropBugItemController(const math::Point2<int>& from, const math::Point2<int>& to,
                          const boost::shared_ptr<QuestItem>& item);
    DropBugItemController(const DropBugItemController&) = delete;
    DropBugItemController& operator=(const DropBugItemController&) = delete;

    // u32 0, the base record, position and target as two i32 each, the item as a shared object record.
    void save(io::OStream& stream) const override;
    // Lays the item at the target and finishes.
    void load(io::IStream& stream) override;
    void update(float dt) override;

    const math::Point2<int>& position() const { return position_; }
    const math::Point2<int>& target() const { return target_; }
    const boost::shared_ptr<QuestItem>& item() const { return item_; }

private:
    math::Point2<int> position_{0, 0};
    math::Point2<int> target_{0, 0};
    boost::shared_ptr<QuestItem> item_;
    kite::PositionsPath path_;
    kite::PositionsPathMover mover_;
};

// A gathered product flying on an arc into the farm's last installed box; its clock speeds up as it goes, and the
// box's fill picture is refreshed when it arrives. The arc's settings are read from "root/common/
// gether_product_effect" in every constructor.
class GatherProductEffectController : public Controller {
public:
    GatherProductEffectController();
    // A farm without an installed box has nowhere to fly to: the flight ends at its start point.
    GatherProductEffectController(const math::Point2<int>& start, const boost::shared_ptr<Product>& product,
                                  Vira* vira);

    // u32 0, then the base record.
    void save(io::OStream& stream) const override;
    // Finishes: a flight under way is over after loading.
    void load(io::IStream& stream) override;
    void update(float dt) override;
    void draw(Kite::Graphics* graphics) override;

    const math::Point2<int>& start() const { return start_; }
    const math::Point2<int>& target() const { return target_; }
    float speed() const { return speed_; }
    float accel() const { return accel_; }
    InterpolatorManager& curve() { return curve_; }

private:
    void read_settings();

    math::Point2<int> start_{0, 0};
    math::Point2<int> target_{0, 0};
    boost::shared_ptr<Product> product_;
    std::shared_ptr<Kite::Image> image_;
    float speed_ = 0;
    float accel_ = 0;
    float min_alpha_ = 0;
    float min_scale_ = 0;
    InterpolatorManager curve_;
    Vira* vira_ = nullptr;
};

} // namespace oxlin::brackenfold
