#pragma once
// The player's helper: the farm hand a quest or the shop gives the game, who gathers products and waters plants
// on the farm. So far it is only the fact of having one, which quests give, take and record in their farm
// snapshot; its walk, brain and saved form come with the helper itself.
namespace oxlin::brackenfold {

class Helper {
public:
    Helper();
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    virtual ~Helper();
};

} // namespace oxlin::brackenfold
