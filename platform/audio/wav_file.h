#pragma once
// The writer of plain PCM WAV files: the 44 bytes that open one ("RIFF", a 16-byte "fmt " chunk, "data") and a
// whole 16-bit file. The music cache writes its plain copies with it, and the data generator, the tests and the
// fuzz seeds make their sounds with it, so that every WAV file the project writes has the one layout the readers
// expect. Everything is little-endian, as the format lays it out.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::audio {

// The header of `data_bytes` of samples with that many channels, samples per second and bits per sample.
std::string wav_header(int channels, int rate, int bits, std::uint32_t data_bytes);
// A 16-bit file: the header, then the samples (interleaved when stereo).
std::string wav_file(const std::vector<std::int16_t>& samples, int channels, int rate);

} // namespace platform::audio
