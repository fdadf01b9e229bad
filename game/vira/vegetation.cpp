/*
 * Runs a plant on a ridge: it grows products, gets hungry, is watered, withers or is killed by
 * damage, and can earn a change into another kind. update() drives a product timer and a hunger
 * timer, both drawn at random from the kind's ranges and scaled by skill and weather; a timer at
 * exactly zero asks for a new draw. on_click() gathers products and spends water, and pour()
 * zeroes the hunger timer so that the next update() starts a new period. The kind's numbers come
 * from a property document through load_kind(), while timers and flags travel through save() and
 * load(). Farm and game are reached through the ridge, so a plant without one stands still.
 */
#include "game/vira/vegetation.h"

#include <cmath>

#include <boost/make_shared.hpp>

#include "game/services/game_documents.h"
#include "game/items/item_record.h"
#include "game/items/product.h"
#include "game/items/water.h"
#include "game/items/farm_game.h"
#include "game/vira/game_events.h"
#include "game/vira/whether.h"
#include "game/vira/controllers.h"
#include "game/services/field_geometry.h"
#include "game/vira/flying_product.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "oxlin/io/factory.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/gui/controls/animation_spot.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin_kite/sound/sound_api.h"
#include "platform/win32/crt.h"

OX_FACTORY_NAME(oxlin::brackenfold::Vegetation, "class oxlin::brackenfold::Vegetation")

namespace oxlin::brackenfold {

namespace {

oxlin::Factory<Vegetation, 2> vegetation_factory(oxlin::factory_name<Vegetation>());

const char* const plant_document = "vegetation";
// The hand reaches a hungry plant this far from its ridge's centre.
const int pour_reach = 25;
// A falling product lands within this many pixels of its fall point.
const int drop_range = 200;
// Limits the search in drop_product(), so a crowded map ends it without a landing place instead of
// looping on.
const int drop_tries = 20;

// Adds a half and cuts the fraction, so 17.5 becomes 18. This rounds properly for values from zero
// up, which is what delays are.
int whole_rounded(float value) { return static_cast<int>(value + 0.5f); }

float draw_between(int lo, int hi)
{
    // Dividing by 32767, the top value of the Windows rand(), lets both ends come up. Equal ends
    // give that same value.
    return static_cast<float>(lo) + static_cast<float>(hi - lo) * static_cast<float>(rand() / 32767.0);
}

// Without a game the factor is 1, which leaves the multiplied value as it is.
float skill(FarmGame* game, const std::string& key) { return game ? game->skill_factor(key) : 1.0f; }

} // namespace

Vegetation::Vegetation() : products_(this) {}

Vegetation::~Vegetation()
{
    // The holder's updaters write into this plant.
    holder_.reset();
}

// Fields are written in the order in which load() reads them. A field added here needs a higher
// version number and a matching test there, as day_start_ has.
void Vegetation::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{2});
    InventoryItem::save(stream);
    io::write_chars(stream, name_);
    records::write_point(stream, image_offset_);
    stream.write_pod(upgrade_left_);
    io::write_chars(stream, upgrade_to_vegetation_);
    stream.write_pod(min_product_delay_).write_pod(max_product_delay_);
    stream.write_pod(hunger_min_).write_pod(hunger_max_);
    stream.write_pod(life_left_).write_pod(life_);
    stream.write_pod(exp_for_pour_).write_pod(price_sell_).write_pod(price_buy_);
    io::write_chars(stream, reserved_text_);
    products_.save(stream);
    stream.write_pod(product_timer_).write_pod(hunger_time_left_).write_pod(hunger_period_);
    records::write_flag(stream, hungry_);
    records::write_flag(stream, dead_);
    records::write_flag(stream, day_start_);
}

