#pragma once
// MD5 (RFC 1321) over the hashing interface.
#include <cstdint>

#include "oxlin/crypt/hash.h"

namespace oxlin::crypt {

class Md5 : public Hash {
public:
    static constexpr std::uint32_t digest_size = 16;

    Md5() : Hash(digest_size) {}

protected:
    void do_init() override;
    void do_update(const void* data, std::size_t n) override;
    const unsigned char* do_finish() override;

private:
    void transform(const unsigned char* block);

    std::uint32_t state_[4] = {};
    std::uint32_t count_[2] = {}; // bits hashed, low word first
    unsigned char buffer_[64] = {};
    unsigned char digest_[digest_size] = {};
};

} // namespace oxlin::crypt
