#pragma once
// A plant on a ridge of the farm: a farm item of one vegetation kind with its kind's full life from the vegetation
// table, the life it has left, and the blows of the bugs that eat it. A plant whose life runs out is dead and its
// farm takes it off the ridge. Quests plant it, look for it by name and take it away.
//
// This is the part of the plant the bugs and the quests need; growth, hunger, products, pouring and its saved
// record are the plant's own and come with it.
#include <memory>
#include <string>

#include "game/items/inventory_item.h"
#include "oxlin/kite/properties/kite_property_holder.h"

namespace oxlin::brackenfold {

class Game;
class Ridge;

class Vegetation : public InventoryItem {
public:
    Vegetation();
    explicit Vegetation(const std::string& name);
    ~Vegetation() override;
    Vegetation(const Vegetation&) = delete;
    Vegetation& operator=(const Vegetation&) = delete;

    std::int32_t price() const override { return 0; }
    std::int32_t sell_price() const override { return 0; }
    const char* name() const override { return name_.c_str(); }
    const char* type() const override { return "vegetation"; }
    boost::shared_ptr<kite::AnimationSpot> create_icon() override { return {}; }
    InventoryItemPtr clone() const override;
    bool is_vira_item() const override { return true; }

    // The kind under "root/vegetations/<name>" of the table "vegetation", at its full life.
    void set_kind(const std::string& name);

    // A bug's bite: the life left goes down (never below 0), and the plant dies when none is left.
    void damage(float amount);
    bool is_dead() const { return dead_; }
    float life() const { return life_; }
    float life_left() const { return life_left_; }

    // The ridge it is planted on; null while it is not planted. The caller tells the ridge.
    void set_ridge(Ridge* ridge) { ridge_ = ridge; }
    Ridge* ridge() const { return ridge_; }
    // The game of the ridge's farm; null while not planted.
    Game* game() const;

private:
    std::string name_;
    float life_ = 0.0f;
    float life_left_ = 0.0f;
    bool dead_ = false;
    Ridge* ridge_ = nullptr;
    std::unique_ptr<kite::KitePropertyHolder> holder_;
};

} // namespace oxlin::brackenfold
