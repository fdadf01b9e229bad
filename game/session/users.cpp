#include "game/session/users.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>

#include "oxlin/core/log.h"
#include "oxlin/files/file_system.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/app/app_paths.h"
#include "kite_base/files/player_notices.h"
#include "kite_base/files/stored_files.h"
#include "platform/files/paths.h"
#include "platform/win32.h"

namespace oxlin::brackenfold {

namespace {

// The profile files are named with the program's own separators; the file layer below reads them as they are.
// Every profile file has nothing after its body: left-over bytes are damage.
bool read_file(const std::string& path, const std::function<void(io::IStream&)>& body)
{
    return kite::read_object_file(platform::native_path(path), body, true);
}

// A write that fails tells the player (once a run); the file before it stays whole.
bool write_file(const std::string& path, const std::function<void(io::OStream&)>& body)
{
    std::error_code error;
    if (kite::write_object_file(platform::native_path(path), body, &error))
        return true;
    kite::tell_save_failed(platform::native_path(path), error);
    return false;
}

std::string profile_folder_path(const std::string& folder) { return kite::profiles_dir() + "/" + folder; }

bool folder_exists(const std::string& folder)
{
    const DWORD attributes = GetFileAttributesA(profile_folder_path(folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES;
}

// A profile folder that is a link is removed as a link: the folder it points to is not ours to empty (and
// delete_tree, which passes over links inside, would walk into it from the top).
void delete_profile_folder(const std::string& folder)
{
    const std::string path = profile_folder_path(folder);
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(platform::native_path(path), error))) {
        std::filesystem::remove(platform::native_path(path), error);
        return;
    }
    delete_tree(path.c_str());
}

std::uint64_t folder_number(const std::string& folder)
{
    std::uint64_t n = 0;
    for (const char c : folder)
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    return n;
}

// The profile folders on the disk, by number: what a damaged list is rebuilt from.
std::vector<std::string> profile_folders_on_disk()
{
    namespace fs = std::filesystem;
    std::vector<std::string> folders;
    std::error_code ec;
    for (fs::directory_iterator it(platform::native_path(kite::profiles_dir()), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code status_error;
        if (is_profile_folder(name) && fs::is_directory(it->symlink_status(status_error)))
            folders.push_back(name);
    }
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return folder_number(a) < folder_number(b); });
    return folders;
}

std::string kept_as(const std::string& kept, const std::string& removed)
{
    return kept.empty() ? std::string(" It could not be moved aside, so it stays as it is.")
                        : " The damaged file was kept as " + kept + "." + kite::room_made_words(removed);
}

} // namespace

bool is_profile_folder(std::string_view folder)
{
    if (folder.empty() || folder.size() > 10)
        return false;
    return std::all_of(folder.begin(), folder.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string user_dat_path(const std::string& folder) { return kite::migrated_profile_file(folder + "/user.dat"); }

// ---- User ------------------------------------------------------------------------------------------------------

User::User(const std::string& name, const std::string& folder) : name_(name), folder_(folder) {}

bool User::has_flag(const std::string& name) const { return flags_.count(name) != 0; }
void User::add_flag(const std::string& name) { flags_.insert(name); }
void User::remove_flag(const std::string& name) { flags_.erase(name); }

void User::write(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    io::write_string_range(stream, flags_.begin(), flags_.end(), static_cast<std::uint32_t>(flags_.size()));
}

bool User::read(io::IStream& stream)
{
    stream.read_pod<std::uint32_t>(); // the version: every version has the same body
    std::uint32_t count = 0;
    if (!io::read_count(stream, count))
        return false;
    std::set<std::string> flags;
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        std::string flag;
        io::read_string(stream, flag);
        if (stream.good())
            flags.insert(std::move(flag));
    }
    if (!stream.good())
        return false;
    flags_ = std::move(flags);
    return true;
}

// ---- UserList --------------------------------------------------------------------------------------------------

struct UserList::Impl {
    std::vector<std::pair<std::string, std::string>> entries;
    std::uint32_t next_folder = 0;
    std::set<std::string> names;
    std::string last_user;

    void read()
    {
        std::uint32_t next = 0;
        std::vector<std::pair<std::string, std::string>> read_entries;
        const std::string path = kite::users_id_path();
        const bool ok = read_file(path, [&](io::IStream& stream) {
            stream.read_pod(next);
            std::uint32_t count = 0;
            if (!io::read_count(stream, count))
                return;
            for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
                std::pair<std::string, std::string> entry;
                io::read_string(stream, entry.first);
                io::read_string(stream, entry.second);
                if (stream.good())
                    read_entries.push_back(std::move(entry));
            }
        });
        if (!ok) {
            // Missing is a first start; anything else there is a damaged list, which must not cost a profile.
            if (kite::path_exists(path))
                recover(path);
            return;
        }
        entries.clear();
        names.clear();
        next_folder = next;
        for (auto& entry : read_entries) {
            // A folder that is not a plain number could name a place outside the profiles folder: such an entry
            // never reaches a file operation.
            if (!is_profile_folder(entry.second)) {
                warning_log << "users.id: the profile \"" << entry.first << "\" with the folder \"" << entry.second
                            << "\" is dropped" << std::endl;
                continue;
            }
            note_folder(entry.second);
            names.insert(entry.first);
            entries.push_back(std::move(entry));
        }
    }

    // A new profile must never be given a listed folder (and the saved games in it).
    void note_folder(const std::string& folder)
    {
        const std::uint64_t number = folder_number(folder);
        if (number < std::numeric_limits<std::uint32_t>::max() && number >= next_folder)
            next_folder = static_cast<std::uint32_t>(number + 1);
    }

    // The damaged list is kept aside and made again from the profile folders, so that every saved game stays
    // reachable. The names were only in the list: each found profile gets a name that says it was recovered.
    void recover(const std::string& path)
    {
        std::string removed;
        const std::string kept = kite::keep_damaged_file(path, &removed);
        entries.clear();
        names.clear();
        next_folder = 0;
        std::string found;
        int number = 0;
        for (const std::string& folder : profile_folders_on_disk()) {
            std::string name;
            do
                name = "Player " + std::to_string(++number) + " (recovered)";
            while (names.count(name) != 0);
            note_folder(folder);
            names.insert(name);
            entries.emplace_back(name, folder);
            found += "\n" + name;
        }
        // Written at once only when the damaged file is out of the way; otherwise the next change writes it.
        if (!kept.empty())
            save();
        std::string text = "The list of players could not be read." + kept_as(kept, removed);
        if (entries.empty())
            text += "\n\nNo player's folder was found, so the game starts with no players.";
        else
            text += "\n\nThe players were found again from their folders, with their saved games, under these "
                    "names:" +
                    found;
        kite::tell_player("users.id damaged", text);
    }

    void save() const
    {
        write_file(kite::users_id_path(), [this](io::OStream& stream) {
            stream.write_pod(next_folder);
            stream.write_pod(static_cast<std::uint32_t>(entries.size()));
            for (const auto& [name, folder] : entries) {
                io::write_chars(stream, name);
                io::write_chars(stream, folder);
            }
        });
    }

    bool folder_in_use(const std::string& folder) const
    {
        return std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.second == folder; }) ||
               folder_exists(folder);
    }

    std::vector<std::pair<std::string, std::string>>::iterator find(const std::string& name)
    {
        return std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; });
    }
};

