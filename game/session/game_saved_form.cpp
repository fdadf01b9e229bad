// The body of the ".game" file: the game's fields with every farm, town, the inventories, the helper and the item
// prototypes inside it, and the readers of every older version.
//
// Only containers with a defined order reach the file (maps and sets keyed by names), so the bytes depend on the
// game's state alone. Counts never size a container: elements are read one at a time until the stream fails.
#include "game/session/saved_games.h"

#include <boost/make_shared.hpp>

#include "game/helper/helper.h"
#include "game/items/quest_item.h"
#include "game/items/weapon.h"
#include "game/services/saved_flags.h"
#include "game/towns/simple_town.h"
#include "game/vira/ridge_rectangle_holder.h"
#include "game/vira/vira.h"
#include "oxlin/core/exception.h"
#include "oxlin/io/boost_registry.h"
#include "oxlin/io/stream.h"
#include "oxlin/utils/plain_names.h"

namespace oxlin::brackenfold {

namespace {

const std::uint32_t game_version = 3;

void write_string_set(io::OStream& stream, const std::set<std::string>& set)
{
    io::write_string_range(stream, set.begin(), set.end(), static_cast<std::uint32_t>(set.size()));
}

void read_string_set(io::IStream& stream, std::set<std::string>& set)
{
    set.clear();
    std::uint32_t count = 0;
    if (!io::read_count(stream, count))
        return;
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        std::string text;
        io::read_string(stream, text);
        if (stream.good())
            set.insert(std::move(text));
    }
}

// A failure seen so far ends the read before anything is built from broken data.
void check(io::IStream& stream)
{
    if (stream.failed())
        stream.throw_failure_();
}

} // namespace

void write_location_state(io::OStream& stream, const Game::LocationState& state)
{
    stream.write_pod(std::uint32_t{0});
    io::write_chars(stream, state.location_name);
    write_flag(stream, state.on_vira);
    write_flag(stream, state.in_town);
}

void read_location_state(io::IStream& stream, Game::LocationState& state)
{
    stream.read_pod<std::uint32_t>();
    io::read_string(stream, state.location_name);
    state.on_vira = read_flag(stream);
    state.in_town = read_flag(stream);
}

void write_game(io::OStream& stream, const Game& game)
{
    stream.write_pod(game_version);
    game.holder_.save(stream);
    io::write_chars(stream, game.name_);
    stream.write_pod(static_cast<std::uint32_t>(game.farms_.size()));
    for (const auto& [name, farm] : game.farms_)
        Vira::save(stream, *farm);
    stream.write_pod(static_cast<std::uint32_t>(game.towns_.size()));
    for (const auto& [name, town] : game.towns_)
        town->save(stream);
    write_location_state(stream, game.location_state_);
    write_inventory(stream, game.inventory_);
    // The weapon is one of the inventory's items: written as an item, it stays one object with one owner group.
    io::write_shared_ptr(stream, boost::static_pointer_cast<InventoryItem>(game.weapon_));
    stream.write_pod(game.money_);
    stream.write_pod(game.total_earned_);
    stream.write_pod(game.day_);
    stream.write_pod(game.exp_);
    stream.write_pod(game.level_);
    stream.write_pod(game.pending_level_ups_);
    write_string_set(stream, game.enabled_farms_);
    write_string_set(stream, game.enabled_towns_);
    io::write_string_int_map(stream, game.bug_items_left_);
    write_string_set(stream, game.reserved_names_);
    game.skills_.save(stream);
    game.skill_events_.save(stream);
    write_string_set(stream, game.marks_);
    game.tutorial_manager_.save(stream);
    write_flag(stream, game.comics_shown_);
    io::write_string_int_map(stream, game.bug_items_total_);
    write_flag(stream, game.helper_ != nullptr);
    if (game.helper_)
        game.helper_->save(stream);
    game.item_creator_.write_item_creator(stream);
}

void read_game(io::IStream& stream, Game& game)
{
    const std::uint32_t version = io::read_io_version(stream, "Game", game_version);
    game.holder_.load(stream);
    check(stream);
    if (!game.holder_)
        throw io::Failure("The saved game holds no game holder");
    // Items read below may reach their game through the holder.
    game.holder_->set_game(&game);
    io::read_string(stream, game.name_);

    game.farms_.clear();
    const std::uint32_t farm_count = stream.read_pod<std::uint32_t>();
    for (std::uint32_t i = 0; i < farm_count && stream.good(); ++i) {
        auto farm = boost::make_shared<Vira>(&game);
        Vira::load(stream, *farm);
        game.farms_[farm->name()] = farm;
    }
    game.towns_.clear();
    const std::uint32_t town_count = stream.read_pod<std::uint32_t>();
    for (std::uint32_t i = 0; i < town_count && stream.good(); ++i) {
        auto town = boost::make_shared<SimpleTown>(&game);
        town->load(stream);
        check(stream);
        game.towns_[town->name()] = town;
    }

    read_location_state(stream, game.location_state_);
    check(stream);
    // The location names a document and a farm.
    const std::string& location = game.location_state_.location_name;
    if (!location.empty() && !is_plain_name(location))
        throw io::Failure("The saved game's location is not a plain name: " + location);

    read_inventory(stream, game.inventory_);
    boost::shared_ptr<InventoryItem> weapon;
    io::read_shared_ptr(stream, weapon);
    game.weapon_ = boost::dynamic_pointer_cast<Weapon>(weapon);

    stream.read_pod(game.money_);
    game.total_earned_ = 0;
    if (version >= 1)
        stream.read_pod(game.total_earned_);
    if (game.total_earned_ < game.money_)
        game.total_earned_ = game.money_;
    stream.read_pod(game.day_);
    stream.read_pod(game.exp_);
    stream.read_pod(game.level_);
    stream.read_pod(game.pending_level_ups_);

    read_string_set(stream, game.enabled_farms_);
    read_string_set(stream, game.enabled_towns_);
    io::read_string_int_map(stream, game.bug_items_left_);
    read_string_set(stream, game.reserved_names_);
    check(stream);
    game.skills_.load(stream);
    game.skill_events_.load(stream);
    read_string_set(stream, game.marks_);
    game.tutorial_manager_.load(stream);
    game.comics_shown_ = read_flag(stream);
    game.bug_items_total_.clear();
    if (version >= 2)
        io::read_string_int_map(stream, game.bug_items_total_);

    game.helper_.reset();
    if (read_flag(stream) && stream.good()) {
        auto helper = boost::make_shared<Helper>();
        helper->load(stream);
        check(stream);
        game.helper_ = helper;
        // A helper saved on the farm comes back to the current farm, made when missing.
        if (game.location_state_.on_vira && !location.empty())
            helper->set_vira(game.vira(location).get());
    }
    check(stream);

    game.holder_->set_game(&game);
    game.item_creator_.init(game.holder_);
    for (const auto& [name, count] : game.bug_items_left_) {
        const QuestItem item(name);
        game.item_creator_.add_prototype(&item);
    }
    if (version >= 3)
        game.item_creator_.read_item_creator(stream);
    check(stream);

    RidgeRectangleHolder::set_current_location(location);
    game.set_mark_by_day_.apply(&game, game.day_);
    game.marks_.erase("debug");
    game.inventory_.purge_removed();
    if (!location.empty())
        game.vira(location)->inventory_manager().purge_removed();
}

} // namespace oxlin::brackenfold
