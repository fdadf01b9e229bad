/*
 * Keeps each object's shared pointer and count block together, indexed by object address and by
 * block.
 */
#include "oxlin/io/boost_registry.h"

namespace oxlin::io::stream {

BoostRegistry::~BoostRegistry()
{
    // Runs before the members are destroyed, so the shared pointers still hold their objects here.
    for (auto& entry : table_)
        entry.second.refs->release_without_dispose();
}

const BoostRegistry::Entry* BoostRegistry::find(const void* identity) const
{
    auto it = table_.find(identity);
    return it == table_.end() ? nullptr : &it->second;
}

const boost::shared_ptr<void>* BoostRegistry::find_block(const PtrRefs* refs) const
{
    auto it = blocks_.find(refs);
    return it == blocks_.end() ? nullptr : it->second;
}

void BoostRegistry::add(const void* identity, Entry entry)
{
    auto it = table_.find(identity);
    // The first pair recorded for an object stays.
    if (it != table_.end())
        return;
    PtrRefs* refs = entry.refs;
    // The registry's own reference, given back in the destructor.
    refs->add_ref();
    auto added = table_.emplace(identity, std::move(entry)).first;
    blocks_.emplace(refs, &added->second.shared);
}

} // namespace oxlin::io::stream
