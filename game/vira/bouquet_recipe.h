#pragma once
// One recipe of a location's bouquet set: the product names an order asks for, kept current by the holder on the
// recipe's property node.
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "kite_base/properties/kite_property_holder.h"

namespace oxlin::brackenfold {

struct BouquetRecipe {
    std::vector<std::string> products;
    boost::shared_ptr<kite::KitePropertyHolder> holder;
};

} // namespace oxlin::brackenfold
