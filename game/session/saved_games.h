#pragma once
// The saved games of one profile: the file name + ".game" in the profile's folder, and the one game of the profile
// that is held in memory. So far a game has no saved form: a new game is made in memory, saving writes nothing,
// and loading makes no game and leaves the file where it is, so no player's save is lost before it can be read.
#include <memory>
#include <string>

namespace oxlin::brackenfold {

class Game;

class SavedGames {
public:
    // The profile's folder (the profiles folder + "/" + the profile's folder).
    explicit SavedGames(const std::string& folder);
    ~SavedGames();
    SavedGames(const SavedGames&) = delete;
    SavedGames& operator=(const SavedGames&) = delete;

    const std::string& folder() const { return folder_; }
    // folder + "/" + name + ".game".
    std::string path(const std::string& name) const;
    // Whether the saved file of that game name exists.
    bool exists(const std::string& name) const;

    // Replaces the held game (deleting it unsaved) by a new game of that name.
    void new_game(const std::string& name);
    // Replaces the held game by the saved one; no game is held when it cannot be read.
    void load(const std::string& name);
    // Writes the held game; failures are swallowed.
    void save();
    // Deletes the held game without saving it.
    void close();

    // Null when no game is held.
    Game* game() const { return game_.get(); }

private:
    std::string folder_;
    std::unique_ptr<Game> game_;
};

} // namespace oxlin::brackenfold
