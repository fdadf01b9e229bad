#pragma once
// The per-stream registry that lets boost::shared_ptr members travel through the counted-holder records: every
// shared pointer to one object, saved in one stream, loads as one ownership group.
#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "oxlin/io/stream.h"
#include "oxlin/io/ref_ptr.h"

namespace oxlin::io::stream {

class BoostRegistry {
public:
    BoostRegistry() = default;
    BoostRegistry(const BoostRegistry&) = delete;
    BoostRegistry& operator=(const BoostRegistry&) = delete;
    // Releases the shared pointers and gives up each count block without disposing its object (the shared
    // pointers own the objects).
    virtual ~BoostRegistry();

    // The holder made for an object while the stream ran, whatever pointer type it was made through; empty when
    // none.
    template <class T>
    RefPtr<T> find_refs(T* object) const
    {
        const Entry* entry = find(identity_of(object));
        return entry ? RefPtr<T>(object, entry->refs) : RefPtr<T>();
    }
    // The shared pointer made for an object while the stream ran (an alias of its one ownership group); empty when
    // none.
    template <class T>
    boost::shared_ptr<T> find_shared(T* object) const
    {
        const Entry* entry = find(identity_of(object));
        return entry ? boost::shared_ptr<T>(entry->shared, object) : boost::shared_ptr<T>();
    }
    // The shared pointer that owns the object of a count block read from the stream, as a pointer to object (an
    // alias of the one ownership group, whatever type it was first read as); empty when none.
    template <class T>
    boost::shared_ptr<T> find_shared_of_block(const PtrRefs* refs, T* object) const
    {
        const boost::shared_ptr<void>* owner = find_block(refs);
        return owner ? boost::shared_ptr<T>(*owner, object) : boost::shared_ptr<T>();
    }
    // Records the pair made for an object.
    template <class T>
    void insert(const boost::shared_ptr<T>& shared, const RefPtr<T>& refs)
    {
        if (!shared || !refs.refs())
            return;
        add(identity_of(shared.get()), Entry{shared, refs.refs()});
    }

    // An object is known by the address of the whole object: pointers of different types to one object (its own
    // class and a base) must find one entry, or the object would be written with two count blocks, which no
    // reader can take back.
    template <class T>
    static const void* identity_of(const T* object)
    {
        if constexpr (std::is_polymorphic_v<T>)
            return dynamic_cast<const void*>(object);
        else
            return object;
    }

private:
    struct Entry {
        boost::shared_ptr<void> shared;
        PtrRefs* refs;
    };

    const Entry* find(const void* identity) const;
    const boost::shared_ptr<void>* find_block(const PtrRefs* refs) const;
    void add(const void* identity, Entry entry);

    std::unordered_map<const void*, Entry> table_;
    // The owner of each block's object, pointing into table_ (whose entries never move).
    std::unordered_map<const PtrRefs*, const boost::shared_ptr<void>*> blocks_;
};

} // namespace oxlin::io::stream

namespace oxlin::io {

// Writes a shared pointer as a counted holder made for its object once per stream.
template <class T>
void write_shared_ptr(OStream& stream, const boost::shared_ptr<T>& pointer)
{
    RefPtr<T> refs;
    if (pointer) {
        refs = stream.boost_registry().find_refs(pointer.get());
        if (!refs) {
            refs = RefPtr<T>(pointer.get());
            refs.refs()->set_holders(HolderKind::shared);
            stream.boost_registry().insert(pointer, refs);
        }
    }
    refs.save(stream);
}

// Reads what write_shared_ptr wrote; pointers to one object share one ownership group. An object whose count block
// counted holders of the same stream own is refused (the pointer stays empty and the stream fails): the shared
// pointer would dispose it a second time.
template <class T>
void read_shared_ptr(IStream& stream, boost::shared_ptr<T>& pointer)
{
    pointer.reset();
    RefPtr<T> refs;
    refs.load_as(stream, HolderKind::shared);
    if (!refs) {
        pointer.reset();
        return;
    }
    boost::shared_ptr<T> shared = stream.boost_registry().find_shared_of_block(refs.refs(), refs.get());
    if (!shared) {
        shared.reset(refs.get());
        stream.boost_registry().insert(shared, refs);
    }
    pointer = shared;
}

} // namespace oxlin::io
