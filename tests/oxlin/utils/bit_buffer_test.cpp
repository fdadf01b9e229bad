/*
 * Checks the packing order and the limits of Kite::Buffer, a buffer filled and read bit by bit.
 * Most tests write values and read them back in the same order; the others load raw bytes with
 * AssignData to reach states the writers do not produce. Written bits are appended while reads
 * move a position of their own, so no Rewind is needed between writing and the first read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxlin/utils/bit_buffer.h"

namespace {

std::vector<unsigned char> bytes(const Kite::Buffer& b) { return b.GetData(); }

TEST(BitBuffer, BitsThenByteCrossesTheByteBoundary)
{
    Kite::Buffer b;
    b.WriteBits(5, 3);
    b.WriteByte(0xFF);
    // Bits fill each byte from the lowest up. The field 5 takes bits 0-2, the low five ones of
    // 0xFF fill bits 3-7 (0x05 | 0xF8 = 0xFD), and the other three ones land in the next byte as
    // 0x07.
    EXPECT_EQ(bytes(b), (std::vector<unsigned char>{0xFD, 0x07}));
    EXPECT_EQ(b.GetBitSize(), 11);
    EXPECT_EQ(b.GetByteLength(), 2);
    EXPECT_EQ(b.ReadBits(3, false), 5);
    EXPECT_EQ(b.ReadByte(), 0xFF);
}

TEST(BitBuffer, EncodingsAreLittleEndianAndLengthPrefixed)
{
    Kite::Buffer b;
    b.WriteInt32(0x12345678);
    b.WriteString("abc");
    b.WriteBool(true);
    b.WriteBytes("xy", 2);
    b.WriteBytes("zz", 0);
    // The string carries a 16-bit length, low byte first, and no terminator; the zero-length
    // WriteBytes adds nothing.
    EXPECT_EQ(bytes(b), (std::vector<unsigned char>{0x78, 0x56, 0x34, 0x12, 0x03, 0x00, 'a', 'b', 'c', 1, 'x', 'y'}));
    EXPECT_EQ(b.ReadInt32(), 0x12345678);
    EXPECT_EQ(b.ReadString(), "abc");
    EXPECT_TRUE(b.ReadBool());
    char two[2];
    b.ReadByteBlock(two, 2);
    EXPECT_EQ(std::string(two, 2), "xy");
    EXPECT_TRUE(b.IsAtEnd());
}

TEST(BitBuffer, MixedValuesRoundTripAtOddBitPositions)
{
    Kite::Buffer b;
    b.WriteBits(1, 1);
    b.WriteInt32(-123456789);
    b.WriteBits(0x2A, 7);
    b.WriteString("hello");
    b.WriteBool(false);
    b.WriteBits(-1, 32);
    b.Rewind();
    EXPECT_EQ(b.ReadBits(1, false), 1);
    EXPECT_EQ(b.ReadInt32(), -123456789);
    EXPECT_EQ(b.ReadBits(7, false), 0x2A);
    EXPECT_EQ(b.ReadString(), "hello");
    EXPECT_FALSE(b.ReadBool());
    EXPECT_EQ(b.ReadBits(32, true), -1);
    EXPECT_TRUE(b.IsAtEnd());
}

TEST(BitBuffer, SignExtension)
{
    Kite::Buffer b;
    b.WriteBits(0xD, 4); // bits 1, 0, 1, 1 from first to last
    b.WriteBits(0x5, 4); // top bit clear
    // 0xD is 13 in four bits; with the top bit taken as the sign it is 13 - 16 = -3.
    EXPECT_EQ(b.ReadBits(4, true), -3);
    EXPECT_EQ(b.ReadBits(4, true), 5);
    b.Rewind();
    EXPECT_EQ(b.ReadBits(4, false), 0xD);

    // The data runs out after bits 1, 1: the last bit read still carries the sign.
    const unsigned char last_byte = 0xC0;
    Kite::Buffer short_field;
    short_field.AssignData(&last_byte, 1);
    EXPECT_EQ(short_field.ReadBits(6, false), 0);
    EXPECT_EQ(short_field.ReadBits(4, true), -13); // bits 0-1 read, 2-3 missing, 4 up set
    EXPECT_TRUE(short_field.IsAtEnd());
}

TEST(BitBuffer, ReadsNeverPassTheData)
{
    Kite::Buffer b;
    EXPECT_EQ(b.ReadByte(), 0);
    EXPECT_EQ(b.ReadInt32(), 0);
    EXPECT_EQ(b.ReadString(), "");
    EXPECT_EQ(b.GetReadPosition(), 0);
    EXPECT_TRUE(b.IsAtEnd());

    b.WriteBits(3, 2);
    EXPECT_EQ(b.ReadBits(1, false), 1);
    // Two bits were written but the data counts as one whole byte. A read that does not fit gives
    // 0 and leaves the position at 1.
    EXPECT_EQ(b.ReadByte(), 0); // only 7 bits of data left
    EXPECT_EQ(b.GetReadPosition(), 1);
}

TEST(BitBuffer, AssignedDataIsReadToItsLastBit)
{
    const unsigned char data[3] = {1, 2, 3};
    Kite::Buffer b;
    b.AssignData(data, 3);
    EXPECT_EQ(b.GetByteLength(), 3);
    EXPECT_FALSE(b.IsAtEnd());
    EXPECT_EQ(b.ReadByte(), 1);
    // The low bits come first: 0x02 gives bits 0-7 and the low half of 0x03 gives bits 8-11.
    EXPECT_EQ(b.ReadBits(12, false), 0x302);
    EXPECT_FALSE(b.IsAtEnd());
    EXPECT_EQ(b.ReadBits(4, false), 0);
    EXPECT_TRUE(b.IsAtEnd());
    b.Clear();
    EXPECT_EQ(b.GetByteLength(), 0);
    EXPECT_TRUE(b.IsAtEnd());
}

TEST(BitBuffer, LongStringIsCutSoTheStreamStaysInStep)
{
    Kite::Buffer b;
    b.WriteString(std::string(40000, 'q'));
    b.WriteInt32(77);
    // The length prefix must hold the cut length, not 40000, or the integer behind the string
    // would be read from the wrong place.
    EXPECT_EQ(b.GetByteLength(), 2 + Kite::Buffer::max_string_length + 4);
    EXPECT_EQ(b.ReadString(), std::string(Kite::Buffer::max_string_length, 'q'));
    EXPECT_EQ(b.ReadInt32(), 77);
}

TEST(BitBuffer, StoredLengthAboveTheLimitReadsAsEmpty)
{
    // The prefix is 0x8000, low byte first. Only its 16 bits are consumed, so the position stops
    // before 'a'.
    const unsigned char data[] = {0x00, 0x80, 'a', 'b'};
    Kite::Buffer b;
    b.AssignData(data, 4);
    EXPECT_EQ(b.ReadString(), "");
    EXPECT_EQ(b.GetReadPosition(), 16);
}

} // namespace
