/*
 * Builds a town either from its quest file or from a saved record, and writes that record. Both
 * ways go through read_quest_file and apply_texts, and both of these check the name before it
 * becomes part of a path or text key. A load puts the quests in place before the quest manager's
 * state, because the manager points into them. Broken quest files raise an exception, while a bad
 * saved name fails the stream.
 */
#include "game/towns/town.h"

#include <cstdint>
#include <utility>

#include "appframework/pak/damaged_data.h"
#include "game/items/inventory_manager.h"
#include "oxlin/core/exception.h"
#include "oxlin/core/log.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/app/app_paths.h"
#include "kite_base/config/skin_settings.h"
#include "oxlin/utils/plain_names.h"

namespace oxlin::brackenfold {

namespace {

// The order of the fields is the record's format and must stay the same as in read_trader.
void write_trader(io::OStream& stream, const Trader& trader)
{
    stream.write_pod(std::uint32_t{0});
    io::write_chars(stream, trader.name);
    io::write_string_range(stream, trader.goods.begin(), trader.goods.end(),
                           static_cast<std::uint32_t>(trader.goods.size()));
    io::write_string_map(stream, trader.buy);
    io::write_string_map(stream, trader.sell);
}

void read_trader(io::IStream& stream, Trader& trader)
{
    // Starts from an empty trader, because the goods below are inserted into the set rather than
    // replacing it.
    trader = Trader();
    stream.read_pod<std::uint32_t>();
    io::read_string(stream, trader.name);
    std::vector<std::string> goods;
    io::read_string_vector(stream, goods);
    trader.goods.insert(goods.begin(), goods.end());
    io::read_string_map(stream, trader.buy);
    io::read_string_map(stream, trader.sell);
}

} // namespace

void Trader::collect_goods(InventoryManager& inventory, Goods& out) const
{
    out.clear();
    for (const auto& [type, item_name] : buy) {
        InventoryManager::ItemGroup* group = inventory.find_group(type.c_str());
        if (!group)
            continue;
        const auto items = group->items().find(item_name);
        if (items == group->items().end())
            continue;
        // Two goods kinds may name the same item, so the items are appended to what is already
        // collected under that name.
        auto& collected = out[item_name];
        collected.insert(collected.end(), items->second.begin(), items->second.end());
    }
}

// The manager receives this while the town is still being built: the members declared after it do
// not exist yet at that point.
Town::Town(TownGame* game, const std::string& name) : game_(game), name_(name), quest_manager_(this)
{
    read_quest_file();
    apply_texts();
}

Town::Town(TownGame* game) : game_(game), quest_manager_(this) {}

Town::~Town() = default;

bool Town::menu_requested() const { return menu_requested_; }
void Town::request_menu() { menu_requested_ = true; }
void Town::clear_menu_request() { menu_requested_ = false; }
void Town::update(float dt) { (void)dt; }
void Town::create_stat_control(kite::Control* parent) { (void)parent; }
void Town::release_stat_control() {}

void Town::read_quest_file()
{
    // Tested before the path is built. Such a town goes on with no quests from a file instead of
    // stopping the game.
    if (!is_plain_name(name_)) {
        warning_log << "town \"" << name_ << "\": not a plain name, so no quest file or texts are read" << std::endl;
        return;
    }
    const std::string path = kite::location_quests_path(name_);
    quests_.load(path);
    // The town's errands are the game's own data: one that does not parse is damage, never a town without them.
    if (!quests_.load_failure().empty()) {
        const std::string message = Kite::damaged_document_message(path, quests_.load_failure());
        error_log << message << std::endl;
        throw Kite::DamagedGameData(message);
    }
}

void Town::apply_texts()
{
    // Silent for a name that is not plain, since read_quest_file has already logged it. A town
    // "hill" takes its texts from "root/quests/hill".
    if (is_plain_name(name_))
        quests_.apply_texts(skin_text_path(), "root/quests/" + name_);
}

void Town::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    io::write_chars(stream, name_);
    stream.write_pod(static_cast<std::uint32_t>(traders_.size()));
    for (const auto& [key, trader] : traders_) {
        // Stops at the first failed write rather than going through the remaining traders.
        if (!stream.good())
            return;
        io::write_chars(stream, key);
        write_trader(stream, trader);
    }
    quests_.write(stream);
    quest_manager_.save(stream);
}

void Town::load(io::IStream& stream)
{
    stream.read_pod<std::uint32_t>();
    std::string name;
    io::read_string(stream, name);
    // A name from a failed read must not be judged, or the stream would get a misleading message
    // about it.
    if (!stream.good())
        return;
    if (!is_plain_name(name)) {
        // The name would become the quest file's path and the text keys.
        const TextualErrorInfo info("a town name in the saved game is not a plain name; it would name the quest "
                                    "file and the quest text keys");
        stream.add_state(io::state_failed, &info);
        return;
    }
    // Up to here a refused record leaves the town as it was. From here on the old state is
    // replaced piece by piece, so a later failure leaves it half loaded.
    name_ = name;
    // The manager points into the quests that the progress record replaces: it must not outlive them, also when
    // the record fails half-way.
    quest_manager_.reset();
    traders_.clear();
    std::uint32_t count = 0;
    if (!io::read_count(stream, count))
        return;
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        std::string key;
        Trader trader;
        io::read_string(stream, key);
        read_trader(stream, trader);
        // Only a trader read to its end is kept. If a key is repeated, the later one wins.
        if (stream.good())
            traders_[key] = std::move(trader);
    }
    if (!stream.good())
        return;
    quests_.read(stream);
    if (!stream.good())
        return;
    // Comes after the saved progress and before the manager's state, which needs the full set of
    // quests. Damaged quest data leaves load as an exception, not as a failed stream.
    read_quest_file();
    quest_manager_.load(stream);
    if (!stream.good())
        return;
    apply_texts();
}

} // namespace oxlin::brackenfold
