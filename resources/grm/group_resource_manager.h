#pragma once
// The group resource manager: the resource registry the application uses.
//
// It caches every resource it makes under its key (one object per type, path and extra, an unloaded result
// included), records in the current screen's group which resources the screen asked for and how soon, keeps those
// records and the measured load times between runs in a catalogue file, and runs background threads: a ruler that
// turns group requests into jobs and drops resources when the cached total passes the threshold of their level, and
// loaders that execute the jobs. The loading screen names the groups it waits for and polls for completion.
//
// Threads: the groups, the group stack and the current group belong to the main thread. Every other table has one
// of the eight process-wide reader-writer locks (locks.h); the jobs-changed flag, the count of cached keys and the
// loaders' busy and urgent flags are atomics. Loads run outside every lock, so several threads load at once; two
// threads may load one key together, and the later result replaces the earlier in the cache.
//
// The threads sleep between passes until something they act on changes (a request, a queued job, a finished
// load) or their pass's time is up, whichever comes first: an idle game otherwise woke them a thousand times a
// second for nothing.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "platform/win32/types.h"
#include "resources/grm/group.h"
#include "resources/registry/resource_manager.h"

namespace boost {
class thread;
} // namespace boost

namespace oxlin::resources::detail {
struct Wakeups;
} // namespace oxlin::resources::detail

namespace oxlin::resources {

namespace testing {
struct Access;
} // namespace testing

class GroupResourceManager : public ResourceManager {
public:
    // Bytes of cached resources above which the resources of a level may be dropped (levels 0 to 3).
    static constexpr std::uint64_t level_thresholds[4] = {209715200, 471859200, 524288000, 629145600};
    // The name of the group every load is recorded in; requested at level 0, so it is never loaded ahead.
    static constexpr const char* not_load_group = "#not_load#";

    struct MemoryUsage {
        std::uint64_t total = 0;
        std::uint64_t in_use = 0;
    };
    struct WaitResult {
        bool queued = false;
        std::uint64_t estimate = 0;
        int count = 0;
    };

    GroupResourceManager();
    ~GroupResourceManager() override;

    // Cached and recorded: in the current group (or, inside another resource's load, as a dependency) and always in
    // the "#not_load#" group. Any thread.
    boost::shared_ptr<Resource> load(const std::string& type, const std::string& path,
                                     const std::string& extra = std::string()) override;

    // Groups (main thread).
    boost::shared_ptr<Group> get_group(const std::string& name);
    void push_group(const std::string& name);
    void pop_group();
    // The group on top of the stack, or none.
    boost::shared_ptr<Group> current_group() const { return current_group_; }
    // Replaces the group's request by one at the level (0: recorded only; 1 to 3: loaded ahead).
    void request_group(const std::string& name, int level);

    // The number of loader threads start makes (4 unless set).
    void set_thread_count(int count);
    int thread_count() const { return thread_count_; }

    // Reads the catalogue (the state file; the shipped file when the state file gave no groups), starts the
    // threads and sets up the default groups.
    void start(const std::string& state_path, const std::string& shipped_path, std::uint32_t catalogue_key);
    // Stops the threads, empties every table and reports resources still held. Loads still work afterwards.
    void stop();

    // Drops unloaded resources and refreshes the rest; files loaded by a refresh count as dependencies.
    void check_and_reload();
    MemoryUsage memory_usage();
    // Every group's resources with their delay, load time and size.
    void log_statistics();

    // The catalogue.
    void read_catalogue(const std::string& path);
    // Writes the state file through a temporary file beside it, so a failed write leaves the old file whole.
    void save_catalogue();
    const std::string& state_path() const { return state_path_; }

    // The loading screen's protocol.
    void wait_group(const std::string& name);
    WaitResult start_waiting();
    bool is_waiting_done();
    float load_progress();

    // Used by the threads.
    boost::shared_ptr<Resource> load_desc(const GroupResourceDesc& description);
    bool is_loaded(const std::string& key);
    bool is_loading(const std::string& key);
    void mark_urgent_loader(const std::string& key);
    boost::shared_ptr<Resource> find_loaded(const std::string& key);
    // The calling thread's current key: the resource it is loading or refreshing, empty otherwise.
    std::string thread_key();
    void set_thread_key(const std::string& key);

private:
    friend struct testing::Access;

    struct Job {
        GroupResourceDesc description;
        int level = 0;
    };
    struct ThreadState {
        // Written by the own thread without the lock, read by others under it.
        std::atomic<bool> busy{false};
        std::atomic<bool> urgent{false};
        std::string current_key;
    };
    using Requests = std::multimap<int, boost::shared_ptr<Group>>;

    // The thread's state entry, made when absent (thread-state lock held exclusively by the caller).
    ThreadState& thread_state_locked(DWORD thread);
    // The cost of a key for the progress bar: its catalogue load time, 1 when 0 (urgent lock held exclusively).
    std::uint64_t cost_locked(const std::string& key);

    void ruler_func();
    void loader_func(int index);
    // Wakes the sleeping threads: what they act on has changed.
    void wake_threads();
    // The count of wake-ups so far, and a thread's sleep of at most `ms` that ends early once the count has moved
    // past `seen` (read before the pass, so that a change during the pass is not slept through). An interruption
    // point, as a sleep is.
    std::uint64_t wake_count() const;
    void sleep_unless_woken(unsigned ms, std::uint64_t seen);
    // One pass of each thread's loop.
    void ruler_pass();
    void loader_pass(ThreadState& state);
    void rebuild_jobs();
    void clean_memory(MemoryUsage usage);
    // Takes the next job; false when none is to be done.
    bool find_job(ThreadState& state, Job& job);
    void do_job(const Job& job);

    void write_catalogue(const std::string& path);

    // Cache lock.
    std::map<std::string, boost::shared_ptr<Resource>> cache_;
    std::atomic<int> cached_count_{0};
    // Loading lock.
    std::map<std::string, DWORD> loading_;
    // Thread-state lock.
    std::map<DWORD, ThreadState> thread_states_;
    // Dependency lock.
    std::set<std::string> dependencies_;
    // Urgent lock: the catalogue's load times, the urgent jobs and the waiting.
    std::map<std::string, std::uint64_t> load_times_;
    std::list<Job> urgent_jobs_;
    std::vector<boost::shared_ptr<Group>> waiting_groups_;
    std::uint64_t urgent_total_ = 0;
    std::uint64_t urgent_done_ = 0;
    // Load-time lock.
    std::map<std::string, std::uint64_t> run_load_times_;
    // Request lock.
    Requests requests_;
    std::atomic<bool> jobs_changed_{false};
    // Job lock.
    std::list<Job> normal_jobs_;

    // Main thread.
    std::map<std::string, boost::shared_ptr<Group>> groups_;
    std::deque<boost::shared_ptr<Group>> group_stack_;
    boost::shared_ptr<Group> current_group_;
    boost::shared_ptr<Group> not_loaded_;
    std::vector<std::unique_ptr<boost::thread>> threads_;
    std::unique_ptr<detail::Wakeups> wakeups_;

    // Set before start, constant afterwards.
    int thread_count_ = 4;
    DWORD main_thread_ = 0;
    std::uint32_t catalogue_key_ = 0;
    std::string state_path_;

    // The ruler's own: the count of cached keys it saw last.
    int ruler_seen_count_ = 0;

    // What the last catalogue read swallowed, and a test's fault point inside the catalogue writer.
    std::string catalogue_error_;
    std::function<void(int)> write_hook_;
};

} // namespace oxlin::resources
