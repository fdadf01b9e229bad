#include "oxlin/utils/quicklz.h"

#include <cstring>

// Payload: 32-bit little-endian control words, each announcing up to 31 items from its lowest bit up (0 a
// literal byte, 1 a match); bit 31 is set as the end marker of the word. A match names the hash table entry of
// its first four bytes: two bytes (hash << 4 | length - 2) for lengths 3 to 17, or three bytes (hash << 4,
// then the length) up to 255.
//
// Both sides keep the same table of positions. The compressor hashes every literal position before the tail
// and the first position of every match; the decompressor repeats that, lagging behind by the four bytes a hash
// needs. An entry is only replaced by a position at least four bytes after the one it holds, and a match is only
// taken from such an entry, so the entry a match names has been brought up to date on the decompressing side by
// the time it is used. (Keeping the older entry is also what lets a run of one byte value match itself.)

namespace Kite {
namespace {

constexpr unsigned flag_compressed = 0x01;
constexpr unsigned flag_long_header = 0x02;
constexpr unsigned flag_level_1 = 0x04;
constexpr unsigned flag_always = 0x40;
constexpr unsigned short_header_limit = 216;
constexpr unsigned hash_size = 4096;
constexpr unsigned min_match = 3;
constexpr unsigned max_short_match = 17;
constexpr unsigned max_match = 255;
// The last bytes of the input are always literals, never hashed.
constexpr unsigned tail = 10;
constexpr std::uint32_t control_end = 0x80000000u;

std::uint32_t read32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void write32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

unsigned hash_of(std::uint32_t v) { return (v ^ (v >> 12)) & (hash_size - 1); }

// Positions below this are hashed (when they are literals or match starts).
unsigned hash_limit(unsigned size) { return size > tail ? size - tail : 0; }

unsigned write_header(unsigned char* dst, unsigned size, unsigned block_size, bool compressed)
{
    unsigned flags = flag_level_1 | flag_always | (compressed ? flag_compressed : 0u);
    if (size < short_header_limit) {
        dst[0] = static_cast<unsigned char>(flags);
        dst[1] = static_cast<unsigned char>(block_size);
        dst[2] = static_cast<unsigned char>(size);
        return 3;
    }
    flags |= flag_long_header;
    dst[0] = static_cast<unsigned char>(flags);
    write32(dst + 1, block_size);
    write32(dst + 5, size);
    return 9;
}

// Runs the level-1 compressor into payload; returns its length, or 0 when the data does not shrink.
unsigned compress_payload(const unsigned char* src, unsigned size, unsigned char* payload, QuickLzCompressState* state)
{
    for (auto& entry : state->hash) {
        entry.cache = 0;
        entry.offset = 0;
    }
    const unsigned limit = hash_limit(size);
    unsigned char* out = payload;
    unsigned char* control = out;
    out += 4;
    std::uint32_t word = 0;
    int items = 0;
    unsigned pos = 0;

    auto flush_word = [&] {
        write32(control, word | control_end);
        control = out;
        out += 4;
        word = 0;
        items = 0;
    };

    while (pos < size) {
        if (items == 31) {
            flush_word();
            // Give up once past the middle of the input when the output is not clearly smaller.
            const unsigned produced = static_cast<unsigned>(out - payload);
            if (pos > size / 2 && produced > pos - pos / 32)
                return 0;
        }
        unsigned length = 0;
        unsigned hash = 0;
        if (pos < limit) {
            const std::uint32_t fetch = read32(src + pos);
            hash = hash_of(fetch);
            QuickLzCompressState::Entry& entry = state->hash[hash];
            const unsigned from = entry.offset;
            if (from + 4 <= pos) {
                if (std::memcmp(src + from, src + pos, min_match) == 0) {
                    const unsigned most = (size - pos < max_match) ? size - pos : max_match;
                    length = min_match;
                    while (length < most && src[from + length] == src[pos + length])
                        ++length;
                }
                entry.cache = fetch;
                entry.offset = pos;
            }
        }
        if (length >= min_match) {
            word |= 1u << items;
            if (length <= max_short_match) {
                const unsigned token = (hash << 4) | (length - 2);
                *out++ = static_cast<unsigned char>(token);
                *out++ = static_cast<unsigned char>(token >> 8);
            } else {
                const unsigned token = hash << 4;
                *out++ = static_cast<unsigned char>(token);
                *out++ = static_cast<unsigned char>(token >> 8);
                *out++ = static_cast<unsigned char>(length);
            }
            pos += length;
        } else {
            *out++ = src[pos++];
        }
        ++items;
    }
    write32(control, word | control_end);
    const unsigned produced = static_cast<unsigned>(out - payload);
    return produced < size ? produced : 0;
}

} // namespace

unsigned QuickLzCompressedSize(const char* block)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(block);
    return (b[0] & flag_long_header) ? read32(b + 1) : b[1];
}

