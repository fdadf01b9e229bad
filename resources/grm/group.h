#pragma once
// Resource groups: what a screen asked for, and how soon after it was shown.
//
// A description names one resource as it was asked for (type key, path, extra) together with the key that
// identifies it everywhere in the manager and in the catalogue. A group holds one description per key and the
// delay of each key: the reading of the group's clock (restarted whenever a screen listing the group is shown) at
// the moment the resource was asked for. The group's own lock guards both; readers work on copies.
#include <cstdint>
#include <map>
#include <string>

#include "oxlin/core/critical_section.h"

namespace oxlin::resources {

struct GroupResourceDesc {
    GroupResourceDesc() = default;
    GroupResourceDesc(const std::string& type, const std::string& path, const std::string& extra);

    // type + "_f?_" + path + "_o?_" + extra.
    static std::string make_key(const std::string& type, const std::string& path, const std::string& extra);

    std::string type;
    std::string path;
    std::string extra;
    std::string key;
};

class Group {
public:
    using Descriptions = std::map<std::string, GroupResourceDesc>; // by key
    using Delays = std::map<std::string, std::uint64_t>;

    // The delay of a key never asked for while the group was current: one hour.
    static constexpr std::uint64_t no_delay = 3600000;

    explicit Group(const std::string& name);
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    const std::string& name() const { return name_; }

    // Records the resource (once per key) and sets its delay to the clock's reading (0 while never started).
    void add(const std::string& type, const std::string& path, const std::string& extra);
    // Records a description without touching the delays; false when its key was present.
    bool insert(const GroupResourceDesc& description);
    // Restarts the clock from zero.
    void restart_clock();
    // Removes every description; the delays stay.
    void clear();
    std::uint64_t delay(const std::string& key) const;

    std::size_t size() const;
    Descriptions descriptions() const;
    Delays delays() const;
    void set_delays(const Delays& delays);
    void set_delay(const std::string& key, std::uint64_t ms);

private:
    std::uint64_t clock_ms() const;

    const std::string name_;
    mutable Kite::CriticalSection lock_;
    Descriptions descriptions_;
    Delays delays_;
    bool clock_started_ = false;
    std::uint64_t clock_start_ = 0;
};

} // namespace oxlin::resources
