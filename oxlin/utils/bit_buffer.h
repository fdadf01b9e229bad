#pragma once
// A growable byte array written and read at bit granularity, least significant bit first. Demo recordings are
// made of these bits, so the order and the encodings below are part of the recorded files.
#include <string>
#include <vector>

namespace Kite {

class Buffer {
public:
    // Longest text WriteString stores: ReadString takes a length above this as an empty text.
    static constexpr int max_string_length = 32767;

    Buffer() = default;
    virtual ~Buffer() = default;

    void Clear();
    // Replaces the data by a copy of the bytes; the read and write positions stay where they are.
    void AssignData(const unsigned char* bytes, int length);
    void Rewind() { read_pos_ = 0; }
    // Moves the read position to a bit position, kept within the data.
    void SetReadPosition(int bit_position)
    {
        read_pos_ = bit_position < 0 ? 0 : bit_position > bit_size_ ? bit_size_ : bit_position;
    }

    int GetByteLength() const { return (bit_size_ + 7) / 8; }
    bool IsAtEnd() const { return read_pos_ >= bit_size_; }
    const std::vector<unsigned char>& GetData() const { return data_; }
    int GetBitSize() const { return bit_size_; }
    int GetReadPosition() const { return read_pos_; }
    int GetWritePosition() const { return write_pos_; }

    void WriteByte(unsigned char value);
    void WriteBits(int value, int count);
    void WriteBool(bool value);
    void WriteInt32(int value);
    // A 16-bit length, then the bytes; a text longer than max_string_length is cut to that length.
    void WriteString(const std::string& text);
    void WriteBytes(const void* data, int length);

    // Reads never go past the data: a read beyond it gives 0 and does not move.
    unsigned char ReadByte();
    int ReadBits(int count, bool sign_extend);
    bool ReadBool();
    int ReadInt32();
    std::string ReadString();
    void ReadByteBlock(void* data, int length);

private:
    void put_bit(bool set);

    std::vector<unsigned char> data_;
    int bit_size_ = 0;
    int read_pos_ = 0;
    int write_pos_ = 0;
};

} // namespace Kite
