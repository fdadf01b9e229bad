/*
 * Keeps a linked chain of allocators and sends raw block requests to its head. Constructing an
 * allocator puts it in front, and destroying it unlinks it from wherever it stands. deallocate
 * also asks the current head, whichever allocator served the block.
 */
#include "oxlin/core/allocator.h"

#include <new>

#include "oxlin/core/exception.h"

namespace oxlin {

namespace {
Allocator* g_head = nullptr;
} // namespace

Allocator& Allocator::default_allocator()
{
    static Allocator allocator{DefaultTag{}};
    return allocator;
}

// Must not link itself: the ordinary constructor calls head(), which would re-enter
// default_allocator() while its static is still being built.
Allocator::Allocator(DefaultTag) {}

Allocator::Allocator()
{
    next_ = head();
    g_head = this;
}

Allocator::~Allocator()
{
    if (g_head == this) {
        g_head = next_;
        return;
    }
    // Not the head: unlink it and keep every allocator installed after it.
    for (Allocator* a = g_head; a; a = a->next_) {
        if (a->next_ == this) {
            a->next_ = next_;
            break;
        }
    }
}

Allocator* Allocator::head()
{
    if (!g_head)
        g_head = &default_allocator();
    return g_head;
}

void* Allocator::alloc_block(unsigned size) { return ::operator new(size); }

void Allocator::free_block(void* block) { ::operator delete(block); }

void* Allocator::allocate(unsigned size)
{
    void* block = head()->alloc_block(size);
    // The default allocator's operator new throws by itself; this test serves overrides that
    // return null.
    if (!block) {
        OX_THROW_AT((SourceLocation{"..\\src\\oxlin\\Allocator", 25, "oxlin::Allocator::allocate"}),
                    Exception("Allocator: Memory allocation failed."));
    }
    return block;
}

void Allocator::deallocate(void* block) { head()->free_block(block); }

} // namespace oxlin
