// The ruler and loader threads of the group resource manager, and the loading screen's protocol.
//
// A thread may be interrupted only at the top of a pass and while it sleeps: the locks of the manager are
// interruption points of their own, and a pass stopped half-way would leave a key marked as loading or a job taken
// and never done.
#include <algorithm>
#include <set>

#include <boost/thread/thread.hpp>

#include "oxlin/core/log.h"
#include "oxlin/core/profiler.h"
#include "platform/win32/threads.h"
#include "resources/grm/group_resource_manager.h"
#include "resources/grm/locks.h"

namespace oxlin::resources {

namespace {

// Levels outside 0 to 3 count as the nearest level, so that every level has a threshold.
int threshold_index(int level) { return std::clamp(level, 0, 3); }

// The longest sleep between two passes when nothing wakes a thread: every change a pass acts on wakes the
// threads, so this only bounds what a change made without a wake-up would wait.
constexpr unsigned idle_sleep_ms = 100;

// `pass` says whether the thread is to sleep after it; `seen` reads the wake-up count, `sleep` sleeps until it
// moves past what was read or the time is up.
template <class Pass, class Seen, class Sleep>
void run_passes(Pass pass, Seen seen_now, Sleep sleep)
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    boost::this_thread::disable_interruption no_interruption;
    try {
        for (;;) {
            {
                boost::this_thread::restore_interruption interruptible(no_interruption);
                boost::this_thread::interruption_point();
            }
            const std::uint64_t seen = seen_now();
            if (pass()) {
                boost::this_thread::restore_interruption interruptible(no_interruption);
                sleep(seen);
            }
        }
    } catch (const boost::thread_interrupted&) {
        // A stop request ends the thread quietly.
    }
}

} // namespace

void GroupResourceManager::ruler_func()
{
    run_passes(
        [this] {
            ruler_pass();
            return true;
        },
        [this] { return wake_count(); }, [this](std::uint64_t seen) { sleep_unless_woken(idle_sleep_ms, seen); });
}

void GroupResourceManager::loader_func(int /*index*/)
{
    ThreadState* state = nullptr;
    {
        locks::Exclusive guard(locks::thread_state());
        state = &thread_state_locked(GetCurrentThreadId());
    }
    run_passes(
        [this, state] {
            loader_pass(*state);
            return !state->busy;
        },
        [this] { return wake_count(); }, [this](std::uint64_t seen) { sleep_unless_woken(idle_sleep_ms, seen); });
}

void GroupResourceManager::ruler_pass()
{
    if (jobs_changed_.exchange(false))
        rebuild_jobs();

    const int count = cached_count_.load();
    if (count != ruler_seen_count_) {
        ruler_seen_count_ = count;
        const MemoryUsage usage = memory_usage();
        if (usage.total != usage.in_use && usage.total > level_thresholds[0])
            clean_memory(usage);
    }
}

void GroupResourceManager::rebuild_jobs()
{
    ProfileScope scope("grm_ruler_func.rebuild_jobs", false, false);
    {
        locks::Exclusive guard(locks::job());
        normal_jobs_.clear();
    }
    Requests requests;
    {
        locks::Shared guard(locks::request());
        requests = requests_;
    }
    std::set<std::string> seen;
    // Highest level first; among equal levels the request made last comes first.
    for (auto request = requests.rbegin(); request != requests.rend(); ++request) {
        if (request->first <= 0)
            continue;
        for (const auto& [key, description] : request->second->descriptions()) {
            if (!seen.insert(key).second)
                continue;
            if (is_loaded(key) || is_loading(key))
                continue;
            locks::Exclusive guard(locks::job());
            normal_jobs_.push_back(Job{description, request->first});
        }
    }
    wake_threads();
}

void GroupResourceManager::clean_memory(MemoryUsage usage)
{
    std::vector<std::string> candidates[4];
    {
        ProfileScope scope("grm_ruler_func.prepare_clean", false, false);
        Requests requests;
        {
            locks::Shared guard(locks::request());
            requests = requests_;
        }
        // A key of groups at several levels is a candidate only at the highest of them.
        std::set<std::string> visited;
        for (auto request = requests.rbegin(); request != requests.rend(); ++request) {
            const int level = threshold_index(request->first);
            for (const auto& entry : request->second->descriptions()) {
                const std::string& key = entry.first;
                if (!visited.insert(key).second)
                    continue;
                if (usage.total > level_thresholds[level] && is_loaded(key))
                    candidates[level].push_back(key);
            }
        }
    }

    ProfileScope scope("grm_ruler_func.clean_memory", false, false);
    std::uint64_t total = usage.total;
    for (int level = 0; level < 4; ++level) {
        const std::uint64_t threshold = level_thresholds[level];
        if (total <= threshold)
            continue;
        for (const std::string& key : candidates[level]) {
            if (total < threshold || total == usage.in_use)
                break;
            locks::Exclusive guard(locks::cache());
            const auto found = cache_.find(key);
            // Only what the cache alone holds is freed by dropping it.
            if (found == cache_.end() || found->second.use_count() != 1 || found->second->is_in_use())
                continue;
            total -= std::min<std::uint64_t>(total, found->second->memory_size());
            cache_.erase(found);
        }
        if (total == usage.in_use)
            break;
    }
}

