#pragma once
// The three bases every resource type implements: the resource itself, the loader that makes it from a path, and
// the path localiser that turns a path into its language-specific form.
//
// A loader never fails by throwing or by returning null: it returns a resource whose is_unloaded() answers true,
// so that callers (and the registry's fallback to the plain path) test one thing. Resources are shared between the
// registry's cache and their users through boost::shared_ptr; the cache tells in-use resources apart by the number
// of holders.
#include <cstdint>
#include <map>
#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

namespace oxlin::resources {

class Resource {
public:
    Resource(const std::string& path, const std::string& extra);
    virtual ~Resource();
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // Bytes held by the loaded data.
    virtual std::uint32_t memory_size() const;
    // Holds no data: the load failed or the data was dropped.
    virtual bool is_unloaded() const;
    // The loaded data is also held outside the resource, so dropping the resource would not free it.
    virtual bool is_in_use() const;
    // Re-reads the data when its source changed (and then calls notify_listeners).
    virtual void refresh();

    // The path the resource was made for (after localisation) and the caller's option text.
    const std::string& path() const { return path_; }
    const std::string& extra() const { return extra_; }

    // Reload listeners, called after the resource re-read its data. Returns the registration number.
    int add_reload_listener(const boost::function<void()>& listener);
    void remove_reload_listener(int number);
    // Calls every listener in registration order; an empty slot raises boost::bad_function_call.
    void notify_listeners();

private:
    std::string path_;
    std::string extra_;
    std::map<int, boost::function<void()>> listeners_;
    int next_listener_ = 0;
};

class ResourceLoader {
public:
    virtual ~ResourceLoader();
    // Always a resource object; a failed load answers is_unloaded().
    virtual boost::shared_ptr<Resource> load(const std::string& path, const std::string& extra) = 0;
};

class PathLocalizer {
public:
    virtual ~PathLocalizer();
    // The language-specific form of the path.
    virtual std::string localize(const std::string& path) = 0;
};

} // namespace oxlin::resources
