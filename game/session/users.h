#pragma once
// The players' profiles: `User` is one profile (its name, its folder under the profiles folder and the one-time
// hints and events already shown to that player), `UserList` the list of profiles with the name of the one used
// last. The list lives in "/users.id", the last name in "/last_logged_user.dat" and each profile's flags in
// "/user.dat" of its folder; all are object-stream files, written whole through a temporary file.
//
// A profile folder is always the decimal text of a number (1 to 10 digits): an entry of "/users.id" with any other
// folder is dropped when the file is read, so a name read from a file never becomes a path outside the profiles
// folder. A profile whose "/user.dat" cannot be read keeps its folder (and the saved games in it) and starts again
// without flags; the damaged file is kept as "/user.dat.bad" and the player told.
//
// A "/users.id" that is there but cannot be read (cut short, damaged counts, empty, a folder or anything but a
// file) is kept as "/users.id.bad" and the list made again from the profile folders on the disk, so that no saved
// game becomes unreachable. The names were only in the list: each profile found is listed as "Player N
// (recovered)". The player is told once. A write that fails is told once per run.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold {

class User {
public:
    User(const std::string& name, const std::string& folder);

    const std::string& name() const { return name_; }
    std::string folder() const { return folder_; }

    bool has_flag(const std::string& name) const;
    void add_flag(const std::string& name);
    void remove_flag(const std::string& name);
    const std::set<std::string>& flags() const { return flags_; }

    // The body of "/user.dat": version 0, then the flags in ascending order. read replaces the flags only when
    // the whole body could be read.
    void write(io::OStream& stream) const;
    bool read(io::IStream& stream);

private:
    std::string name_;
    std::string folder_;
    std::set<std::string> flags_;
};

class UserList {
public:
    // Removes the temporaries a killed run left in the profiles folder, then reads "/users.id" (a missing file is
    // an empty list, a damaged one is recovered as above).
    UserList();
    ~UserList();
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    const std::set<std::string>& names() const;
    bool has_user(const std::string& name) const;

    // A new profile under the next free folder number; listed and saved in "/users.id" at once. Its folder and
    // "/user.dat" appear when it is first saved.
    boost::shared_ptr<User> create_user(const std::string& name);
    // The profile of the first entry with that name, empty when there is none. A "/user.dat" that is missing or
    // cannot be read is written afresh without flags, in the same folder.
    boost::shared_ptr<User> load_user(const std::string& name);
    // Deletes the first entry with that name and its folder; "/users.id" is written in any case.
    void remove_user(const std::string& name);
    // Writes the profile's "/user.dat" (making its folders).
    void save_user(const boost::shared_ptr<User>& user);

    // Reads "/last_logged_user.dat" again (empty when it cannot be read).
    std::string last_user();
    void set_last_user(const std::string& name);

    // The profiles as (name, folder), in file order, and the number the next new profile's folder gets.
    const std::vector<std::pair<std::string, std::string>>& entries() const;
    std::uint32_t next_folder() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// 1 to 10 decimal digits.
bool is_profile_folder(std::string_view folder);
// profiles_dir + "/" + folder + "/user.dat", copied first from the older profiles folder when only that one holds
// it. The folder must pass is_profile_folder.
std::string user_dat_path(const std::string& folder);

} // namespace oxlin::brackenfold
