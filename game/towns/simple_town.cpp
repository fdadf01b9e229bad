/*
 * Links a town to its statistics panel by carrying the panel's menu request into the town's own
 * flag. The request is read before the panel ticks, so a press noticed during a tick reaches the
 * town at the next update. The saved record leaves the panel out.
 */
#include "game/towns/simple_town.h"

#include <cstdint>

#include "oxlin/io/stream.h"

namespace oxlin::brackenfold {

TownStatPanel::Maker& TownStatPanel::maker()
{
    // Built on the first call, so it can be filled before main whatever the order of static
    // initialisation.
    static Maker maker;
    return maker;
}

SimpleTown::SimpleTown(TownGame* game, const std::string& name) : Town(game, name) {}

SimpleTown::SimpleTown(TownGame* game) : Town(game) {}

SimpleTown::~SimpleTown() { release_stat_control(); }

bool SimpleTown::menu_requested() const { return Town::menu_requested(); }

void SimpleTown::request_menu() { Town::request_menu(); }

void SimpleTown::clear_menu_request()
{
    Town::clear_menu_request();
    // A request left standing in the panel would raise the town's flag again at the next update.
    if (stat_control_)
        stat_control_->clear_menu_request();
}

void SimpleTown::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    Town::save(stream);
}

void SimpleTown::load(io::IStream& stream)
{
    stream.read_pod<std::uint32_t>();
    if (stream.good())
        Town::load(stream);
}

void SimpleTown::update(float dt)
{
    if (stat_control_ && stat_control_->is_menu_requested() && !Town::menu_requested())
        Town::request_menu();
    if (stat_control_)
        stat_control_->tick(dt);
}

void SimpleTown::create_stat_control(kite::Control* parent)
{
    // Without a parent or a maker, the panel already held stays.
    if (!parent || !TownStatPanel::maker())
        return;
    std::unique_ptr<TownStatPanel> panel = TownStatPanel::maker()(parent, game());
    // The old panel goes here, after the new one was made.
    stat_control_.swap(panel);
}

void SimpleTown::release_stat_control() { stat_control_.reset(); }

} // namespace oxlin::brackenfold