void Vegetation::load(io::IStream& stream)
{
    const std::uint32_t version = stream.read_pod<std::uint32_t>();
    InventoryItem::load(stream);
    io::read_string(stream, name_);
    image_offset_ = records::read_point(stream);
    // Version 0 kept this as a whole number; later records hold a fraction, because skill can make
    // one watering count for more or less than 1.
    if (version == 0)
        upgrade_left_ = static_cast<float>(stream.read_pod<std::int32_t>());
    else
        io::read_amount(stream, upgrade_left_);
    io::read_string(stream, upgrade_to_vegetation_);
    stream.read_pod(min_product_delay_).read_pod(max_product_delay_);
    stream.read_pod(hunger_min_).read_pod(hunger_max_);
    io::read_amount(stream, life_left_);
    io::read_amount(stream, life_);
    stream.read_pod(exp_for_pour_).read_pod(price_sell_).read_pod(price_buy_);
    io::read_string(stream, reserved_text_);
    products_.load(stream);
    io::read_amount(stream, product_timer_);
    io::read_amount(stream, hunger_time_left_);
    io::read_amount(stream, hunger_period_);
    hungry_ = records::read_flag(stream);
    dead_ = records::read_flag(stream);
    if (version >= 2)
        day_start_ = records::read_flag(stream);
    // The kind's numbers are taken again from the current document, over those just read, so
    // changed data reaches old saves. Timers, flags and remaining life stay as saved, and
    // set_upgrade() keeps the progress towards the upgrade.
    if (stream.good())
        load_kind();
}

boost::shared_ptr<kite::AnimationSpot> Vegetation::create_icon()
{
    auto icon = boost::make_shared<kite::AnimationSpot>();
    kite::load_animation_spot(*icon, "root/shop_items/" + name_);
    return icon;
}

// Gives a fresh plant of the same kind; hunger, damage and upgrade progress are not copied.
InventoryItemPtr Vegetation::clone() const
{
    auto copy = boost::make_shared<Vegetation>();
    copy->set_kind(name_);
    return copy;
}

bool Vegetation::is_full(FarmGame* game)
{
    if (!game)
        return false;
    const boost::shared_ptr<Vira> farm = game->current_vira();
    // A missing farm counts as full, since there is no ridge to plant on.
    return !farm || !farm->has_free_ridge();
}

void Vegetation::set_kind(const std::string& name)
{
    // Clears name_ before the argument is read, so the argument must not refer to a string of this
    // plant that reset() empties. Copy such a name first, as take_pending_upgrade() does.
    reset();
    name_ = name;
    wither_image_.reset();
    upgrade_left_ = -1.0f;
    load_kind();
    // Has to come after load_kind(), which supplies life_.
    life_left_ = life_;
    products_.reset();
}

void Vegetation::set_upgrade(int upgrade)
{
    upgrade_ = upgrade;
    // Progress already made is not undone: with 2 left, a new value of 5 changes nothing, while 1
    // lowers it to 1. A negative remainder means none is set, so -1 takes the 5.
    if (static_cast<float>(upgrade_) < upgrade_left_ || upgrade_left_ < 0)
        upgrade_left_ = static_cast<float>(upgrade_);
}

void Vegetation::load_kind()
{
    // The old holder goes first, so its updaters no longer write into the fields when the new kind
    // is read.
    holder_.reset();
    table_has_entry(plant_document, "root/vegetations/" + name_, "vegetation", name_);
    holder_ = boost::make_shared<kite::KitePropertyHolder>("root/vegetations/" + name_, plant_document);
    using properties::make_property_value_updater;
    using properties::make_value_updater;
    // Each read gives the current value, or the default beside it, and hands the holder an updater
    // for later changes to the same field. The updaters keep pointers into this plant, so the
    // holder must not outlive it.
    image_offset_ = holder_->get_position("image_offset", math::Point2<int>(0, 0), make_value_updater(&image_offset_));
    // Both the first value and later changes pass through set_upgrade(), as a plain write to
    // upgrade_ would leave the remainder untouched.
    set_upgrade(holder_->get_int("upgrade", -1,
                                 make_property_value_updater<int>([this](int upgrade) { set_upgrade(upgrade); })));
    upgrade_to_vegetation_ =
        holder_->get_string("upgrade_to_vegetation", "", make_value_updater(&upgrade_to_vegetation_));
    min_product_delay_ = holder_->get_int("min_product_delay", 5, make_value_updater(&min_product_delay_));
    max_product_delay_ = holder_->get_int("max_product_delay", 25, make_value_updater(&max_product_delay_));
    hunger_min_ = holder_->get_int("hunger_min", 25, make_value_updater(&hunger_min_));
    hunger_max_ = holder_->get_int("hunger_max", 70, make_value_updater(&hunger_max_));
    life_ = holder_->get_float("life", 10.0f, make_value_updater(&life_));
    exp_for_pour_ = holder_->get_int("exp_for_pour", 2, make_value_updater(&exp_for_pour_));
    price_sell_ = holder_->get_int("price_sell", 5, make_value_updater(&price_sell_));
    price_buy_ = holder_->get_int("price_buy", 10, make_value_updater(&price_buy_));
}

