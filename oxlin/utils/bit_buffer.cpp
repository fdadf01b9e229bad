/*
 * Packs values into a byte vector, with separate read and write positions counted in bits from the
 * start. Numbers, flags and texts are built on WriteByte and ReadByte, which also work at
 * unaligned positions, so they can be mixed freely with WriteBits and ReadBits. The stored bits
 * carry no types or field widths, so a reader must make matching calls in the order of the writer.
 */
#include "oxlin/utils/bit_buffer.h"

#include <algorithm>
#include <cstddef>

namespace Kite {

void Buffer::Clear()
{
    data_.clear();
    bit_size_ = 0;
    read_pos_ = 0;
    write_pos_ = 0;
}

void Buffer::AssignData(const unsigned char* bytes, int length)
{
    if (bytes == nullptr || length < 0)
        length = 0;
    data_.assign(bytes, bytes + length);
    bit_size_ = length * 8;
}

// Writes land at the write position. A writer that keeps the position at the end of its data (the only way the
// framework writes) appends; a position inside the data overwrites the bits there instead of corrupting the end.
void Buffer::put_bit(bool set)
{
    const std::size_t byte = static_cast<std::size_t>(write_pos_ / 8);
    if (byte >= data_.size())
        data_.resize(byte + 1, 0);
    // Bit 0 of a byte is filled first: write position 10 is byte 1, mask 0x04.
    const unsigned char mask = static_cast<unsigned char>(1u << (write_pos_ % 8));
    if (set)
        data_[byte] = static_cast<unsigned char>(data_[byte] | mask);
    else
        data_[byte] = static_cast<unsigned char>(data_[byte] & ~mask);
    ++write_pos_;
}

void Buffer::WriteByte(unsigned char value)
{
    // The whole byte can be appended only when the position is aligned and exactly at the end;
    // otherwise its bits go one by one, lowest first, which gives the same layout.
    if (write_pos_ % 8 == 0 && static_cast<std::size_t>(write_pos_ / 8) == data_.size()) {
        data_.push_back(value);
        write_pos_ += 8;
    } else {
        for (int i = 0; i < 8; ++i)
            put_bit(((value >> i) & 1u) != 0);
    }
    // The maximum keeps an overwrite inside the data from shrinking the size.
    bit_size_ = std::max(bit_size_, write_pos_);
}

void Buffer::WriteBits(int value, int count)
{
    const unsigned bits = static_cast<unsigned>(value);
    // Shifting a 32-bit value by 32 or more is undefined, so positions past bit 31 are written as
    // zeros.
    for (int i = 0; i < count; ++i)
        put_bit(i < 32 && ((bits >> i) & 1u) != 0);
    bit_size_ = std::max(bit_size_, write_pos_);
}

void Buffer::WriteBool(bool value) { WriteByte(value ? 1 : 0); }

void Buffer::WriteInt32(int value)
{
    const unsigned v = static_cast<unsigned>(value);
    for (int i = 0; i < 4; ++i)
        WriteByte(static_cast<unsigned char>(v >> (8 * i)));
}

void Buffer::WriteString(const std::string& text)
{
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), max_string_length));
    WriteByte(static_cast<unsigned char>(length & 0xFF));
    WriteByte(static_cast<unsigned char>((length >> 8) & 0xFF));
    WriteBytes(text.data(), length);
}

void Buffer::WriteBytes(const void* data, int length)
{
    if (data == nullptr || length < 1)
        return;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; i < length; ++i)
        WriteByte(bytes[i]);
}

unsigned char Buffer::ReadByte()
{
    const std::size_t size = data_.size();
    // The byte holding the last of the eight bits must exist, so a read at bit 3 of a one-byte
    // buffer gives 0 and leaves the position at 3.
    if (read_pos_ < 0 || static_cast<std::size_t>((read_pos_ + 7) / 8) >= size)
        return 0;
    const std::size_t byte = static_cast<std::size_t>(read_pos_ / 8);
    const int shift = read_pos_ % 8;
    unsigned value = data_[byte];
    if (shift != 0)
        value = (value >> shift) | (static_cast<unsigned>(data_[byte + 1]) << (8 - shift));
    read_pos_ += 8;
    return static_cast<unsigned char>(value & 0xFF);
}

int Buffer::ReadBits(int count, bool sign_extend)
{
    unsigned result = 0;
    bool last = false;
    for (int i = 0; i < count; ++i) {
        if (read_pos_ < 0 || static_cast<std::size_t>(read_pos_ / 8) >= data_.size())
            break;
        // With count 3 and the bits 1, 0, 1 the result is 5; when sign_extend is set, the set last
        // bit then fills the bits from 3 up, giving -3.
        last = ((data_[static_cast<std::size_t>(read_pos_ / 8)] >> (read_pos_ % 8)) & 1u) != 0;
        if (last && i < 32)
            result |= 1u << i;
        ++read_pos_;
    }
    // The last bit read is the sign, also when the data ran out before count bits.
    if (sign_extend && last && count < 32)
        result |= ~0u << count;
    return static_cast<int>(result);
}

bool Buffer::ReadBool() { return ReadByte() != 0; }

int Buffer::ReadInt32()
{
    unsigned v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<unsigned>(ReadByte()) << (8 * i);
    return static_cast<int>(v);
}

std::string Buffer::ReadString()
{
    const unsigned low = ReadByte();
    const unsigned high = ReadByte();
    const int length = static_cast<short>(static_cast<unsigned short>(low | (high << 8)));
    std::string text;
    if (length <= 0)
        return text;
    // A length beyond the remaining data still sets the size of the text; the missing bytes become
    // the zeros that ReadByte returns.
    text.resize(static_cast<std::size_t>(length));
    ReadByteBlock(text.data(), length);
    return text;
}

void Buffer::ReadByteBlock(void* data, int length)
{
    if (data == nullptr)
        return;
    unsigned char* bytes = static_cast<unsigned char*>(data);
    for (int i = 0; i < length; ++i)
        bytes[i] = ReadByte();
}

} // namespace Kite