unsigned QuickLzDecompressedSize(const char* block)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(block);
    return (b[0] & flag_long_header) ? read32(b + 5) : b[2];
}

unsigned QuickLzCompress(const void* source, char* destination, unsigned size, QuickLzCompressState* state)
{
    if (size == 0 || size > quicklz_max_input || source == nullptr || destination == nullptr || state == nullptr)
        return 0;
    const unsigned char* src = static_cast<const unsigned char*>(source);
    unsigned char* dst = reinterpret_cast<unsigned char*>(destination);
    const unsigned header = size < short_header_limit ? 3u : 9u;
    unsigned payload = compress_payload(src, size, dst + header, state);
    const bool compressed = payload != 0;
    if (!compressed) {
        std::memmove(dst + header, src, size);
        payload = size;
    }
    state->stream_counter = 0;
    write_header(dst, size, header + payload, compressed);
    return header + payload;
}

unsigned QuickLzDecompress(const char* block, void* destination, QuickLzDecompressState* state)
{
    if (block == nullptr || destination == nullptr || state == nullptr)
        return 0;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(block);
    unsigned char* dst = static_cast<unsigned char*>(destination);
    const unsigned header = QuickLzHeaderSize(block);
    const unsigned block_size = QuickLzCompressedSize(block);
    const unsigned size = QuickLzDecompressedSize(block);
    state->stream_counter = 0;
    if (block_size < header)
        return 0;
    const unsigned char* in = b + header;
    const unsigned char* in_end = b + block_size;

    if (!(b[0] & flag_compressed)) {
        if (block_size - header != size)
            return 0;
        std::memcpy(dst, in, size);
        return size;
    }

    std::memset(state->positions, 0, sizeof state->positions);
    std::memset(state->counters, 0, sizeof state->counters);
    const unsigned limit = hash_limit(size);
    unsigned pos = 0;
    unsigned next_hash = 0; // the first position not hashed yet
    std::uint32_t word = 1;

    // Hashes the pending positions whose four bytes are all written, up to (not including) upto.
    auto catch_up = [&](unsigned upto) {
        while (next_hash < upto && next_hash < limit && next_hash + 4 <= pos) {
            const unsigned h = hash_of(read32(dst + next_hash));
            if (state->positions[h] + 4 <= next_hash) {
                state->positions[h] = next_hash;
                state->counters[h] = 1;
            }
            ++next_hash;
        }
    };

    while (pos < size) {
        if (word == 1) {
            if (in_end - in < 4)
                return 0;
            word = read32(in);
            in += 4;
            if (!(word & control_end))
                return 0;
        }
        const bool match = (word & 1u) != 0;
        word >>= 1;
        if (!match) {
            if (in >= in_end)
                return 0;
            dst[pos++] = *in++;
            catch_up(pos);
            continue;
        }
        if (in_end - in < 2)
            return 0;
        const unsigned token = static_cast<unsigned>(in[0]) | (static_cast<unsigned>(in[1]) << 8);
        in += 2;
        const unsigned hash = token >> 4;
        unsigned length = token & 0xF;
        if (length != 0) {
            length += 2;
        } else {
            if (in >= in_end)
                return 0;
            length = *in++;
        }
        const unsigned from = state->positions[hash];
        if (pos >= limit || length < min_match || length > size - pos || from + 4 > pos)
            return 0;
        for (unsigned i = 0; i < length; ++i) // overlapping copies repeat the pattern, as intended
            dst[pos + i] = dst[from + i];
        const unsigned start = pos;
        pos += length;
        catch_up(start);
        if (next_hash != start)
            return 0;
        state->positions[hash] = start;
        state->counters[hash] = 1;
        next_hash = pos;
    }
    return in == in_end ? size : 0;
}

} // namespace Kite
