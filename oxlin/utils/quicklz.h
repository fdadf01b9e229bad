#pragma once
// Block compression for pixel data kept in memory (level 1: one hash table of 4096 entries, no streaming).
//
// Block: flags byte (bit 0 compressed, bit 1 long header, bits 2-3 level 1, bit 6 always set), then the block
// size and the uncompressed size, one byte each in the short header (uncompressed size below 216) or four bytes
// each, little-endian, in the long one; then the payload.
#include <cstdint>

namespace Kite {

struct QuickLzCompressState {
    struct Entry {
        std::uint32_t cache;  // the four input bytes last hashed here
        std::uint32_t offset; // where they were seen
    };
    std::uint32_t stream_counter;
    Entry hash[4096];
};

struct QuickLzDecompressState {
    std::uint32_t positions[4096];
    unsigned char counters[4096];
    std::uint32_t stream_counter;
};

static_assert(sizeof(QuickLzCompressState) == 32772);
static_assert(sizeof(QuickLzDecompressState) == 16384 + 4100);

// The largest input accepted: its block, with the worst-case overhead, still fits a 32-bit size.
constexpr unsigned quicklz_max_input = 0xFFFFFE6Fu;
// Room the destination needs beyond the input size.
constexpr unsigned quicklz_overhead = 400;

// Compresses size bytes into destination (which must hold size + 400 bytes) and returns the block size;
// 0 for an empty or too large input. Input that does not shrink is stored as it is.
unsigned QuickLzCompress(const void* source, char* destination, unsigned size, QuickLzCompressState* state);

// Restores a block made by QuickLzCompress into destination, which must hold the block's uncompressed size,
// and returns that size. Reads stay inside the block size of the header and writes inside the uncompressed
// size; a block that contradicts its header gives 0.
unsigned QuickLzDecompress(const char* block, void* destination, QuickLzDecompressState* state);

// Sizes read from a block's header alone.
unsigned QuickLzCompressedSize(const char* block);
unsigned QuickLzDecompressedSize(const char* block);
inline unsigned QuickLzHeaderSize(const char* block) { return (static_cast<unsigned char>(block[0]) & 2u) ? 9u : 3u; }

} // namespace Kite
