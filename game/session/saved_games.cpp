#include "game/session/saved_games.h"

#include <exception>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "appframework/pak/damaged_data.h"
#include "game/session/saved_games_testing.h"
#include "oxlin/core/exception.h"
#include "oxlin/core/log.h"
#include "oxlin/files/file.h"
#include "oxlin/io/stream.h"
#include "kite_base/files/player_notices.h"
#include "kite_base/files/stored_files.h"
#include "kite_base/files/stored_files_testing.h"
#include "platform/win32/files.h"

namespace oxlin::brackenfold {

namespace {

const unsigned throwing_states = io::state_failed | io::state_short;

// The errors by which the save's readers refuse its bytes: the maker's exceptions (the stream's failures, a newer
// version, an unknown class id) and the runtime and domain errors of their checks (a name the tables do not hold).
// The same kinds the fuzz harnesses accept as refusals, so a hostile file reaches no other.
bool refused_by_reader(const std::exception& e)
{
    return dynamic_cast<const Exception*>(&e) != nullptr || dynamic_cast<const std::runtime_error*>(&e) != nullptr ||
           dynamic_cast<const std::domain_error*>(&e) != nullptr;
}

} // namespace

namespace testing {

void set_save_midway_hook(std::function<void()> hook)
{
    if (!hook) {
        kite::testing::set_write_midway_hook(nullptr);
        return;
    }
    kite::testing::set_write_midway_hook([hook = std::move(hook)](const std::string& path) {
        if (path.ends_with(".game"))
            hook();
    });
}

} // namespace testing

SavedGames::SavedGames(const std::string& folder) : folder_(folder) {}

SavedGames::~SavedGames() = default;

std::string SavedGames::path_of(const std::string& folder, const std::string& name)
{
    return folder + "/" + name + ".game";
}

bool SavedGames::exists(const std::string& name) const { return file_exists(path(name).c_str()); }

void SavedGames::new_game(const std::string& name)
{
    current_name_ = name;
    auto game = std::make_unique<Game>(name);
    game_ = std::move(game);
}

bool SavedGames::load(const std::string& name)
{
    current_name_ = name;
    game_.reset();
    game_ = std::make_unique<Game>();
    const std::string file = path(name);
    try {
        std::string bytes;
        if (!kite::read_whole_file(file, bytes))
            throw io::Failure("Cannot open " + file);
        std::stringbuf buffer(bytes);
        io::IStream stream;
        stream.init(&buffer);
        stream.set_name(file);
        stream.exceptions(throwing_states);
        stream.read_header();
        read_game(stream, *game_);
        if (stream.failed())
            stream.throw_failure_();
    } catch (const Kite::DamagedGameData&) {
        // The game's own data is what is damaged, not the save: the save stays where it is for a mended game.
        game_.reset();
        current_name_.clear();
        throw;
    } catch (const std::exception& e) {
        // Only the reader's own refusals prove the file damaged: its failures, a newer version, an unknown record
        // or a value out of its range. Anything else (a fault of the program or of the game's data) is not the
        // file's, and the file stays where it is for a mended game.
        if (!refused_by_reader(e)) {
            game_.reset();
            current_name_.clear();
            throw;
        }
        warning_log << "The saved game " << file << " cannot be read: " << e.what() << std::endl;
        game_.reset();
        current_name_.clear();
        // Kept aside rather than deleted: a newer version's save or a transient fault must not cost the game.
        // The player asked to continue it, so the player is told before anything else happens.
        if (kite::path_exists(file)) {
            std::string removed;
            const std::string kept = kite::keep_damaged_file(file, &removed);
            kite::tell_player("saved game unreadable " + file,
                              "Your saved game could not be read, so it cannot be continued." +
                                  (kept.empty() ? std::string(" The file could not be moved aside and is left as it "
                                                              "is: ") +
                                                      file
                                                : " It was kept aside as " + kept + ".") +
                                  kite::room_made_words(removed) + "\n\nPlay starts a new game.");
        }
    }
    return has_game();
}

void SavedGames::save()
{
    if (!game_)
        return;
    const std::string file = path(current_name_);
    try {
        std::stringbuf buffer;
        io::OStream stream;
        stream.init(&buffer);
        stream.set_name(file);
        stream.exceptions(throwing_states);
        stream.write_header();
        write_game(stream, *game_);
        if (stream.failed())
            stream.throw_failure_();
        std::error_code error;
        if (!kite::write_whole_file(file, buffer.str(), true, &error)) {
            kite::tell_save_failed(file, error);
            return;
        }
    } catch (const std::exception& e) {
        // The previous save stays as it was and the game stays held: the running day goes on with it.
        warning_log << "The game cannot be saved to " << file << ": " << e.what() << std::endl;
    }
}

void SavedGames::delete_current()
{
    if (!current_name_.empty())
        DeleteFileA(path(current_name_).c_str());
    current_name_.clear();
    game_.reset();
}

void SavedGames::close()
{
    current_name_.clear();
    game_.reset();
}

} // namespace oxlin::brackenfold
