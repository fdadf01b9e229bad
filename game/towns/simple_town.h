#pragma once
// The town of a location: its talkers and the game's quests given there. So far a town is its name and the answer
// of its quests; the quest manager, the talkers and their saved records come with the towns themselves.
#include <string>

namespace oxlin::brackenfold {

class Game;

class SimpleTown {
public:
    SimpleTown(Game* game, const std::string& name) : game_(game), name_(name) {}
    SimpleTown(const SimpleTown&) = delete;
    SimpleTown& operator=(const SimpleTown&) = delete;

    Game* game() const { return game_; }
    const std::string& name() const { return name_; }
    // Whether the town's quest manager has every quest done.
    bool all_quests_done() const;

private:
    friend struct SimpleTownAccess;
    Game* game_;
    std::string name_;
    bool quests_done_ = true;
};

} // namespace oxlin::brackenfold