// Leaves ridge_ and holder_ alone, so the plant keeps its place, and load_kind() replaces the
// holder afterwards.
void Vegetation::reset()
{
    name_.clear();
    upgrade_to_vegetation_.clear();
    reserved_text_.clear();
    image_offset_ = math::Point2<int>(0, 0);
    upgrade_left_ = -1.0f;
    life_ = life_left_ = 0;
    min_product_delay_ = max_product_delay_ = hunger_min_ = hunger_max_ = 0;
    price_sell_ = price_buy_ = 0;
    exp_for_pour_ = 1;
    picture_.reset();
    waterpot_image_.reset();
    product_timer_ = hunger_time_left_ = hunger_period_ = 0;
    products_.clear();
    hungry_ = dead_ = day_start_ = false;
}

Vira* Vegetation::vira() const { return ridge_ ? ridge_->vira() : nullptr; }

Game* Vegetation::game() const
{
    Vira* farm = vira();
    return farm ? farm->game() : nullptr;
}

FarmGame* Vegetation::farm_game() const
{
    Vira* farm = vira();
    return farm ? farm->farm_game() : nullptr;
}

math::Point2<int> Vegetation::origin() const
{
    const math::Point2<int> base = ridge_ ? ridge_->position() : math::Point2<int>(0, 0);
    return base + math::Vector2<int>(image_offset_.x, image_offset_.y);
}

void Vegetation::update(float dt)
{
    if (dead_ || !ridge_)
        return;
    FarmGame* game = farm_game();
    Vira* farm = vira();

    // With no free node the timer pauses and goes on later from where it stood.
    if (products_.has_free_node()) {
        if (product_timer_ == 0)
            product_timer_ = next_product_delay();
        product_timer_ -= dt;
        if (product_timer_ <= 0) {
            // Exactly zero, not the small negative rest, is what makes the next update() draw a
            // new delay.
            product_timer_ = 0;
            products_.grow_product();
        }
    }

    if (hunger_time_left_ == 0)
        start_hunger_period();
    hunger_time_left_ -= dt;

    // The cases exclude each other, and withering is tested first. The second looks one step
    // ahead: with 0.03 left and a step of 0.02, 0.01 remains, and another such step would kill the
    // plant.
    if (hunger_time_left_ <= 0) {
        dead_ = true;
        if (game)
            game->events().vegetation_wither(this);
    } else if (dt >= hunger_time_left_ && game && game->has_player() &&
               !game->player_has_flag("first_vegetation_dead")) {
        // Until the player has seen a plant wither once, the plant is spared and the tutorial explains why.
        game->queue_hint("vira_location_1", "first_vegetation_dead", ridge_->position());
        // The zero starts a new hunger period at the next update(), so the plant lives on.
        hunger_time_left_ = 0;
    } else if (!hungry_ && hunger_time_left_ < hunger_period_ * 0.5f) {
        // Hunger shows once less than half the period is left, below 20 for a period of 40. The
        // flag keeps the event and the hint to one time per period.
        hungry_ = true;
        if (game) {
            game->events().vegetation_hungry(this);
            const std::string key = "vira_" + (farm ? farm->name() : std::string());
            const bool added = game->queue_hint(key, "water", ridge_->position());
            if (added)
                game->set_tutorial_vegetation(this);
        }
    }
    // Also reached in the step in which the plant withers; from the next one on, the test at the
    // top returns early.
    products_.update(dt);
}

