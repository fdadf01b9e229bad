#pragma once
// Reference-counted holders of serialisable objects whose sharing survives a save and load.
//
// A RefPtr is {object, count block}. Saved, it is the object record followed by the raw record of the block's use
// count (type text "long", 4 bytes, always written as 0); holders that shared one block when saved share one block
// when loaded, and the counts are rebuilt by the holders themselves.
#include <cstdint>
#include <type_traits>
#include <utility>

#include "oxlin/io/factory.h"
#include "oxlin/io/stream.h"

namespace oxlin {

// The two kinds of holder that may own a count block read from a stream. A block owned by one kind must never be
// taken by the other: both would dispose the object.
enum class HolderKind : std::uint8_t { none, counted, shared };

// The count block of a holder: a use count and a total count (both 32-bit, as saved files know them).
class PtrRefs {
public:
    PtrRefs(std::int32_t use, std::int32_t total) : use_count(use), total_count(total) {}
    PtrRefs(const PtrRefs&) = delete;
    PtrRefs& operator=(const PtrRefs&) = delete;

    // Disposes the object.
    virtual void dispose() = 0;
    // Destroys the block itself.
    virtual void destroy() = 0;
    virtual ~PtrRefs() = default;
    // The address of the whole object held (its most-derived address), to tell objects apart.
    virtual const void* object_address() const = 0;

    // The kind of raw block that count blocks are in a stream.
    static const void* kind();

    void add_ref()
    {
        ++use_count;
        ++total_count;
    }
    // Takes one from each count: the object goes with the last use, the block with the last hold.
    void release()
    {
        if (--use_count == 0)
            dispose();
        if (--total_count == 0)
            destroy();
    }
    // Gives up one use and hold without disposing the object (someone else owns it).
    void release_without_dispose()
    {
        --use_count;
        if (--total_count == 0)
            destroy();
    }

    // Which kind of holder owns the block; none for a block just read that nobody took yet.
    HolderKind holders() const { return holders_; }
    void set_holders(HolderKind kind) { holders_ = kind; }

    std::int32_t use_count;
    std::int32_t total_count;

private:
    HolderKind holders_ = HolderKind::none;
};

template <class T>
struct CheckedDeleter {
    void operator()(T* object) const
    {
        static_assert(sizeof(T) > 0, "cannot delete an incomplete type");
        delete object;
    }
};

template <class P, class D>
class PtrRefsImpl;

template <class T, class D>
class PtrRefsImpl<T*, D> : public PtrRefs {
public:
    PtrRefsImpl(T* object, std::int32_t use, std::int32_t total) : PtrRefs(use, total), object_(object) {}

    void dispose() override { D()(object_); }
    void destroy() override { delete this; }
    const void* object_address() const override
    {
        if constexpr (std::is_polymorphic_v<T>)
            return object_ ? dynamic_cast<const void*>(object_) : nullptr;
        else
            return object_;
    }
    T* get() const { return object_; }

private:
    T* object_;
};

template <class T>
class RefPtr {
public:
    using element_type = T;
    using Block = PtrRefsImpl<T*, CheckedDeleter<T>>;

    RefPtr() noexcept = default;
    // Takes ownership of object with a new count block.
    explicit RefPtr(T* object) : object_(object), refs_(object ? new Block(object, 1, 1) : nullptr)
    {
        if (refs_)
            refs_->set_holders(HolderKind::counted);
    }
    // Shares an existing block.
    RefPtr(T* object, PtrRefs* refs) : object_(object), refs_(refs)
    {
        if (refs_)
            refs_->add_ref();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.object_, other.refs_) {}
    RefPtr(RefPtr&& other) noexcept : object_(other.object_), refs_(other.refs_)
    {
        other.object_ = nullptr;
        other.refs_ = nullptr;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    RefPtr(const RefPtr<U>& other) : RefPtr(other.get(), other.refs())
    {
    }
    ~RefPtr() { reset(); }

    RefPtr& operator=(RefPtr other) noexcept
    {
        swap(other);
        return *this;
    }

    void swap(RefPtr& other) noexcept
    {
        std::swap(object_, other.object_);
        std::swap(refs_, other.refs_);
    }

    // Releases the held object (disposed with its last use) and empties the holder.
    void reset()
    {
        PtrRefs* refs = refs_;
        object_ = nullptr;
        refs_ = nullptr;
        if (refs)
            refs->release();
    }
    void reset(T* object) { RefPtr(object).swap(*this); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const T* object) const { return object_ == object; }
    bool operator==(const RefPtr& other) const { return object_ == other.object_; }
    PtrRefs* refs() const { return refs_; }
    std::int32_t use_count() const { return refs_ ? refs_->use_count : 0; }

    // The object record (named by the object's dynamic class), then the record of the count block.
    void save(io::OStream& stream) const;
    // Reads what save wrote; holders of one saved block share one block.
    void load(io::IStream& stream) { load_as(stream, HolderKind::counted); }
    // The same for a holder that hands its object on to holders of the given kind (the shared-pointer reader):
    // a block that the other kind already owns is refused.
    void load_as(io::IStream& stream, HolderKind kind);

private:
    T* object_ = nullptr;
    PtrRefs* refs_ = nullptr;
};

// An unnamed factory of count blocks for one object, used while a holder is loaded.
template <class T>
class RefsIoFactory : public AbstractFactory {
public:
    using Block = PtrRefsImpl<T*, CheckedDeleter<T>>;

