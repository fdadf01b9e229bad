/*
 * Runs a hash computation through three checked steps, each of which calls the derived class's
 * matching do_ method. The single pointer value_ carries the progress between them: init clears
 * it, update demands that it is still null, and finish stores the digest in it, after which value
 * and hex_digest can read the result. A broken rule is first reported to the throw hook and then
 * thrown.
 */
#include "oxlin/crypt/hash.h"

namespace oxlin::crypt {

namespace {

const char* const hash_file = "..\\src\\crypt\\Hash";
const char* const hash_header = "ox/crypt/Hash";

[[noreturn]] void fail(const char* file, int line, const char* function, const char* message)
{
    notify_throw(SourceLocation{file, line, function}, message);
    throw_exception(message);
}

} // namespace

void notify_throw(const SourceLocation& location, const char* message)
{
    const Exception e(message);
    if (oxlin::on_throw(location, e))
        oxlin::debug_break();
}

void throw_exception(const char* message) { throw Exception(message); }

void Hash::init()
{
    value_ = nullptr;
    do_init();
    // value_ is private, so do_init could change it only by calling the public steps itself; this
    // check catches that.
    if (value_ != nullptr)
        fail(hash_file, 25, "oxlin::crypt::Hash::init", "Postcondition failed: hash is not initialized.");
}

void Hash::update(const void* data, std::size_t n)
{
    static const char* const function = "oxlin::crypt::Hash::update";
    if (value_ != nullptr)
        fail(hash_file, 31, function, "Precondition failed: hash is not initialized.");
    do_update(data, n);
    if (value_ != nullptr)
        fail(hash_file, 36, function, "Postcondition failed: hash is not initialized.");
}

const unsigned char* Hash::finish()
{
    static const char* const function = "oxlin::crypt::Hash::finish";
    if (value_ != nullptr)
        fail(hash_file, 42, function, "Precondition failed: hash is not initialized.");
    value_ = do_finish();
    // The result is stored before it is checked. A second finish without a new init fails the
    // check above, because value_ then holds the digest.
    if (value_ == nullptr || value_ == not_initialized())
        fail(hash_file, 47, function, "Can not finish hash computation.");
    if (size_ == 0)
        fail(hash_file, 50, function, "Invalid size.");
    return value_;
}

const unsigned char* Hash::value() const
{
    if (value_ == nullptr || value_ == not_initialized())
        fail(hash_header, 30, "oxlin::crypt::Hash::value", "Hash processing is not finished.");
    return value_;
}

std::uint32_t Hash::size() const
{
    if (size_ == 0)
        fail(hash_header, 37, "oxlin::crypt::Hash::size", "Invalid size.");
    return size_;
}

std::string hex_digest(const Hash& hash)
{
    static const char digits[] = "0123456789abcdef";
    // value() comes first, so an unfinished hash throws before any text is built.
    const unsigned char* digest = hash.value();
    const std::uint32_t bytes = hash.size() / 2;
    std::string text;
    text.reserve(hash.size());
    for (std::uint32_t i = 0; i < bytes; ++i) {
        text.push_back(digits[digest[i] >> 4]);
        text.push_back(digits[digest[i] & 0x0F]);
    }
    return text;
}

} // namespace oxlin::crypt
