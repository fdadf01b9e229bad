#pragma once
// The strip of sell slots for the products of the farm's storage. The owner is told of every product sold.
//
// So far the least the bouquets screen needs: the strip keeps one slot per stored product, rebuilt on request,
// and can be disabled; the slots' pictures and the selling come with the strip itself.
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "oxlin/kite/gui/controls/control.h"

namespace oxlin::brackenfold {

class Game;
class Product;

class SellProductsControl : public kite::Control {
public:
    using OnSold = boost::function<void(const boost::shared_ptr<Product>&)>;

    SellProductsControl(Game* game, const OnSold& on_sold);
    ~SellProductsControl() override;

    // One slot per product of the current farm's storage.
    void rebuild_slots();
    const std::vector<boost::shared_ptr<Product>>& slots() const { return slots_; }
    int rebuilds() const { return rebuilds_; }

private:
    Game* game_;
    OnSold on_sold_;
    std::vector<boost::shared_ptr<Product>> slots_;
    int rebuilds_ = 0;
};

} // namespace oxlin::brackenfold
