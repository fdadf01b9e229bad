#pragma once
// The high-score tables: the best finished games of one game name on this machine (who finished, in how many
// days, with how much money earned), ten rows, best first. A table is kept in "<name>.hs" in the profiles folder,
// shared by every profile, and filled from the language's default table when that file cannot be read. Tables are
// found by name through one registry and live to the end of the program.
//
// Tables are not saved when the registry goes at exit (the path names may already be gone by then): the session
// saves every loaded table with save_all at its end.
#include <cstdint>
#include <string>
#include <vector>

namespace oxlin::brackenfold {

class HighScores {
public:
    struct Entry {
        std::string name;
        std::int32_t days = -1;
        std::int32_t money = 0;
        bool flag = false;
    };

    HighScores() = default;
    HighScores(const HighScores&) = delete;
    HighScores& operator=(const HighScores&) = delete;

    // The registry's table of that name, loaded on first request.
    static HighScores& get(const std::string& name);
    // Saves every table the registry holds.
    static void save_all();

    // Reads the table's file, or else the default table (which is written to the file as its rows are added). A
    // file that is there but cannot be read is first kept as "<name>.hs.bad" and the player told.
    void load(const std::string& name);
    // Sorts the row in; its position (0 = best), or -1 when it did not make the table.
    std::int32_t add(const Entry& entry);
    // Writes the file (nothing while no file is named); a failure is told to the player once a run.
    void save();
    void commit(const std::string& user_name);

    std::int32_t size() const { return static_cast<std::int32_t>(entries_.size()); }
    // Raises std::out_of_range outside the rows.
    const Entry& at(std::int32_t index) const;
    const std::string& path() const { return path_; }

private:
    void load_defaults(const std::string& name);

    std::vector<Entry> entries_;
    std::int32_t max_entries_ = 10;
    std::string path_;
};

} // namespace oxlin::brackenfold
