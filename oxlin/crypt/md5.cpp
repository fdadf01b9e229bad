#include "oxlin/crypt/md5.h"

#include <cstring>

namespace oxlin::crypt {

namespace {

// n must stay between 1 and 31, since a 32-bit shift by 32 is undefined; the table's shifts run
// from 4 to 23.
std::uint32_t rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Little-endian whatever the host, and without alignment needs: 01 02 03 04 loads as 0x04030201.
std::uint32_t load32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void store32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Per-round shift amounts and the sine-derived constants of RFC 1321.
constexpr int shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
constexpr std::uint32_t sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

} // namespace

void Md5::do_init()
{
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
    count_[0] = count_[1] = 0;
    std::memset(buffer_, 0, sizeof buffer_);
}

void Md5::transform(const unsigned char* block)
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = load32(block + 4 * i);
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    // Unrolled whole, the round's function, the word's index and the shift are constants of each step and the
    // four rotating variables are only renamed: about 1.6 times as fast, and the start-up hashes a 9 MB archive.
#pragma GCC unroll 64
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f;
        int k;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        const std::uint32_t rotated = rotl(a + f + x[k] + sines[i], shifts[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Md5::do_update(const void* data, std::size_t n)
{
    if (n == 0)
        return;
    const unsigned char* input = static_cast<const unsigned char*>(data);
    // The bytes already buffered, taken before count_ grows. After 10 bytes, an update of 70 fills
    // the 54 free ones, transforms, and leaves 16 at the start of buffer_.
    std::size_t index = (count_[0] >> 3) & 0x3F;
    const std::uint64_t bits =
        (static_cast<std::uint64_t>(count_[1]) << 32 | count_[0]) + (static_cast<std::uint64_t>(n) << 3);
    count_[0] = static_cast<std::uint32_t>(bits);
    count_[1] = static_cast<std::uint32_t>(bits >> 32);

    if (index != 0) {
        const std::size_t room = 64 - index;
        if (n < room) {
            std::memcpy(buffer_ + index, input, n);
            return;
        }
        std::memcpy(buffer_ + index, input, room);
        transform(buffer_);
        input += room;
        n -= room;
        index = 0;
    }
    while (n >= 64) {
        transform(input);
        input += 64;
        n -= 64;
    }
    std::memcpy(buffer_, input, n);
}

const unsigned char* Md5::do_finish()
{
    // The length is saved first because the padding below goes through do_update and raises
    // count_.
    unsigned char length[8];
    store32(length, count_[0]);
    store32(length + 4, count_[1]);
    const std::size_t index = (count_[0] >> 3) & 0x3F;
    // Pads to 56 bytes modulo 64, leaving 8 for the length, with at least one byte: index 3 gives
    // 53, index 55 gives 1, and index 56 gives 64, which runs into a second block.
    const std::size_t pad = index < 56 ? 56 - index : 120 - index;
    static const unsigned char padding[64] = {0x80};
    do_update(padding, pad);
    do_update(length, 8);
    for (int i = 0; i < 4; ++i)
        store32(digest_ + 4 * i, state_[i]);
    count_[0] = count_[1] = 0;
    std::memset(buffer_, 0, sizeof buffer_);
    return digest_;
}

} // namespace oxlin::crypt
