#pragma once
// The shop entry of the ridges and the seedlings (catalogue key "ridges"). So far the least the catalogue and the
// shop panel need: a fresh entry per rebuild that offers nothing, so the panel lists it and a press on it opens no
// dialog; its pictures, dialog and purchase come with the entry itself.
#include <string>

#include "game/shop/shop_item.h"

namespace oxlin::brackenfold {

class RidgesShopItem : public ShopItem {
public:
    explicit RidgesShopItem(Game* game) : game_(game) {}

    Game* game() const { return game_; }
    const std::wstring& name() const override { return name_; }
    int price() const override { return 0; }
    std::shared_ptr<Kite::Image> image() const override { return nullptr; }
    const std::wstring& description() const override { return description_; }
    bool is_busy() const override { return false; }
    ShopItemPtr clone() const override;
    int cursor_kind() const override { return 1; }

private:
    Game* game_;
    std::wstring name_;
    std::wstring description_;
};

} // namespace oxlin::brackenfold
