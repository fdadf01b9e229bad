#pragma once
// The chain of allocators that serves raw memory blocks of the object streams. The newest allocator is the head;
// a default allocator over the ordinary heap is always at the bottom.
namespace oxlin {

class Allocator {
public:
    // Installs this allocator as the head.
    Allocator();
    // Takes this allocator out of the chain.
    virtual ~Allocator();
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;

    virtual void* alloc_block(unsigned size);
    virtual void free_block(void* block);

    // Asks the head; a null block throws oxlin::Exception after the throw hook.
    static void* allocate(unsigned size);
    static void deallocate(void* block);

    // The allocator that serves requests now.
    static Allocator* head();
    Allocator* next() const { return next_; }

private:
    struct DefaultTag {};
    explicit Allocator(DefaultTag);
    static Allocator& default_allocator();

    Allocator* next_ = nullptr;
};

} // namespace oxlin
