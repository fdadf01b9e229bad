#pragma once
// The helper's tasks: wander to a random node, fight a bug, gather a product lying on the field, gather the
// products hanging on a plant, water a hungry plant. A task finds its path once, when it is made; the helper walks
// the path node by node, and the gathering and watering tasks do their work in the first update that finds the
// path used up (the attack strikes whenever its bug is in range). A task also gives the walking speed's skill
// factor and the icon shown above the helper. Tasks are not saved.
#include <cstdint>
#include <memory>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "game/vira/way_map.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Image;
}

namespace oxlin::brackenfold {

class Bug;
class Product;
class Ridge;
class Vegetation;
class Vira;

class HelperTarget {
public:
    HelperTarget() = default;
    virtual ~HelperTarget() = default;
    HelperTarget(const HelperTarget&) = delete;
    HelperTarget& operator=(const HelperTarget&) = delete;

    virtual void update(float dt) { (void)dt; }
    virtual bool is_finished() { return false; }
    virtual float speed_factor() { return 1.0f; }
    virtual std::shared_ptr<Kite::Image> icon() { return nullptr; }

    // The nodes still to walk, the next one first.
    WayMap::Path& path() { return path_; }
    const WayMap::Path& path() const { return path_; }

protected:
    WayMap::Path path_;
};

class HelperTargetWalk : public HelperTarget {
public:
    // Up to twenty random nodes; a path to the first free one.
    HelperTargetWalk(Vira* vira, const WayMap::NodeIndex& from);
    void update(float dt) override;
    // After a second, or at the end of the path.
    bool is_finished() override;
    // Another second.
    void extend() { time_left_ = 1.0f; }
    float time_left() const { return time_left_; }

private:
    Vira* vira_;
    float time_left_ = 1.0f;
};

class HelperTargetAttackBug : public HelperTarget {
public:
    HelperTargetAttackBug(Vira* vira, const WayMap::NodeIndex& from, const boost::shared_ptr<Bug>& bug);
    // Re-aims when the bug has moved more than 30 pixels since the last search; strikes while in range.
    void update(float dt) override;
    bool is_finished() override;
    float speed_factor() override;
    std::shared_ptr<Kite::Image> icon() override { return icon_; }
    void find_path_to_bug(const WayMap::NodeIndex& from);
    const Bug* bug() const { return bug_.get(); }
    // Where the bug stood when its path was last searched.
    const math::Point2<float>& bug_position() const { return bug_position_; }

private:
    Vira* vira_;
    boost::shared_ptr<Bug> bug_;
    bool failed_ = true;
    math::Point2<float> bug_position_{0.0f, 0.0f};
    std::shared_ptr<Kite::Image> icon_;
};

class HelperTargetGatherProduct : public HelperTarget {
public:
    // `at` is where the product lies; the flight to the box starts there.
    HelperTargetGatherProduct(Vira* vira, const WayMap::NodeIndex& from, const WayMap::NodeIndex& product_node,
                              const boost::shared_ptr<Product>& product, const boost::shared_ptr<Vegetation>& source,
                              const math::Point2<int>& at);
    void update(float dt) override;
    bool is_finished() override;
    float speed_factor() override;
    std::shared_ptr<Kite::Image> icon() override { return icon_; }
    const Product* product() const { return product_.get(); }

private:
    Vira* vira_;
    boost::shared_ptr<Product> product_;
    boost::shared_ptr<Vegetation> source_;
    bool path_found_ = false;
    std::shared_ptr<Kite::Image> icon_;
    math::Point2<int> at_;
};

class HelperTargetGatherProductOnVegetation : public HelperTarget {
public:
    HelperTargetGatherProductOnVegetation(const WayMap::NodeIndex& from,
                                          const boost::shared_ptr<Vegetation>& vegetation);
    void update(float dt) override;
    // Also when the plant is gone: eaten, taken off its ridge and purged while the helper walked.
    bool is_finished() override;
    float speed_factor() override;
    std::shared_ptr<Kite::Image> icon() override { return icon_; }
    boost::shared_ptr<Vegetation> vegetation() const { return vegetation_.lock(); }

private:
    Vira* vira_ = nullptr;
    boost::weak_ptr<Vegetation> vegetation_;
    bool path_found_ = false;
    std::shared_ptr<Kite::Image> icon_;
    // The room test: a plain product of this task's game, made with the task so that it never outlives the
    // property files its kind binds to.
    boost::shared_ptr<Product> room_test_;
};

class HelperTargetPourVegetation : public HelperTarget {
public:
    HelperTargetPourVegetation(Vira* vira, const WayMap::NodeIndex& from, const Ridge* ridge);
    // Waters the plant as the helper (not the player); no water is taken.
    void update(float dt) override;
    bool is_finished() override;
    float speed_factor() override;
    std::shared_ptr<Kite::Image> icon() override { return icon_; }
    const Ridge* ridge() const { return ridge_; }

private:
    Vira* vira_;
    const Ridge* ridge_;
    bool path_found_ = false;
    std::shared_ptr<Kite::Image> icon_;
};

} // namespace oxlin::brackenfold
