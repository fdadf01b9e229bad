#pragma once
// Bonuses: what a gathered product of a bonus-carrying kind does instead of being stored (one more unit of water, a
// new product on every plant, a pouring of every plant). The game keeps a registry of prototypes by name, built with
// the game and not saved; every use takes a fresh clone.
#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace oxlin::brackenfold {

class FarmGame;

class Bonus {
public:
    virtual ~Bonus() = default;
    virtual void apply(FarmGame* game) = 0;
    virtual boost::shared_ptr<Bonus> clone() const = 0;
    // The key of the product table's "bonuses".
    virtual const char* name() const = 0;
};

// One unit of water into the current farm, when its barrels have room.
class AddWaterBonus : public Bonus {
public:
    void apply(FarmGame* game) override;
    boost::shared_ptr<Bonus> clone() const override;
    const char* name() const override { return "add_water"; }
};

// A product grows at once on every planted installed ridge of the current farm.
class NewProductAllBonus : public Bonus {
public:
    void apply(FarmGame* game) override;
    boost::shared_ptr<Bonus> clone() const override;
    const char* name() const override { return "new_product_all"; }
};

// Every hungry plant of the current farm is poured as if by the player.
class PourAllBonus : public Bonus {
public:
    void apply(FarmGame* game) override;
    boost::shared_ptr<Bonus> clone() const override;
    const char* name() const override { return "pour_all"; }
};

class BonusRegistry {
public:
    // "pour_all", "new_product_all" and "add_water".
    BonusRegistry();

    // Keeps a clone under the bonus's name, replacing an earlier one.
    void add(const Bonus* bonus);
    // A clone of the prototype; empty for an unknown name.
    boost::shared_ptr<Bonus> create(const std::string& name) const;
    const std::map<std::string, boost::shared_ptr<Bonus>>& prototypes() const { return prototypes_; }

private:
    std::map<std::string, boost::shared_ptr<Bonus>> prototypes_;
};

// Each named bonus in list order, from the game's registry; unknown names are skipped, repeated ones apply again.
void apply_bonuses(FarmGame* game, const std::vector<std::string>& names);

} // namespace oxlin::brackenfold
