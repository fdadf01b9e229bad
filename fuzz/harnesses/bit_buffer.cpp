// The bit buffer as demos read it back: the input is the data, read as a mix of bits, values, texts and blocks that
// the first bytes choose.
// Links: oxlin
#include <cstddef>
#include <cstdint>
#include <vector>

#include "oxlin/utils/bit_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first bytes pick the reads; the rest is the buffer.
    const std::size_t wanted = std::size_t(data[0] % 16) + 1;
    const std::size_t plan_size = wanted < size ? wanted : size;
    Kite::Buffer buffer;
    buffer.AssignData(data + plan_size, static_cast<int>(size - plan_size));
    std::vector<unsigned char> block(64);
    for (int round = 0; round < 64 && !buffer.IsAtEnd(); ++round) {
        const std::uint8_t step = data[round % plan_size];
        switch (step % 6) {
        case 0:
            buffer.ReadByte();
            break;
        case 1:
            buffer.ReadBits(step / 6 % 33, step & 0x80);
            break;
        case 2:
            buffer.ReadBool();
            break;
        case 3:
            buffer.ReadInt32();
            break;
        case 4:
            buffer.ReadString();
            break;
        case 5:
            buffer.ReadByteBlock(block.data(), step / 6 % 65);
            break;
        }
    }
    return 0;
}
