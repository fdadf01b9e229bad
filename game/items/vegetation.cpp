#include "game/items/vegetation.h"

#include <boost/make_shared.hpp>

namespace oxlin::brackenfold {

InventoryItemPtr Vegetation::clone() const { return boost::make_shared<Vegetation>(name_); }

} // namespace oxlin::brackenfold
