// QuickLZ blocks as a purged image restores them: the header's sizes checked against the block and a stated
// limit before anything is allocated, then the block decompressed; and every input compressed and restored, which
// must give it back unchanged.
// Links: oxlin
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "oxlin/utils/quicklz.h"

using namespace Kite;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* block = reinterpret_cast<const char*>(data);
    auto decompress_state = std::make_unique<QuickLzDecompressState>();
    if (size >= 9 && QuickLzHeaderSize(block) <= size && QuickLzCompressedSize(block) == size &&
        QuickLzDecompressedSize(block) <= (16u << 20)) {
        std::vector<char> out(QuickLzDecompressedSize(block) + 1);
        std::memset(decompress_state.get(), 0, sizeof(QuickLzDecompressState));
        QuickLzDecompress(block, out.data(), decompress_state.get());
    }

    if (size == 0)
        return 0;
    auto compress_state = std::make_unique<QuickLzCompressState>();
    std::memset(compress_state.get(), 0, sizeof(QuickLzCompressState));
    std::vector<char> packed(size + quicklz_overhead);
    const unsigned packed_size =
        QuickLzCompress(data, packed.data(), static_cast<unsigned>(size), compress_state.get());
    if (packed_size == 0 || QuickLzCompressedSize(packed.data()) != packed_size ||
        QuickLzDecompressedSize(packed.data()) != size)
        std::abort();
    std::vector<char> restored(size);
    std::memset(decompress_state.get(), 0, sizeof(QuickLzDecompressState));
    if (QuickLzDecompress(packed.data(), restored.data(), decompress_state.get()) != size ||
        std::memcmp(restored.data(), data, size) != 0)
        std::abort();
    return 0;
}