    explicit RefsIoFactory(T* object = nullptr) : object_(object) {}
    explicit RefsIoFactory(const char* name) { register_name(name); }

    void* allocate() override { return ::operator new(sizeof(Block)); }
    // A block that no holder took yet is only destroyed; otherwise one use and one hold are released.
    void dispose_obj(void* block) override
    {
        PtrRefs* refs = static_cast<PtrRefs*>(block);
        if (refs->total_count <= 0)
            refs->destroy();
        else
            refs->release();
    }
    // A new block for the object, both counts 0; none without an object.
    void* create_obj() override { return object_ ? static_cast<PtrRefs*>(new Block(object_, 0, 0)) : nullptr; }
    void uninitialized_copy(void*, const void*) override { throw_factory_exception(factory_detail::no_copy_text); }
    // The 4 saved bytes land on the use count.
    void* raw_data(void* block, std::uint32_t size) override
    {
        return size == sizeof(std::int32_t) ? &static_cast<PtrRefs*>(block)->use_count : nullptr;
    }
    const void* block_kind() const override { return PtrRefs::kind(); }

private:
    T* object_ = nullptr;
};

namespace refs_detail {
// Logs and fails the stream for a holder whose saved object or block does not fit it.
void refuse_holder(io::IStream& stream, const char* what);
} // namespace refs_detail

template <class T>
void RefPtr<T>::save(io::OStream& stream) const
{
    const char* name = object_ ? type_name_of(*object_) : "";
    stream.save_object(object_, name ? name : "", false);
    if (!refs_) {
        stream.write_raw_ptr(nullptr, sizeof(std::int32_t), "long", false);
        return;
    }
    // The count is saved as 0: the holders rebuild it when they are loaded.
    const std::int32_t use = refs_->use_count;
    refs_->use_count = 0;
    try {
        stream.write_raw_ptr(&refs_->use_count, sizeof(std::int32_t), "long", false);
    } catch (...) {
        refs_->use_count = use;
        throw;
    }
    refs_->use_count = use;
}

template <class T>
void RefPtr<T>::load_as(io::IStream& stream, HolderKind kind)
{
    io::Object* object = stream.load_object();
    const bool made = stream.last_object_new();
    T* typed = object ? dynamic_cast<T*>(object) : nullptr;
    if (object && !typed) {
        // A new object of the wrong class has no owner: it goes at once.
        try {
            refs_detail::refuse_holder(stream, "the saved object is not of the holder's class");
        } catch (...) {
            if (made)
                stream.discard_last_object();
            throw;
        }
        if (made)
            stream.discard_last_object();
        object = nullptr;
    }
    RefsIoFactory<T> factory(typed);
    PtrRefs* refs = nullptr;
    try {
        refs = static_cast<PtrRefs*>(stream.read_raw_ptr(&factory));
    } catch (...) {
        // A new object belongs to nobody else yet: the holder takes it, so that it goes with its owner.
        if (made && typed && object_ != typed)
            reset(typed);
        throw;
    }
    if (!typed) {
        reset();
        return;
    }
    if (refs && refs->object_address() != dynamic_cast<const void*>(typed)) {
        if (made)
            reset(typed);
        else
            reset();
        refs_detail::refuse_holder(stream, "the saved count block belongs to another object");
        return;
    }
    if (refs && refs->holders() != HolderKind::none && refs->holders() != kind) {
        // A counted holder and a shared pointer would each dispose the object.
        reset();
        refs_detail::refuse_holder(stream, "the saved count block belongs to another kind of holder");
        return;
    }
    if (refs && !made && refs->total_count == 0) {
        // An object met before already belongs to the holders of its own block: a second block would dispose it
        // a second time.
        if (object_ != typed)
            reset();
        try {
            refs_detail::refuse_holder(stream, "an object met before comes with a new count block");
        } catch (...) {
            stream.discard_last_block();
            throw;
        }
        stream.discard_last_block();
        return;
    }
    if (object_ == typed)
        return;
    if (!refs) {
        // Only an object made by this very record can be given a block of its own; one met before already
        // belongs to the holders of its own block.
        if (made) {
            reset(typed);
            refs_->set_holders(kind);
        } else {
            reset();
            if (stream.good())
                refs_detail::refuse_holder(stream, "an object met before comes without its count block");
        }
        return;
    }
    // A block no holder took yet starts from 0 whatever the file says.
    if (refs->total_count == 0) {
        refs->use_count = 0;
        refs->set_holders(kind);
    }
    RefPtr(typed, refs).swap(*this);
}

} // namespace oxlin
