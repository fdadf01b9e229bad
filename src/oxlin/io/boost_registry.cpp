/*
 * Maps an object's address and type to an entry, holding one reference per stored entry until
 * destruction.
 */
#include "oxlin/io/boost_registry.h"

namespace oxlin::io::stream {

BoostRegistry::~BoostRegistry()
{
    for (auto& entry : table_)
        entry.second.refs->release_without_dispose();
}

const BoostRegistry::Entry* BoostRegistry::find(const void* object, const std::type_info& type) const
{
    auto it = table_.find(Key{object, std::type_index(type)});
    return it == table_.end() ? nullptr : &it->second;
}

void BoostRegistry::add(const Key& key, Entry entry)
{
    auto it = table_.find(key);
    // The first entry for a key stays; leaving before add_ref keeps references and releases
    // paired.
    if (it != table_.end())
        return;
    entry.refs->add_ref();
    table_.emplace(key, std::move(entry));
}

} // namespace oxlin::io::stream
