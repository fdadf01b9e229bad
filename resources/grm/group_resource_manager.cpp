/*
 * Serves resources from a cache, records who asked for them, and starts and stops the threads that
 * load ahead and free memory. load files a request as a dependency or under the current group;
 * load_desc then returns the cached object or runs the loader, with the key marked in the loading
 * table and on the thread. Changes the threads act on end in wake_threads, whose counter tells a
 * sleeper whether it missed one. start reads the catalogue before any thread runs, and stop joins
 * the threads before emptying their tables.
 */
#include "resources/grm/group_resource_manager.h"

#include <typeinfo>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include "oxlin/core/exception.h"
#include "oxlin/core/log.h"
#include "oxlin/core/profiler.h"
#include "oxlin/files/file.h"
#include "platform/debug/crash_stack.h"
#include "platform/win32/threads.h"
#include "resources/grm/locks.h"

namespace oxlin::resources {

// The not-loaded group exists from the start, so loads before start are recorded too; it enters the group table
// when first asked for by name, so that a table read from a catalogue without groups stays empty.
namespace detail {

struct Wakeups {
    boost::mutex mutex;
    boost::condition_variable changed;
    std::uint64_t count = 0; // under the mutex
};

} // namespace detail

void GroupResourceManager::wake_threads()
{
    {
        boost::lock_guard<boost::mutex> guard(wakeups_->mutex);
        // The count moves under the mutex, so a sleeper cannot test the old value and then miss
        // the notify: it is already waiting or it sees the new count.
        ++wakeups_->count;
    }
    wakeups_->changed.notify_all();
}

std::uint64_t GroupResourceManager::wake_count() const
{
    boost::lock_guard<boost::mutex> guard(wakeups_->mutex);
    return wakeups_->count;
}

void GroupResourceManager::sleep_unless_woken(unsigned ms, std::uint64_t seen)
{
    boost::unique_lock<boost::mutex> lock(wakeups_->mutex);
    // An absolute deadline, so wake-ups that leave the count unchanged do not lengthen the sleep.
    // With seen at 7 and the count already at 8, the loop is skipped and the next pass starts at
    // once.
    const boost::system_time until = boost::get_system_time() + boost::posix_time::milliseconds(ms);
    while (wakeups_->count == seen)
        if (!wakeups_->changed.timed_wait(lock, until))
            return;
}

GroupResourceManager::GroupResourceManager()
    : not_loaded_(boost::make_shared<Group>(not_load_group)), wakeups_(std::make_unique<detail::Wakeups>())
{
}

GroupResourceManager::~GroupResourceManager() { stop(); }

boost::shared_ptr<Resource> GroupResourceManager::load(const std::string& type, const std::string& path,
                                                       const std::string& extra)
{
    const GroupResourceDesc description(type, path, extra);
    if (!thread_key().empty()) {
        // Asked for while another resource loads: it belongs to that resource, not to the screen.
        locks::Exclusive guard(locks::dependency());
        dependencies_.insert(description.key);
    } else if (current_group_) {
        current_group_->add(type, path, extra);
    }
    // Recorded before the cache is asked, so a cache hit or a failed load is listed too.
    not_loaded_->add(type, path, extra);
    return load_desc(description);
}

boost::shared_ptr<Resource> GroupResourceManager::load_desc(const GroupResourceDesc& description)
{
    if (boost::shared_ptr<Resource> cached = find_loaded(description.key))
        return cached;

    const DWORD self = GetCurrentThreadId();
    {
        locks::Exclusive guard(locks::loading());
        loading_[description.key] = self;
    }
    // Loads nest: while A loads, its loader may ask for B, so the key becomes B and then A again.
    // Clearing it instead would file A's next request under the screen's group.
    const std::string previous_key = thread_key();
    set_thread_key(description.key);
    // The thread's key and the loading entry are put back whatever the loader does.
    auto restore = [&] {
        set_thread_key(previous_key);
        locks::Exclusive guard(locks::loading());
        loading_.erase(description.key);
    };

    boost::shared_ptr<Resource> result;
    std::uint64_t elapsed = 0;
    try {
        const std::uint64_t start = clock_ticks();
        result = do_load(description.type, description.path, description.extra);
        elapsed = ticks_to_ms(clock_ticks() - start);
        // An empty result is thrown inside the try, so it leaves the way a failing loader does:
        // nothing is cached and the next request tries again.
        if (!result) {
            const std::string message = "no resource from the loader of type" + description.type;
            throw_runtime_error(OX_SOURCE_LOCATION, message.c_str());
        }
    } catch (...) {
        restore();
        throw;
    }

    {
        locks::Exclusive guard(locks::cache());
        // The key enters the cache before restore takes it out of the loading table, so other
        // threads do not find it in neither. Only a new key raises the count, and a changed count
        // is what makes the ruler look at memory.
        const auto [it, inserted] = cache_.emplace(description.key, result);
        if (inserted)
            ++cached_count_;
        else
            it->second = result;
    }
    // The ruler may have memory to free, and a loader may be waiting for this key.
    wake_threads();
    {
        locks::Exclusive guard(locks::load_time());
        run_load_times_[description.key] = elapsed;
    }
    restore();
    return result;
}

boost::shared_ptr<Group> GroupResourceManager::get_group(const std::string& name)
{
    boost::shared_ptr<Group>& group = groups_[name];
    // The not-loaded name gets the object load already writes to, so its records are not split
    // over two groups.
    if (!group)
        group = name == not_load_group ? not_loaded_ : boost::make_shared<Group>(name);
    return group;
}

void GroupResourceManager::push_group(const std::string& name)
{
    boost::shared_ptr<Group> group = get_group(name);
    group_stack_.push_back(group);
    current_group_ = group;
}

void GroupResourceManager::pop_group()
{
    if (group_stack_.empty())
        return;
    group_stack_.pop_back();
    current_group_ = group_stack_.empty() ? boost::shared_ptr<Group>() : group_stack_.back();
}

void GroupResourceManager::request_group(const std::string& name, int level)
{
    const boost::shared_ptr<Group> group = get_group(name);
    info_log.begin_as("grm") << (level != 0 ? "load: " : "unload: ") << name << ", " << group->size() << std::endl;

    locks::Exclusive guard(locks::request());
    // The map is keyed by level, so the group's one entry is found by a walk. A group at level 1
    // asked for at 3 loses the old entry and gains a new one; a repeat at 1 returns without making
    // the ruler rebuild its jobs.
    for (auto it = requests_.begin(); it != requests_.end(); ++it) {
        if (it->second != group)
            continue;
        if (it->first == level)
            return;
        requests_.erase(it);
        break;
    }
    // A multimap places an equal key after those already there.
    requests_.emplace(level, group);
    jobs_changed_ = true;
    wake_threads();
}

// start reads the count once, so a later change does not affect running threads. With 0 only the
// ruler runs and nothing is loaded ahead.
void GroupResourceManager::set_thread_count(int count) { thread_count_ = count < 0 ? 0 : count; }

void GroupResourceManager::start(const std::string& state_path, const std::string& shipped_path,
                                 std::uint32_t catalogue_key)
{
    if (!threads_.empty())
        return;
    main_thread_ = GetCurrentThreadId();
    catalogue_key_ = catalogue_key;
    state_path_ = state_path;

    if (!state_path.empty() && file_exists(state_path.c_str()))
        read_catalogue(state_path);
    if (groups_.empty() && !shipped_path.empty() && file_exists(shipped_path.c_str()))
        read_catalogue(shipped_path);

    // Every load reaches the not-loaded group, on any thread, so it is in place before the threads run.
    not_loaded_ = get_group(not_load_group);
    not_loaded_->clear();

    threads_.push_back(std::make_unique<boost::thread>([this] {
        platform::debug::prepare_thread_for_crash();
        ruler_func();
    }));
    for (int i = 0; i < thread_count_; ++i)
        threads_.push_back(std::make_unique<boost::thread>([this, i] {
            platform::debug::prepare_thread_for_crash();
            loader_func(i);
        }));

    // Resources loaded during start-up are recorded in the group "" until a screen pushes its own.
    push_group(std::string());
    // The ruler makes no jobs at level 0, but clean_memory still visits these keys, last of all:
    // one that no other requested group lists can be dropped above the lowest threshold, 209715200
    // bytes.
    request_group(not_load_group, 0);
}

void GroupResourceManager::stop()
{
    while (!group_stack_.empty())
        pop_group();

    // All threads are interrupted before the first join, so they wind down side by side. A job in
    // progress is finished first, since interruption is off during a pass.
    for (auto& thread : threads_)
        thread->interrupt();
    for (auto& thread : threads_)
        thread->join();
    threads_.clear();

    current_group_.reset();
    groups_.clear();
    {
        locks::Exclusive guard(locks::request());
        requests_.clear();
    }
    jobs_changed_ = false;
    {
        locks::Exclusive guard(locks::job());
        normal_jobs_.clear();
    }
    {
        locks::Exclusive guard(locks::urgent());
        urgent_jobs_.clear();
        waiting_groups_.clear();
        urgent_total_ = 0;
        urgent_done_ = 0;
    }
    {
        locks::Exclusive guard(locks::loading());
        loading_.clear();
    }
    {
        locks::Exclusive guard(locks::thread_state());
        // Each loader keeps a pointer to its entry while it runs, so this must come after the
        // joins.
        thread_states_.clear();
    }

    std::map<std::string, std::uint64_t> totals;
    {
        locks::Exclusive guard(locks::cache());
        for (const auto& [key, resource] : cache_) {
            const std::uint32_t size = resource->memory_size();
            const Resource& object = *resource;
            totals[type_name(typeid(object))] += size;
            bool dependency = false;
            {
                locks::Shared dependency_guard(locks::dependency());
                dependency = dependencies_.count(key) != 0;
            }
            if (dependency || resource->is_unloaded())
                continue;
            if (resource->is_in_use())
                info_log.begin_as("resources") << resource->path() << " data still using, size: " << size << std::endl;
            // The cache itself holds one reference, so a count of 2 or more means another holder.
            if (resource.use_count() > 1)
                info_log.begin_as("resources")
                    << resource->path() << " ref counter: " << resource.use_count() << ", size: " << size << std::endl;
        }
        for (const auto& [name, total] : totals)
            info_log.begin_as("resources") << name << ":" << total << std::endl;
        cache_.clear();
    }
    {
        locks::Exclusive guard(locks::dependency());
        dependencies_.clear();
    }
}

void GroupResourceManager::check_and_reload()
{
    ProfileScope scope("GroupResourceManager::check_and_reload", false, false);
    {
        locks::Exclusive guard(locks::cache());
        for (auto it = cache_.begin(); it != cache_.end();)
            it = it->second->is_unloaded() ? cache_.erase(it) : std::next(it);
    }
    std::map<std::string, boost::shared_ptr<Resource>> copy;
    {
        locks::Shared guard(locks::cache());
        // refresh may load files, which takes the cache lock, so the walk uses a copy. Its
        // references also keep the ruler from dropping a resource meanwhile, as it frees only
        // those with a count of 1.
        copy = cache_;
    }
    try {
        for (const auto& [key, resource] : copy) {
            // Files a refresh loads belong to the refreshed resource.
            set_thread_key(key);
            resource->refresh();
        }
    } catch (...) {
        // A key left behind would turn the thread's later loads into dependencies. It is emptied,
        // not put back, so this method belongs outside a load.
        set_thread_key(std::string());
        throw;
    }
    set_thread_key(std::string());
}

GroupResourceManager::MemoryUsage GroupResourceManager::memory_usage()
{
    MemoryUsage usage;
    locks::Shared guard(locks::cache());
    for (const auto& entry : cache_) {
        // A reference, because a copied pointer would raise use_count and make every resource look
        // in use.
        const boost::shared_ptr<Resource>& resource = entry.second;
        const std::uint64_t size = resource->memory_size();
        usage.total += size;
        if (resource->is_in_use() || resource.use_count() > 1)
            usage.in_use += size;
    }
    return usage;
}

void GroupResourceManager::log_statistics()
{
    for (const auto& [name, group] : groups_) {
        if (name == not_load_group)
            continue;
        info_log.begin_as("grm") << name << std::endl;
        for (const auto& [key, description] : group->descriptions()) {
            const boost::shared_ptr<Resource> resource = find_loaded(key);
            if (resource && resource->is_unloaded())
                continue;
            std::uint64_t load_time = 0;
            {
                // Exclusive because cost_locked inserts an entry for a key without a time; such a
                // key is logged with load_time 1.
                locks::Exclusive guard(locks::urgent());
                load_time = cost_locked(key);
            }
            LogEntry entry = info_log.begin_as("grm");
            entry << "  " << description.type << ": " << description.path << ", delay:" << group->delay(key)
                  << ", load_time: " << load_time;
            if (resource && resource->memory_size() != 0)
                entry << ", mem: " << resource->memory_size();
            entry << std::endl;
        }
    }
}

bool GroupResourceManager::is_loaded(const std::string& key)
{
    locks::Shared guard(locks::cache());
    return cache_.count(key) != 0;
}

bool GroupResourceManager::is_loading(const std::string& key)
{
    locks::Shared guard(locks::loading());
    return loading_.count(key) != 0;
}

void GroupResourceManager::mark_urgent_loader(const std::string& key)
{
    locks::Shared guard(locks::loading());
    const auto loader = loading_.find(key);
    // A loader clears its urgent flag when its next pass begins. The main thread makes no such
    // passes, so a flag set on it would stay and is_waiting_done would keep returning false.
    if (loader == loading_.end() || loader->second == main_thread_)
        return;
    locks::Exclusive state_guard(locks::thread_state());
    const auto state = thread_states_.find(loader->second);
    if (state != thread_states_.end())
        state->second.urgent = true;
}

boost::shared_ptr<Resource> GroupResourceManager::find_loaded(const std::string& key)
{
    locks::Shared guard(locks::cache());
    const auto found = cache_.find(key);
    return found == cache_.end() ? boost::shared_ptr<Resource>() : found->second;
}

std::string GroupResourceManager::thread_key()
{
    locks::Exclusive guard(locks::thread_state());
    return thread_state_locked(GetCurrentThreadId()).current_key;
}

void GroupResourceManager::set_thread_key(const std::string& key)
{
    locks::Exclusive guard(locks::thread_state());
    thread_state_locked(GetCurrentThreadId()).current_key = key;
}

GroupResourceManager::ThreadState& GroupResourceManager::thread_state_locked(DWORD thread)
{
    // std::map keeps entries in place while others are added, so the pointer loader_func takes
    // stays valid after the lock is released.
    return thread_states_[thread];
}

std::uint64_t GroupResourceManager::cost_locked(const std::string& key)
{
    // Keys with times 0 and 40 cost 1 and 40, a total of 41. Without the minimum, waiting only for
    // unmeasured keys would total 0, which load_progress reports as finished.
    const std::uint64_t time = load_times_[key];
    return time == 0 ? 1 : time;
}

} // namespace oxlin::resources
