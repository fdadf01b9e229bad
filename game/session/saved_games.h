#pragma once
// The saved games of one profile: the file name + ".game" in the profile's folder, and the one game of the profile
// that is held in memory, with the layout of the file's body (write_game, read_game).
//
// A save is whole or nothing (kite_base/files/stored_files.h): a failure or a killed process leaves the previous
// save as it was, and a failure is told to the player once a run. A save that cannot be read (damaged, or written
// by a newer version) is moved aside to "<name>.game.bad" rather than deleted, so the player's file survives, and
// the player is told at once; the next Play starts a new game as it would without a file.
#include <memory>
#include <string>

#include "game/session/game.h"

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold {

class SavedGames {
public:
    // The profile's folder (the profiles folder + "/" + the profile's folder).
    explicit SavedGames(const std::string& folder);
    // Deletes the held game without saving it.
    ~SavedGames();
    SavedGames(const SavedGames&) = delete;
    SavedGames& operator=(const SavedGames&) = delete;

    const std::string& folder() const { return folder_; }
    // folder + "/" + name + ".game".
    static std::string path_of(const std::string& folder, const std::string& name);
    std::string path(const std::string& name) const { return path_of(folder_, name); }
    // Whether the saved file of that game name exists, whatever it holds.
    bool exists(const std::string& name) const;

    // Replaces the held game (deleting it unsaved) by a new game of that name.
    void new_game(const std::string& name);
    // Replaces the held game by the saved one; true when a game is held afterwards. A file its readers refuse is
    // moved aside (beside the copies kept before) and no game is held. Anything else met on the way, damaged game
    // data (a location's document, a picture the manifest lacks) above all, leaves the file where it is and goes
    // on: Kite::DamagedGameData for the data.
    bool load(const std::string& name);
    // Writes the held game whole or not at all; a failure is told to the player, the previous save stays and the
    // game stays held. Without a game nothing happens.
    void save();
    // Deletes the save file of the current name and the held game.
    void delete_current();
    // Deletes the held game; no file is touched.
    void close();

    // Null when no game is held.
    Game* game() const { return game_.get(); }
    bool has_game() const { return game_ != nullptr; }
    const std::string& current_name() const { return current_name_; }

private:
    std::string folder_;
    std::unique_ptr<Game> game_;
    std::string current_name_;
};

// The body of the ".game" file, version 3 (the stream's header is the caller's).
void write_game(io::OStream& stream, const Game& game);
// Reads a body of versions 0 to 3 into a game made for loading; a newer version throws io::IOVersionException,
// broken data io::Failure.
void read_game(io::IStream& stream, Game& game);
// The location record: u32 0, the location's name, on the farm, in the town.
void write_location_state(io::OStream& stream, const Game::LocationState& state);
void read_location_state(io::IStream& stream, Game::LocationState& state);

} // namespace oxlin::brackenfold