void Vegetation::start_hunger_period()
{
    hungry_ = false;
    FarmGame* game = farm_game();
    Vira* farm = vira();
    const float k = skill(game, "hungry");
    const float w = game && farm ? game->weather().hungry_k(farm->weather()) : 1.0f;
    // A range of 25 to 70 with a skill factor of 1.2 and neutral weather becomes 30 to 84.
    const int lo = whole_rounded(static_cast<float>(hunger_min_) * k * w);
    const int hi = whole_rounded(static_cast<float>(hunger_max_) * k * w);
    // The period keeps the full length while the other value counts down; update() compares the
    // two to find the half.
    hunger_time_left_ = hunger_period_ = draw_between(lo, hi);
    if (game)
        game->events().vegetation_hunger_start(this, poured_by_player_);
}

float Vegetation::next_product_delay()
{
    FarmGame* game = farm_game();
    Vira* farm = vira();
    // The general factor and the one for this kind of plant multiply, so both apply together.
    const float k = skill(game, "new_product") * skill(game, "new_product_specific_" + name_);
    const float w = game && farm ? game->weather().product_k(farm->weather()) : 1.0f;
    int lo = whole_rounded(static_cast<float>(min_product_delay_) * k * w);
    // The first product of a day may come at once: 5 to 25 is drawn as 0 to 25 one time, and
    // clearing the flag brings the lower end back.
    if (day_start_)
        lo = 0;
    day_start_ = false;
    const int hi = whole_rounded(static_cast<float>(max_product_delay_) * k * w);
    return draw_between(lo, hi);
}

void Vegetation::damage(float amount)
{
    FarmGame* game = farm_game();
    life_left_ -= amount;
    // Sent before the death test, so listeners hear of the attack first and find the life already
    // reduced but dead_ not yet set by this hit.
    if (game)
        game->events().vegetation_attacked(this, amount);
    if (life_left_ <= 0) {
        life_left_ = 0;
        dead_ = true;
        if (game)
            game->events().vegetation_die(this);
    }
}

void Vegetation::end_day()
{
    products_.clear_products();
    // Zeroed timers make the next day's first update() draw new ones. Dead plants revive here too,
    // while upgrade progress is kept.
    hunger_time_left_ = hunger_period_ = product_timer_ = 0;
    hungry_ = dead_ = false;
    // The skill factor may lift the life above the kind's own value: 10 with a factor of 1.5
    // starts the day at 15.
    life_left_ = skill(farm_game(), "vegetation_life") * life_;
    day_start_ = true;
    wither_image_.reset();
}

void Vegetation::pour(bool by_player)
{
    if (!hungry_)
        return;
    kite::play_sound("data/sounds/vegetation_pour", false, true);
    hungry_ = false;
    hunger_time_left_ = 0;
    hunger_period_ = 0;
    // With 2 left and a factor of 1, the second watering reaches 0 and names the next kind. Plants
    // without an upgrade hold -1 and skip this. The change itself waits for whoever calls
    // take_pending_upgrade().
    if (upgrade_left_ > 0) {
        upgrade_left_ -= skill(farm_game(), "grow_up");
        if (upgrade_left_ <= 0)
            pending_upgrade_ = upgrade_to_vegetation_;
    }
    // Kept for start_hunger_period(), which passes it on with its event at the next update().
    poured_by_player_ = by_player;
}

bool Vegetation::take_pending_upgrade(std::string& out)
{
    if (pending_upgrade_.empty())
        return false;
    // Copied out and then cleared, so each upgrade is handed over one time. An empty name means
    // that none is waiting.
    out = pending_upgrade_;
    pending_upgrade_.clear();
    return true;
}