UserList::UserList() : impl_(std::make_unique<Impl>())
{
    // The temporaries of writes that a killed run left behind are never read; they go before anything else.
    kite::remove_stale_temporaries(platform::native_path(kite::profiles_dir()), 1);
    impl_->read();
}

UserList::~UserList() = default;

const std::set<std::string>& UserList::names() const { return impl_->names; }

bool UserList::has_user(const std::string& name) const { return impl_->names.count(name) != 0; }

const std::vector<std::pair<std::string, std::string>>& UserList::entries() const { return impl_->entries; }

std::uint32_t UserList::next_folder() const { return impl_->next_folder; }

boost::shared_ptr<User> UserList::create_user(const std::string& name)
{
    // A number whose folder is there already (left by a list that was lost) is passed over, so that no new
    // profile inherits an old one's saves. The bound only matters for a profiles folder full of numbers.
    std::string folder = std::to_string(impl_->next_folder++);
    for (int tries = 0; impl_->folder_in_use(folder) && tries < 100000; ++tries)
        folder = std::to_string(impl_->next_folder++);
    boost::shared_ptr<User> user(new User(name, folder));
    impl_->entries.emplace_back(name, folder);
    impl_->names.insert(name);
    impl_->save();
    return user;
}

boost::shared_ptr<User> UserList::load_user(const std::string& name)
{
    const auto entry = impl_->find(name);
    if (entry == impl_->entries.end())
        return {};
    boost::shared_ptr<User> user(new User(entry->first, entry->second));
    const bool ok = read_file(user_dat_path(user->folder()), [&user](io::IStream& stream) {
        if (!user->read(stream))
            stream.add_state(io::state_failed);
    });
    if (!ok) {
        // The profile keeps its folder and saved games; only its flags are lost. A damaged file is kept aside
        // and the player told; a missing one (a profile never saved) is simply made.
        OutputDebugStringA(("\nRecreate User: " + name + "\n\n").c_str());
        const std::string path = platform::native_path(user_dat_path(entry->second));
        if (kite::path_exists(path)) {
            std::string removed;
            const std::string kept = kite::keep_damaged_file(path, &removed);
            kite::tell_player("user.dat damaged " + entry->second,
                              "The settings of the player \"" + name + "\" could not be read." +
                                  kept_as(kept, removed) +
                                  "\n\nThe saved game is kept; the game's hints will be shown again.");
            if (kept.empty())
                return boost::shared_ptr<User>(new User(entry->first, entry->second));
        }
        user.reset(new User(entry->first, entry->second));
        save_user(user);
    }
    return user;
}

void UserList::remove_user(const std::string& name)
{
    const auto entry = impl_->find(name);
    if (entry != impl_->entries.end()) {
        const std::string folder = entry->second;
        *entry = std::move(impl_->entries.back());
        impl_->entries.pop_back();
        // A list edited by hand may give two profiles one folder: it goes with the last of them only.
        const bool shared = std::any_of(impl_->entries.begin(), impl_->entries.end(),
                                        [&folder](const auto& e) { return e.second == folder; });
        if (!shared && is_profile_folder(folder))
            delete_profile_folder(folder);
        if (impl_->find(name) == impl_->entries.end())
            impl_->names.erase(name);
    }
    impl_->save();
}

void UserList::save_user(const boost::shared_ptr<User>& user)
{
    if (!user || !is_profile_folder(user->folder()))
        return;
    write_file(user_dat_path(user->folder()), [&user](io::OStream& stream) { user->write(stream); });
}

std::string UserList::last_user()
{
    std::string name;
    if (!read_file(kite::last_logged_user_path(), [&name](io::IStream& stream) { io::read_string(stream, name); }))
        name.clear();
    impl_->last_user = name;
    return impl_->last_user;
}

void UserList::set_last_user(const std::string& name)
{
    impl_->last_user = name;
    write_file(kite::last_logged_user_path(), [&name](io::OStream& stream) { io::write_chars(stream, name); });
}

} // namespace oxlin::brackenfold