void GroupResourceManager::loader_pass(ThreadState& state)
{
    state.busy = false;
    state.urgent = false;
    Job job;
    if (find_job(state, job))
        do_job(job);
}

bool GroupResourceManager::find_job(ThreadState& state, Job& job)
{
    ProfileScope scope("grm_loader_func.find_job", false, false);
    {
        locks::Exclusive guard(locks::urgent());
        if (!urgent_jobs_.empty()) {
            job = urgent_jobs_.front();
            urgent_jobs_.pop_front();
            state.busy = true;
            state.urgent = true;
            urgent_done_ += cost_locked(job.description.key);
        }
    }
    if (!state.busy) {
        locks::Exclusive guard(locks::job());
        if (normal_jobs_.empty())
            return false;
        job = normal_jobs_.front();
        normal_jobs_.pop_front();
        state.busy = true;
    }
    const std::string& key = job.description.key;
    if (is_loaded(key)) {
        state.busy = false;
    } else if (is_loading(key)) {
        // Waiting goes on until the thread that loads it is done.
        if (state.urgent)
            mark_urgent_loader(key);
        state.busy = false;
    }
    return state.busy;
}

void GroupResourceManager::do_job(const Job& job)
{
    ProfileScope scope("grm_loader_func.do_job", false, false);
    // Nothing above a loader thread would catch a loader's exception; the key stays uncached and the thread goes on.
    try {
        load_desc(job.description);
    } catch (const std::exception& e) {
        error_log.begin_as("grm") << "can't load " << job.description.key << ": " << e.what() << std::endl;
    } catch (...) {
        error_log.begin_as("grm") << "can't load " << job.description.key << ": unknown exception" << std::endl;
    }
}

void GroupResourceManager::wait_group(const std::string& name)
{
    const boost::shared_ptr<Group> group = get_group(name);
    info_log.begin_as("grm") << "wait: " << name << ", " << group->size() << std::endl;
    locks::Exclusive guard(locks::urgent());
    waiting_groups_.push_back(group);
}

GroupResourceManager::WaitResult GroupResourceManager::start_waiting()
{
    locks::Exclusive guard(locks::urgent());
    urgent_total_ = 0;
    urgent_done_ = 0;
    int count = 0;
    std::set<std::string> seen;
    for (const boost::shared_ptr<Group>& group : waiting_groups_) {
        for (const auto& [key, description] : group->descriptions()) {
            if (!seen.insert(key).second || is_loaded(key))
                continue;
            urgent_jobs_.push_back(Job{description, 3});
            urgent_total_ += cost_locked(key);
            ++count;
        }
    }
    for (const boost::shared_ptr<Group>& group : waiting_groups_)
        request_group(group->name(), 3);
    wake_threads();
    waiting_groups_.clear();
    if (urgent_jobs_.empty())
        return WaitResult{};
    const std::uint64_t threads = thread_count_ > 0 ? static_cast<std::uint64_t>(thread_count_) : 1u;
    return WaitResult{true, urgent_total_ / threads, count};
}

bool GroupResourceManager::is_waiting_done()
{
    {
        locks::Shared guard(locks::urgent());
        if (!waiting_groups_.empty() || !urgent_jobs_.empty())
            return false;
    }
    locks::Shared guard(locks::thread_state());
    for (const auto& entry : thread_states_)
        if (entry.second.urgent)
            return false;
    return true;
}

float GroupResourceManager::load_progress()
{
    locks::Shared guard(locks::urgent());
    if (urgent_total_ == 0)
        return 1.0f;
    // Jobs left over from an earlier wait may push the done sum past the total.
    return std::min(1.0f, static_cast<float>(urgent_done_) / static_cast<float>(urgent_total_));
}

} // namespace oxlin::resources
