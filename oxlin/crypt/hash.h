#pragma once
// One hashing interface with checked init / update / finish steps. Every broken rule goes through the throw hook
// and is thrown as oxlin::crypt::Exception.
#include <cstddef>
#include <cstdint>
#include <string>

#include "oxlin/core/exception.h"

namespace oxlin::crypt {

class Exception : public oxlin::Exception {
public:
    explicit Exception(const char* message) noexcept : oxlin::Exception(message) {}
};

// Hands an exception with the message to the throw hook (breaking into the debugger when it asks for it).
void notify_throw(const SourceLocation& location, const char* message);
[[noreturn]] void throw_exception(const char* message);

class Hash {
public:
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;
    virtual ~Hash() = default;

    // Starts (or restarts) a computation.
    void init();
    void update(const void* data, std::size_t n);
    // Ends the computation and returns the digest, which stays valid until the next init.
    const unsigned char* finish();

    // The digest of a finished computation.
    const unsigned char* value() const;
    // The digest length in bytes.
    std::uint32_t size() const;

protected:
    explicit Hash(std::uint32_t digest_size) : size_(digest_size) {}

    virtual void do_init() = 0;
    virtual void do_update(const void* data, std::size_t n) = 0;
    // The digest; null or not_initialized() on failure.
    virtual const unsigned char* do_finish() = 0;

    // The marker of a hash that was never initialised (all bits set).
    static const unsigned char* not_initialized()
    {
        return reinterpret_cast<const unsigned char*>(~static_cast<std::uintptr_t>(0));
    }

private:
    // not_initialized(): constructed; null: accepting data; anything else: finished, the digest.
    const unsigned char* value_ = not_initialized();
    std::uint32_t size_;
};

// The text form of a finished hash: size() lower-case hexadecimal digits made from the first size()/2 bytes of the
// digest (16 characters for MD5). Patch records and the statistics user id hold this form.
std::string hex_digest(const Hash& hash);

// Hashes a file: all of it when size is 0, else its first size bytes. A file that cannot be opened, or that is
// shorter than size, throws oxlin::Exception. The result is that of closing the file.
bool calculate_hash(const char* file, Hash& hash, std::size_t size);

} // namespace oxlin::crypt
