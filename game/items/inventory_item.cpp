/*
 * Streams the base part of an item's record, which carries the removed flag through a save.
 */
#include "game/items/inventory_item.h"

#include "oxlin/io/stream.h"

namespace oxlin::brackenfold {

void InventoryItem::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    stream.write_pod(static_cast<std::uint8_t>(removed_ ? 1 : 0));
}

void InventoryItem::load(io::IStream& stream)
{
    stream.read_pod<std::uint32_t>();
    // Any nonzero byte counts as removed.
    removed_ = stream.read_pod<std::uint8_t>() != 0;
}

} // namespace oxlin::brackenfold
