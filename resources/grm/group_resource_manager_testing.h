#pragma once
// Test hooks of the group resource manager: its inner tables, single passes of its threads without the threads,
// and a fault point inside the catalogue writer.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "resources/grm/group_resource_manager.h"
#include "resources/grm/locks.h"

namespace oxlin::resources::testing {

struct Access {
    using Manager = GroupResourceManager;

    static bool jobs_changed(Manager& m) { return m.jobs_changed_.load(); }
    static void clear_jobs_changed(Manager& m) { m.jobs_changed_ = false; }

    static void set_catalogue_key(Manager& m, std::uint32_t key) { m.catalogue_key_ = key; }
    static void set_state_path(Manager& m, const std::string& path) { m.state_path_ = path; }
    static const std::string& catalogue_error(Manager& m) { return m.catalogue_error_; }
    // Called with 0 before the load times, 1 before the groups and 2 after them; a throw fails the save there.
    static void set_write_hook(Manager& m, std::function<void(int)> hook) { m.write_hook_ = std::move(hook); }

    static std::map<std::string, std::uint64_t> catalogue_times(Manager& m)
    {
        locks::Shared guard(locks::urgent());
        return m.load_times_;
    }
    static void set_catalogue_time(Manager& m, const std::string& key, std::uint64_t ms)
    {
        locks::Exclusive guard(locks::urgent());
        m.load_times_[key] = ms;
    }
    static std::map<std::string, std::uint64_t> run_times(Manager& m)
    {
        locks::Shared guard(locks::load_time());
        return m.run_load_times_;
    }
    static const std::map<std::string, boost::shared_ptr<Group>>& groups(Manager& m) { return m.groups_; }

    static bool is_dependency(Manager& m, const std::string& key)
    {
        locks::Shared guard(locks::dependency());
        return m.dependencies_.count(key) != 0;
    }
    static std::size_t normal_job_count(Manager& m)
    {
        locks::Shared guard(locks::job());
        return m.normal_jobs_.size();
    }
    static std::size_t urgent_job_count(Manager& m)
    {
        locks::Shared guard(locks::urgent());
        return m.urgent_jobs_.size();
    }
    static std::size_t cache_size(Manager& m)
    {
        locks::Shared guard(locks::cache());
        return m.cache_.size();
    }
    static std::size_t request_count(Manager& m)
    {
        locks::Shared guard(locks::request());
        return m.requests_.size();
    }
    // Whether the thread of that id has its urgent flag set.
    static bool is_thread_urgent(Manager& m, DWORD thread)
    {
        locks::Shared guard(locks::thread_state());
        const auto found = m.thread_states_.find(thread);
        return found != m.thread_states_.end() && found->second.urgent;
    }

    // One ruler pass on the calling thread.
    static void ruler_pass(Manager& m) { m.ruler_pass(); }
};

} // namespace oxlin::resources::testing
