#pragma once
// Fake resources for the resource tests: sizes, states and modification times set by the test, and a loader that
// records its calls and lets a test act inside a load (load another resource, hold on a latch, move the clock,
// throw). Safe to use from the manager's loader threads.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "resources/registry/resource.h"

namespace ox_test {

// The modification time of a fake file, as the test changes it.
using FakeTime = std::shared_ptr<std::atomic<int>>;

class FakeResource : public oxlin::resources::Resource {
public:
    FakeResource(const std::string& path, const std::string& extra, bool unloaded, std::uint32_t size, FakeTime time)
        : Resource(path, extra), unloaded_(unloaded), size_(size), time_(std::move(time)),
          seen_(time_ ? time_->load() : 0)
    {
    }

    std::uint32_t memory_size() const override { return size_; }
    bool is_unloaded() const override { return unloaded_; }
    bool is_in_use() const override { return in_use_; }
    void refresh() override
    {
        ++refresh_calls;
        if (!time_ || *time_ == seen_)
            return;
        seen_ = *time_;
        ++reloads;
        if (on_reload)
            on_reload();
        notify_listeners();
    }

    void set_size(std::uint32_t size) { size_ = size; }
    void set_in_use(bool in_use) { in_use_ = in_use; }
    void set_unloaded(bool unloaded) { unloaded_ = unloaded; }

    std::atomic<int> refresh_calls{0};
    std::atomic<int> reloads{0};
    std::function<void()> on_reload;

private:
    std::atomic<bool> unloaded_;
    std::atomic<std::uint32_t> size_;
    std::atomic<bool> in_use_{false};
    FakeTime time_;
    int seen_;
};

// Paths it knows load; any other path gives an unloaded resource.
class FakeLoader : public oxlin::resources::ResourceLoader {
public:
    using Hook = std::function<void(const std::string& path, const std::string& extra)>;

    boost::shared_ptr<oxlin::resources::Resource> load(const std::string& path, const std::string& extra) override
    {
        Hook hook;
        std::uint32_t size = 0;
        bool known = false;
        FakeTime time;
        {
            std::lock_guard<std::mutex> guard(lock_);
            calls_.push_back(path);
            const auto found = files_.find(path);
            known = found != files_.end();
            if (known)
                size = found->second;
            const auto t = times_.find(path);
            if (t != times_.end())
                time = t->second;
            hook = hook_;
        }
        if (hook)
            hook(path, extra);
        return boost::make_shared<FakeResource>(path, extra, !known, size, time);
    }

    void add_file(const std::string& path, std::uint32_t size = 0, FakeTime time = nullptr)
    {
        std::lock_guard<std::mutex> guard(lock_);
        files_[path] = size;
        if (time)
            times_[path] = std::move(time);
    }
    void set_hook(Hook hook)
    {
        std::lock_guard<std::mutex> guard(lock_);
        hook_ = std::move(hook);
    }
    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }
    int call_count(const std::string& path) const
    {
        std::lock_guard<std::mutex> guard(lock_);
        int n = 0;
        for (const auto& call : calls_)
            n += call == path ? 1 : 0;
        return n;
    }

private:
    mutable std::mutex lock_;
    std::map<std::string, std::uint32_t> files_;
    std::map<std::string, FakeTime> times_;
    std::vector<std::string> calls_;
    Hook hook_;
};

inline FakeResource& fake(const boost::shared_ptr<oxlin::resources::Resource>& resource)
{
    return dynamic_cast<FakeResource&>(*resource);
}

} // namespace ox_test
