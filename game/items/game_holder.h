#pragma once
// The small serialisable handle through which saved items (the box and barrel upgrades) refer back to their game.
// The game and those items share it through an oxlin::RefPtr, so a saved game carries one count block for it;
// after loading, the game points the holder at itself again. Its own body is a u32 0.
#include "oxlin/io/object.h"
#include "oxlin/io/ref_ptr.h"

namespace oxlin::brackenfold {

class FarmGame;

class GameHolder : public io::Object {
public:
    void save(io::OStream& stream) const override;
    // Reads and ignores the u32.
    void load(io::IStream& stream) override;

    FarmGame* game() const { return game_; }
    void set_game(FarmGame* game) { game_ = game; }

private:
    FarmGame* game_ = nullptr;
};

using GameHolderPtr = RefPtr<GameHolder>;

} // namespace oxlin::brackenfold
