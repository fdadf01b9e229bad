#pragma once
// The bouquet tests' fixture: the shop's game with a bouquet set on location_1 (recipe 1 asks for three
// "p_romashka_1", recipe 2 for "rose; tulip; rose"), the products' table (prices 10, 20 and 30) and 20 x 20
// pictures, and the three layout points of an order of three: (0, 0), (40, 0) and (80, 0).
#include <string>

#include <boost/make_shared.hpp>

#include "game/items/product.h"
#include "game/vira/bouquet_data.h"
#include "game/vira/bouquet_data_testing.h"
#include "tests/game/shop/shop_support.h"

namespace bouquet_test {

class Bouquets : public shop_test::Shop {
protected:
    void SetUp() override
    {
        oxlin::brackenfold::testing::reset_bouquet_layout();
        Shop::SetUp();
    }
    void before_game() override
    {
        write_table("product",
                    R"(<products><p_romashka_1 price="10"/><rose price="20"/><tulip price="30"/></products>)");
        auto& tables = oxlin::kite::testing_tables(oxlin::kite::get_skin());
        for (const char* name : {"p_romashka_1", "rose", "tulip"})
            tables.add_image(std::string("root/products/") + name, flat_png(name, 20, 20, 0xFFFFFF00));
        for (int k = 1; k <= 3; ++k)
            tables.set_value("root/bouquets_screen/bouquet_points/c3/p" + std::to_string(k), "position",
                             std::to_wstring((k - 1) * 40) + L" 0");
    }
    void TearDown() override
    {
        Shop::TearDown();
        oxlin::brackenfold::testing::reset_bouquet_layout();
    }
    std::string common_properties() override
    {
        return R"(<locations><location_1><bouquet_set bouquet_count="2">
<bouquet.00001 bouquet="p_romashka_1; p_romashka_1; p_romashka_1"/><bouquet.00002 bouquet="rose; tulip; rose"/>
</bouquet_set></location_1></locations>)";
    }

    // A product of the name in the farm's storage.
    boost::shared_ptr<oxlin::brackenfold::Product> stored(const std::string& name)
    {
        auto product = boost::make_shared<oxlin::brackenfold::Product>();
        product->set_kind(name);
        game->add_item(product);
        return product;
    }
    int stored_count(const std::string& name)
    {
        oxlin::brackenfold::Product sample;
        sample.set_kind(name);
        return farm().inventory_manager().count(&sample);
    }
};

} // namespace bouquet_test
