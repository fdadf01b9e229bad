#include "platform/module/resources.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/module/loader.h"

namespace platform {

namespace {

struct Table {
    std::mutex lock;
    std::map<std::pair<int, int>, std::span<const unsigned char>> resources;
};

// Made on first use and never destroyed, so that registrations from static initialisers of any object file find
// it and lookups after main returns still answer.
Table& resource_table()
{
    static Table& instance = *new Table;
    return instance;
}

} // namespace

bool register_resource(int type, int id, const unsigned char* bytes, std::size_t size)
{
    Table& t = resource_table();
    const std::lock_guard<std::mutex> guard(t.lock);
    t.resources[{type, id}] = std::span<const unsigned char>(bytes, size);
    return true;
}

std::optional<std::span<const unsigned char>> find_resource(HMODULE module, int type, int id)
{
    if (module != nullptr && module != executable_module())
        return std::nullopt;
    Table& t = resource_table();
    const std::lock_guard<std::mutex> guard(t.lock);
    const auto it = t.resources.find({type, id});
    if (it == t.resources.end())
        return std::nullopt;
    return it->second;
}

} // namespace platform
