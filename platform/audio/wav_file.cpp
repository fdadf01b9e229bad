/*
 * Builds PCM WAV data in memory as a byte string. Header fields and samples alike go through put16
 * and put32, which write the low byte first whatever the byte order of the machine.
 */
#include "platform/audio/wav_file.h"

namespace platform::audio {

namespace {

void put16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

} // namespace

std::string wav_header(int channels, int rate, int bits, std::uint32_t data_bytes)
{
    // Bytes of one frame: 2 channels of 16 bits give 4.
    const auto block = static_cast<std::uint32_t>(channels * bits / 8);
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8 bytes with the tag: 100 bytes of samples give 136 in a
    // file of 144.
    put32(out, 36 + data_bytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, static_cast<std::uint32_t>(channels));
    put32(out, static_cast<std::uint32_t>(rate));
    put32(out, static_cast<std::uint32_t>(rate) * block); // bytes per second
    put16(out, block);
    put16(out, static_cast<std::uint32_t>(bits));
    out += "data";
    put32(out, data_bytes);
    return out;
}

std::string wav_file(const std::vector<std::int16_t>& samples, int channels, int rate)
{
    std::string out = wav_header(channels, rate, 16, static_cast<std::uint32_t>(samples.size() * 2));
    out.reserve(out.size() + samples.size() * 2);
    for (std::int16_t sample : samples)
        put16(out, static_cast<std::uint16_t>(sample));
    return out;
}

} // namespace platform::audio