int Vegetation::cursor_kind(const math::Point2<int>& point, const Ridge* ridge, InventoryManager* inventory)
{
    if (!ridge)
        return 0;
    const math::Point2<int> at = ridge->position() + math::Vector2<int>(image_offset_.x, image_offset_.y);
    const int over_product = products_.cursor_kind(point, at);
    Vira* farm = ridge->vira();
    // Products come before water, and they count just when the farm has room for them, the same
    // condition on_click() puts on gathering.
    if (over_product != 0 && farm && farm->product_capacity() > 0)
        return over_product;
    if (!hungry_)
        return 0;
    if (distance(ridge->position(), point) > pour_reach - 1)
        return 0;
    return find_water(inventory) ? 5 : 0;
}

bool Vegetation::on_click(const math::Point2<int>& point, const Ridge* ridge, FarmGame* game)
{
    if (!ridge)
        return false;
    const math::Point2<int> at = ridge->position() + math::Vector2<int>(image_offset_.x, image_offset_.y);
    Vira* farm = ridge->vira();
    // Gathering does not end the click or affect the result: one click can pick a product and
    // water the plant, and true means that water was poured.
    if (farm && farm->product_capacity() > 0)
        products_.gather_at(point, at);
    if (!hungry_)
        return false;
    if (distance(ridge->position(), point) >= pour_reach)
        return false;
    if (!game)
        return false;
    const Water water_kind;
    const InventoryItemPtr water = find_water(game->inventory_manager(&water_kind));
    if (!water) {
        game->events().no_water(this);
        return false;
    }
    water->mark_removed();
    // The item must leave the inventory before update_fill() below, or the barrels would still
    // count it. The local pointer keeps the object alive meanwhile.
    game->purge_removed_items();
    pour(true);
    if (farm)
        farm->water_storage().update_fill();
    return true;
}

InventoryItemPtr Vegetation::find_water(InventoryManager* inventory)
{
    if (!inventory)
        return {};
    InventoryManager::ItemGroup* group = inventory->find_group("water");
    if (!group)
        return {};
    // Looked up with find(), so asking for water does not add an empty entry to the group.
    const auto it = group->items().find("water");
    if (it == group->items().end() || it->second.empty())
        return {};
    return it->second.front();
}

void Vegetation::drop_product(const math::Point2<int>& from, const boost::shared_ptr<Product>& product)
{
    Vira* farm = vira();
    if (!farm || !product)
        return;
    WayMap& map = farm->way_map();
    // The landing area reaches drop_range to both sides of the fall point, and from the ridge's
    // row down to drop_range below that point.
    const int x0 = map.node_at(from.x - drop_range, from.y).x;
    const int x1 = map.node_at(from.x + drop_range, from.y).x;
    const int y0 = map.node_at(from.x, ridge_->position().y).y;
    const int y1 = map.node_at(from.x, from.y + drop_range).y;
    // An empty or reversed range has no node to land on.
    if (x1 - x0 <= 0 || y1 - y0 <= 0)
        return;
    bool found = false;
    int column = 0;
    int row = 0;
    for (int attempt = 0; attempt < drop_tries && !found; ++attempt) {
        // The upper ends are excluded: columns from 10 to 14 give 10 to 13.
        column = x0 + rand() % (x1 - x0);
        row = y0 + rand() % (y1 - y0);
        found = map.is_free(column, row);
    }
    if (!found)
        return;
    const math::Point2<int> landing = map.node_position(column, row);
    product->set_position(landing);
    const int id = map.add_object(landing, product->radius(product->name()));
    // One controller is shared by the farm's list and the flying product, which also carries the
    // id of the object placed on the map at the landing point.
    auto controller = boost::make_shared<DropProductController>(from, landing);
    farm->controllers().push_back(controller);
    farm->add_flying_product(FlyingProduct(id, controller, product, this));
}

void Vegetation::grow_now()
{
    // Dropping the running delay makes the next product wait a full new one instead of the rest of
    // the old.
    product_timer_ = 0;
    products_.grow_product();
}

std::int32_t Vegetation::depth() const { return ridge_ ? ridge_->position().y : 0; }

} // namespace oxlin::brackenfold
