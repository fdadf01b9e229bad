/*
 * Records which resources belong to a named group and how many milliseconds after the group's
 * clock started each was added. Descriptions and delays are two maps sharing the key built from
 * type, path and extra, and one lock guards both. Live recording goes through add, while a stored
 * group is rebuilt with insert and set_delay, which leave the clock alone. Readers get copies, so
 * they can iterate without the lock.
 */
#include "resources/grm/group.h"

#include "oxlin/core/profiler.h"

namespace oxlin::resources {

GroupResourceDesc::GroupResourceDesc(const std::string& type, const std::string& path, const std::string& extra)
    : type(type), path(path), extra(extra), key(make_key(type, path, extra))
{
}

std::string GroupResourceDesc::make_key(const std::string& type, const std::string& path, const std::string& extra)
{
    // For example, type "a", path "b" and extra "c" give "a_f?_b_o?_c".
    return type + "_f?_" + path + "_o?_" + extra;
}

Group::Group(const std::string& name) : name_(name) {}

void Group::add(const std::string& type, const std::string& path, const std::string& extra)
{
    GroupResourceDesc description(type, path, extra);
    Kite::CritSectLock guard(lock_);
    const std::string key = description.key;
    // A repeated key keeps its first description, but its delay below is overwritten with the
    // latest time.
    descriptions_.emplace(key, std::move(description));
    delays_[key] = clock_ms();
}

bool Group::insert(const GroupResourceDesc& description)
{
    Kite::CritSectLock guard(lock_);
    return descriptions_.emplace(description.key, description).second;
}

void Group::restart_clock()
{
    Kite::CritSectLock guard(lock_);
    clock_started_ = true;
    clock_start_ = clock_ticks();
}

void Group::clear()
{
    Kite::CritSectLock guard(lock_);
    // The delays stay, so delay() still answers for keys recorded earlier.
    descriptions_.clear();
}

std::uint64_t Group::delay(const std::string& key) const
{
    Kite::CritSectLock guard(lock_);
    const auto found = delays_.find(key);
    return found == delays_.end() ? no_delay : found->second;
}

std::size_t Group::size() const
{
    Kite::CritSectLock guard(lock_);
    return descriptions_.size();
}

Group::Descriptions Group::descriptions() const
{
    Kite::CritSectLock guard(lock_);
    return descriptions_;
}

Group::Delays Group::delays() const
{
    Kite::CritSectLock guard(lock_);
    return delays_;
}

void Group::set_delays(const Delays& delays)
{
    Kite::CritSectLock guard(lock_);
    delays_ = delays;
}

void Group::set_delay(const std::string& key, std::uint64_t ms)
{
    Kite::CritSectLock guard(lock_);
    delays_[key] = ms;
}

std::uint64_t Group::clock_ms() const
{
    // Called with lock_ held, as add does. Until restart_clock runs, resources are recorded with
    // delay 0.
    if (!clock_started_)
        return 0;
    return ticks_to_ms(clock_ticks() - clock_start_);
}

} // namespace oxlin::resources
