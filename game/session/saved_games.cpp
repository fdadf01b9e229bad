#include "game/session/saved_games.h"

#include <exception>
#include <ostream>
#include <sstream>

#include "game/session/saved_games_testing.h"
#include "oxlin/core/exception.h"
#include "oxlin/core/log.h"
#include "oxlin/files/file.h"
#include "oxlin/io/stream.h"
#include "kite_base/files/stored_files.h"
#include "platform/win32/files.h"

namespace oxlin::brackenfold {

namespace {

std::function<void()>& midway_hook()
{
    static std::function<void()> hook;
    return hook;
}

const unsigned throwing_states = io::state_failed | io::state_short;

bool write_all(HANDLE file, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const DWORD chunk = count > 0x10000000u ? 0x10000000u : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!WriteFile(file, bytes, chunk, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        count -= written;
    }
    return true;
}

// The bytes go to the temporary beside the save, reach the disk, and only then replace the save.
bool replace_file(const std::string& path, const std::string& bytes)
{
    const std::string temp = path + ".tmp";
    HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const std::size_t half = bytes.size() / 2;
    bool ok = write_all(file, bytes.data(), half);
    if (ok && midway_hook())
        midway_hook()();
    ok = ok && write_all(file, bytes.data() + half, bytes.size() - half);
    ok = ok && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    ok = ok && MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileA(temp.c_str());
    return ok;
}

} // namespace

namespace testing {

void set_save_midway_hook(std::function<void()> hook) { midway_hook() = std::move(hook); }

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
    } catch (const std::exception& e) {
        warning_log << "The saved game " << file << " cannot be read: " << e.what() << std::endl;
        game_.reset();
        current_name_.clear();
        // Kept aside rather than deleted: a newer version's save or a transient fault must not cost the game.
        if (exists(name) && !MoveFileExA(file.c_str(), (file + ".bad").c_str(), MOVEFILE_REPLACE_EXISTING))
            warning_log << "The unreadable save " << file << " cannot be moved aside" << std::endl;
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
        if (!replace_file(file, buffer.str()))
            throw io::Failure("Cannot write " + file);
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
