#pragma once
// The overlay screen in which the player makes bouquets from the farm's products and sells them.
#include <boost/shared_ptr.hpp>

#include "oxlin/kite/gui/screens/basic_screen.h"

namespace oxlin::brackenfold {

class GameSession;

class BouquetsScreen : public kite::BasicScreen {
public:
    explicit BouquetsScreen(GameSession* session);
    ~BouquetsScreen() override;

    void on_escape() override;

    GameSession* session() const { return session_; }

private:
    GameSession* session_;
};

} // namespace oxlin::brackenfold
