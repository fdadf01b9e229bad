/*
 * Gives resources neutral default answers and keeps their numbered reload listeners, which are
 * added, removed and called by number.
 */
#include "resources/registry/resource.h"

namespace oxlin::resources {

Resource::Resource(const std::string& path, const std::string& extra) : path_(path), extra_(extra) {}

Resource::~Resource() = default;

std::uint32_t Resource::memory_size() const { return 0; }

bool Resource::is_unloaded() const { return false; }

bool Resource::is_in_use() const { return false; }

void Resource::refresh() {}

int Resource::add_reload_listener(const boost::function<void()>& listener)
{
    // Numbers grow and are not reused after removal, so the map's ascending order is also
    // registration order.
    const int number = next_listener_++;
    listeners_[number] = listener;
    return number;
}

void Resource::remove_reload_listener(int number) { listeners_.erase(number); }

void Resource::notify_listeners()
{
    // A listener may unregister itself while it runs, so the next one is found after each call.
    for (auto it = listeners_.begin(); it != listeners_.end();) {
        const int number = it->first;
        // The copy keeps the callable alive if the listener erases its own entry during the call.
        boost::function<void()> listener = it->second;
        listener();
        it = listeners_.upper_bound(number);
    }
}

ResourceLoader::~ResourceLoader() = default;

PathLocalizer::~PathLocalizer() = default;

} // namespace oxlin::resources
