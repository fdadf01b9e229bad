#pragma once
// Decoded sound read in order from a file held in memory: what the music library tables ("bass.dll",
// "fmod.dll") play and sample. WAV (PCM, 8 or 16 bits) is read by our own reader, Ogg Vorbis through vorbisfile,
// MP3 through libmpg123 and tracker modules (.xm, .mod, .it, .s3m and the rest libopenmpt knows) through
// libopenmpt. Every source hands out interleaved signed 16-bit samples, one or two channels, whatever the file
// held, so that a player needs one buffer format only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::audio {

class PcmSource {
public:
    virtual ~PcmSource() = default;
    virtual int channels() const = 0;
    virtual int rate() const = 0;
    // Up to `frames` frames into `out` (frames x channels samples); 0 at the end or on a damaged file.
    virtual std::size_t read(std::int16_t* out, std::size_t frames) = 0;
    // Moves to a frame counted from the start; false when the source cannot go there.
    virtual bool seek(std::uint64_t frame) = 0;
    // Moves to the start of an order of a tracker module; false for other sources and orders out of range.
    virtual bool seek_order(int /*order*/) { return false; }
};

// The bits per sample a WAV file stored (8 or 16), read from its header; 0 when the bytes are no PCM WAV file.
int wav_bits(const std::vector<std::uint8_t>& bytes);

// A source for a sampled sound, told apart by its content: "RIFF" is WAV, "OggS" Ogg Vorbis, anything else is
// tried as MP3. Null when the bytes decode as none of them.
std::unique_ptr<PcmSource> open_sampled(std::vector<std::uint8_t> bytes);
// The same over bytes the caller keeps unchanged for the source's life, as a stream made on a block of memory
// does: a piece of music read whole stays one copy, not two.
std::unique_ptr<PcmSource> open_sampled_in_place(const std::uint8_t* data, std::size_t size);
// A tracker module rendered in stereo at 44100 Hz; null when libopenmpt does not take the bytes.
std::unique_ptr<PcmSource> open_module(const std::vector<std::uint8_t>& bytes);

// Every sample of a source from its current position on (bounded at 0x0FFFFFFF bytes: a longer sound is refused).
bool read_all(PcmSource& source, std::vector<std::int16_t>& samples);

// The whole content of a disk file named by a Windows path (translated); false when it does not open or exceeds
// 256 MiB.
bool read_file_bytes(const std::string& path, std::vector<std::uint8_t>& bytes);

} // namespace platform::audio
