#pragma once
// A watch on one file on the disk: it remembers the file's last-write time and calls its callback when a later
// check finds another time. Resources hold one per file they were read from, and the group resource manager's
// refresh checks them, so that a picture or a font edited while the game runs is read again in place.
//
// Only loose files have a last-write time here: a file inside a pak archive answers 0 to the first query and
// every later one, so it never counts as changed.
#include <cstdint>
#include <functional>
#include <string>

namespace Kite {

class FileChangeWatch {
public:
    using Callback = std::function<void()>;

    // Stores the path and, when it is not empty, the file's current last-write time.
    void set_path(const std::string& path);
    void set_callback(Callback callback);
    // When the file's last-write time differs from the stored one: stores the new time and calls the callback.
    void check();
    // Drops the callback; owners call it from their destructor, before what the callback refers to goes away.
    void clear();

    const std::string& path() const { return path_; }
    std::uint64_t last_write_time() const { return last_write_; }

    // The file's last-write time as a FILETIME count, 0 when it cannot be queried.
    static std::uint64_t query_last_write_time(const std::string& path);

private:
    Callback callback_;
    std::string path_;
    std::uint64_t last_write_ = 0;
};

} // namespace Kite
