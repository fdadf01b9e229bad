#include "game/screens/shop/shop_item_on_click_control.h"

namespace oxlin::brackenfold {

void ShopItemOnClickControl::notify_done()
{
    // The action may close the balloon that owns this control: call a copy.
    const boost::function<void()> on_done = on_done_;
    if (on_done)
        on_done();
}

} // namespace oxlin::brackenfold
