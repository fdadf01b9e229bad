#include "game/session/saved_games.h"

#include "game/session/game.h"
#include "oxlin/core/log.h"

#include <ostream>
#include "oxlin/files/file.h"

namespace oxlin::brackenfold {

SavedGames::SavedGames(const std::string& folder) : folder_(folder) {}

SavedGames::~SavedGames() = default;

std::string SavedGames::path(const std::string& name) const { return folder_ + "/" + name + ".game"; }

bool SavedGames::exists(const std::string& name) const
{
    return file_exists(path(name).c_str());
}

void SavedGames::new_game(const std::string& name)
{
    game_.reset();
    game_ = std::make_unique<Game>(name);
}

void SavedGames::load(const std::string& name)
{
    game_.reset();
    // The game has no saved form yet: nothing can be read, and the file stays for the version that can.
    if (exists(name))
        warning_log << "The saved game " << path(name) << " cannot be read yet" << std::endl;
}

void SavedGames::save() {}

void SavedGames::close() { game_.reset(); }

} // namespace oxlin::brackenfold
