#include "game/items/vegetation.h"

#include <boost/make_shared.hpp>

#include "game/session/game.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "oxlin/kite/properties/value_updater.h"

namespace oxlin::brackenfold {

Vegetation::Vegetation() = default;
Vegetation::Vegetation(const std::string& name) : name_(name) {}
Vegetation::~Vegetation() = default;

InventoryItemPtr Vegetation::clone() const { return boost::make_shared<Vegetation>(name_); }

void Vegetation::set_kind(const std::string& name)
{
    name_ = name;
    dead_ = false;
    holder_ = std::make_unique<kite::KitePropertyHolder>("root/vegetations/" + name, "vegetation");
    holder_->get_float("life", 10.0f, properties::make_value_updater(&life_));
    life_left_ = life_;
}

Game* Vegetation::game() const
{
    if (ridge_ == nullptr || ridge_->vira() == nullptr)
        return nullptr;
    return ridge_->vira()->game();
}

void Vegetation::damage(float amount)
{
    life_left_ -= amount;
    Game* owner = game();
    if (owner)
        owner->events().vegetation_attacked(this, amount);
    if (life_left_ <= 0.0f) {
        life_left_ = 0.0f;
        dead_ = true;
        if (owner)
            owner->events().vegetation_die(this);
    }
}

} // namespace oxlin::brackenfold
