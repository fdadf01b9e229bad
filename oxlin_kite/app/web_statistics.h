#pragma once
// The usage-statistics reporter: short usage records (events) wait in a queue and are posted in batches, as a
// URL-encoded form, to the statistics service "http://<host>/ws/ws.php". Each record carries the session and game
// counters and play times; an anonymous user id and the counters are kept in a save file between runs.
//
// Nothing starts the reporter in this game (its host is empty), so records only collect in memory; a caller that
// sets a host and calls start gets the whole behaviour. Records may be posted from any thread; one lock guards the
// queue, the values sent once and the save, and is held only while a record is appended, copied or removed.
#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "oxlin/core/stopwatch.h"

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::kite {

class WebStatistics {
public:
    // The process-wide reporter, made on first call; finished at exit.
    static WebStatistics& instance();

    WebStatistics();
    // finish, then stops any transfer still running.
    ~WebStatistics();
    WebStatistics(const WebStatistics&) = delete;
    WebStatistics& operator=(const WebStatistics&) = delete;

    void set_enabled(bool enabled) { enabled_ = enabled; }
    void set_title(const std::string& title) { title_ = title; }
    void set_publisher(const std::string& publisher) { publisher_ = publisher; }
    void set_language(const std::string& language) { language_ = language; }
    void set_version(const std::string& version) { version_ = version; }
    // "127.0.0.1:8080" posts to "http://127.0.0.1:8080/ws/ws.php".
    void set_host(const std::string& host) { host_ = host; }

    // Reads (or makes) the save file, counts the session, posts "#start" and the hardware once, and starts the
    // poster when anything waits.
    void start(const std::string& save_path);
    void post(const std::string& value);
    // Posts a value only the first time (over all runs: the values sent once are saved).
    void post_once(const std::string& value);
    void new_game();
    void heatmap(const std::string& group, const std::string& location, int x, int y);
    // The periodic step: "#hour" once past 4200 s in all, the poster every five minutes, and the play times.
    void update();
    // Posts "#exit", saves, and posts what waits (once, after start).
    void finish();

    // 16 lower-case hexadecimal characters: the MD5 text of a fresh GUID's text form.
    static std::string generate_user_id();
    // Keeps 0-9, A-Z, a-z and ~!*()'; every other byte becomes "%" and two lower-case hexadecimal digits.
    static std::string escape(const std::string& text);

    // The save file's body and the in-game block of a game save ("ws_ingame_data"); both refuse a version above 0
    // with oxlin::io::IOVersionException.
    void write_save(io::OStream& stream);
    void read_save(io::IStream& stream);
    void write_ingame(io::OStream& stream) const;
    void read_ingame(io::IStream& stream);

    // What tests and callers may look at.
    std::list<std::string> queue() const;
    const std::string& user_id() const { return user_id_; }
    std::uint32_t session() const { return session_; }
    std::uint32_t game() const { return game_; }
    std::uint64_t stime() const { return stime_; }
    std::uint64_t gtime() const { return gtime_; }
    std::uint64_t total() const { return total_; }
    // Waits for a running poster to end.
    void wait_for_poster();

private:
    void load_or_create();
    void save();
    void start_poster();
    void run_poster();
    std::string record(const std::string& value) const;
    std::string endpoint() const { return "http://" + host_ + "/ws/ws.php"; }

    mutable std::recursive_mutex lock_;
    std::list<std::string> queue_;
    std::set<std::string> sent_once_;
    std::string user_id_;
    std::uint32_t session_ = 0;
    std::uint32_t game_ = 0;
    std::uint64_t gtime_ = 0;
    std::uint64_t stime_ = 0;
    std::uint64_t total_ = 0;
    std::string title_, publisher_, language_, version_, host_;
    std::string save_path_;
    Stopwatch post_clock_;
    Stopwatch time_clock_;
    std::atomic<bool> poster_running_{false};
    bool finished_ = true;
    bool enabled_ = true;
    bool started_ = false;
    // Set when the reporter goes: a transfer still running gives up at its next progress call.
    std::atomic<bool> stopping_{false};
    std::thread poster_;
};

} // namespace oxlin::kite
