/*
 * Registers the holder with the object factory under its class name and streams its fixed body.
 * The game pointer is not written, and load leaves it as it was.
 */
#include "game/items/game_holder.h"

#include <cstdint>

#include "oxlin/io/factory.h"
#include "oxlin/io/stream.h"

OX_FACTORY_NAME(oxlin::brackenfold::GameHolder, "class oxlin::brackenfold::GameHolder")

namespace oxlin::brackenfold {

namespace {

oxlin::Factory<GameHolder, 2> game_holder_factory(oxlin::factory_name<GameHolder>());

} // namespace

void GameHolder::save(io::OStream& stream) const { stream.write_pod(std::uint32_t{0}); }

void GameHolder::load(io::IStream& stream) { stream.read_pod<std::uint32_t>(); }

} // namespace oxlin::brackenfold
