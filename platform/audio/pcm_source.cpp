// The sampled sources (WAV, Ogg Vorbis, MP3) and the file reader of the music tables.
#include "platform/audio/pcm_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/audio/mp3_decoder.h"
#include "platform/audio/vorbis_file.h"
#include "platform/files/paths.h"

namespace platform::audio {

namespace {

// Turns WAV, Ogg Vorbis and MP3 bytes into sources that are read frame by frame as 16-bit PCM. The
// first four bytes choose the format, and whatever is neither WAV nor Ogg is tried as MP3. WAV and
// MP3 are decoded whole into a MemorySource, while an OggSource keeps the compressed bytes and
// decodes on each read. Two helpers load a file and drain a source, both with a size limit.
constexpr std::size_t max_decoded_bytes = 0x0FFFFFFF;
constexpr std::size_t max_file_bytes = std::size_t(256) << 20;

// Little-endian whatever the machine's byte order or the pointer's alignment: 44 AC 00 00 in hex
// gives 44100.
std::uint32_t u32_at(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t u16_at(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Decoded samples held whole: MP3 (libmpg123 decodes files at once) and WAV.
class MemorySource final : public PcmSource {
public:
    // The channel count must not be 0, because read and seek divide by it.
    MemorySource(int channels, int rate, std::vector<std::int16_t> samples)
        : channels_(channels), rate_(rate), samples_(std::move(samples))
    {
    }
    int channels() const override { return channels_; }
    int rate() const override { return rate_; }
    std::size_t read(std::int16_t* out, std::size_t frames) override
    {
        std::size_t total = samples_.size() / static_cast<std::size_t>(channels_);
        // The inner min keeps the subtraction from wrapping. With 1000 frames in all and the
        // position at 900, a request for 4096 gets 100.
        std::size_t n = std::min(frames, total - std::min(position_, total));
        // An empty data chunk leaves no samples at all, and no buffer to copy from.
        if (n == 0)
            return 0;
        std::memcpy(out, samples_.data() + position_ * static_cast<std::size_t>(channels_),
                    n * static_cast<std::size_t>(channels_) * sizeof(std::int16_t));
        position_ += n;
        return n;
    }
    bool seek(std::uint64_t frame) override
    {
        // The exact end is a valid target, where the next read returns 0. A refused seek leaves
        // the position alone.
        if (frame > samples_.size() / static_cast<std::size_t>(channels_))
            return false;
        position_ = static_cast<std::size_t>(frame);
        return true;
    }

private:
    int channels_;
    int rate_;
    std::vector<std::int16_t> samples_;
    std::size_t position_ = 0;
};

struct WavFormat {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::size_t data_offset = 0;
    std::size_t data_size = 0;
};

// Reads the chunks of a RIFF WAVE file: PCM with one or two channels of 8 or 16 bits. A data chunk that claims
// more than the file holds is cut to what is there.
std::optional<WavFormat> parse_wav(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    WavFormat format;
    bool have_format = false;
    // Chunks start after the 12 bytes of RIFF, its size and WAVE. The size in that header is not
    // consulted.
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint8_t* chunk = bytes.data() + at;
        std::size_t size = u32_at(chunk + 4);
        std::size_t body = at + 8;
        std::size_t available = bytes.size() - body;
        // The fields read here end at byte 16 of the chunk's body, so both the claimed size and
        // the bytes present must reach that far.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && available >= 16) {
            if (u16_at(chunk + 8) != 1)
                return std::nullopt;
            format.channels = u16_at(chunk + 10);
            format.rate = static_cast<int>(u32_at(chunk + 12));
            format.bits = u16_at(chunk + 22);
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The format must come before the samples; a file in the other order is refused.
            if (!have_format)
                return std::nullopt;
            format.data_offset = body;
            // A chunk that claims 100000 bytes with 60000 left yields 60000. The walk stops here,
            // so chunks behind the samples do not matter.
            format.data_size = std::min(size, available);
            break;
        }
        // Only the data chunk may be cut short; another chunk that runs past the end refuses the
        // file.
        if (size > available)
            return std::nullopt;
        // Chunks are padded to an even length: after a body of 5 bytes the next header is 6 bytes
        // on.
        at = body + size + (size & 1);
    }
    // An offset of 0 means no data chunk was found, as a real one lies behind the headers. A rate
    // too large for int turns negative in the cast and fails the lower bound. The checks on
    // channels and bits also keep the block size in open_wav from being 0.
    if (!have_format || format.data_offset == 0 || (format.channels != 1 && format.channels != 2) ||
        (format.bits != 8 && format.bits != 16) || format.rate < 100 || format.rate > 200000)
        return std::nullopt;
    return format;
}

std::unique_ptr<PcmSource> open_wav(const std::vector<std::uint8_t>& bytes)
{
    std::optional<WavFormat> format = parse_wav(bytes);
    if (!format)
        return nullptr;
    const std::uint8_t* data = bytes.data() + format->data_offset;
    // Stereo at 16 bits makes 4 bytes a frame. The division below drops a last frame that is
    // incomplete.
    std::size_t block = static_cast<std::size_t>(format->channels * format->bits / 8);
    std::size_t frames = format->data_size / block;
    std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(format->channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes -32768, 128 becomes 0
        // and 255 becomes 32512.
        if (format->bits == 8)
            samples[i] = static_cast<std::int16_t>((int(data[i]) - 128) * 256);
        else
            samples[i] = static_cast<std::int16_t>(u16_at(data + i * 2));
    }
    return std::make_unique<MemorySource>(format->channels, format->rate, std::move(samples));
}

// Ogg Vorbis decoded as it is read; seeking opens the stream again and skips to the frame.
class OggSource final : public PcmSource {
public:
    // bytes_ is declared before data_ and size_ and so is initialised first; the pointer therefore
    // refers to the vector after the move. Reordering the members would break this.
    explicit OggSource(std::vector<std::uint8_t> bytes)
        : bytes_(std::move(bytes)), data_(bytes_.data()), size_(bytes_.size())
    {
    }
    // Over bytes the caller keeps for the source's life.
    OggSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Must succeed before the first read. It also serves as the rewind for seek: a new decoder
    // starts over the same bytes from position 0.
    bool open()
    {
        file_ = std::make_unique<VorbisFile>();
        memory_.position = 0;
        memory_.data = data_;
        memory_.size = size_;
        if (!file_->open(&memory_, callbacks)) {
            file_.reset();
            return false;
        }
        channels_ = file_->channels();
        rate_ = static_cast<int>(file_->rate());
        return (channels_ == 1 || channels_ == 2) && rate_ > 0;
    }
    int channels() const override { return channels_; }
    int rate() const override { return rate_; }
    std::size_t read(std::int16_t* out, std::size_t frames) override
    {
        if (!file_)
            return 0;
        std::size_t frame_bytes = static_cast<std::size_t>(channels_) * 2;
        std::size_t wanted = frames * frame_bytes;
        std::size_t got = 0;
        auto* bytes = reinterpret_cast<char*>(out);
        while (got < wanted) {
            // One call may return less than was asked for, so the loop goes on until the request
            // is full or the stream ends or fails.
            long n = file_->read(bytes + got, static_cast<int>(std::min<std::size_t>(wanted - got, 1 << 16)));
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        // A frame cut by a damaged stream is not handed out.
        return got / frame_bytes;
    }
    // Costs as much decoding as there are frames before the target. Frame 10000 is reached by
    // reads of 4096, 4096 and 1808. A target past the end returns false and leaves the source at
    // its end, not where it was.
    bool seek(std::uint64_t frame) override
    {
        if (!open())
            return false;
        std::vector<std::int16_t> skip(4096 * static_cast<std::size_t>(channels_));
        while (frame > 0) {
            std::size_t n = read(skip.data(), static_cast<std::size_t>(std::min<std::uint64_t>(frame, 4096)));
            if (n == 0)
                return false;
            frame -= n;
        }
        return true;
    }

private:
    struct Memory {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        std::size_t position = 0;
    };
    static constexpr VorbisCallbacks callbacks = {
        [](void* buffer, std::size_t size, std::size_t count, void* source) -> std::size_t {
            auto* m = static_cast<Memory*>(source);
            if (size == 0)
                return 0;
            // Only whole items are copied, as fread counts them. For 10 items of 4 bytes with 30
            // bytes left, it copies 28 bytes and returns 7.
            std::size_t n = std::min(size * count, m->size - m->position) / size;
            std::memcpy(buffer, m->data + m->position, n * size);
            m->position += n * size;
            return n;
        },
        [](void* source, std::int64_t offset, int origin) -> int {
            auto* m = static_cast<Memory*>(source);
            std::int64_t base = origin == SEEK_SET   ? 0
                                : origin == SEEK_CUR ? std::int64_t(m->position)
                                                     : std::int64_t(m->size);
            // A target outside the bytes is refused and the position kept. The position thus never
            // exceeds the size, which the subtraction in the read callback relies on.
            if (base + offset < 0 || base + offset > std::int64_t(m->size))
                return -1;
            m->position = static_cast<std::size_t>(base + offset);
            return 0;
        },
        [](void*) -> int { return 0; },
        [](void* source) -> long { return static_cast<long>(static_cast<Memory*>(source)->position); },
    };

    std::vector<std::uint8_t> bytes_; // empty over the caller's bytes
    const std::uint8_t* data_;
    std::size_t size_;
    // The decoder holds a pointer to this member, so it is declared before file_ and destroyed
    // after it.
    Memory memory_;
    std::unique_ptr<VorbisFile> file_;
    int channels_ = 0;
    int rate_ = 0;
};

} // namespace

// Returns 8 or 16, or 0 when the bytes are not a WAV that parse_wav accepts.
int wav_bits(const std::vector<std::uint8_t>& bytes)
{
    std::optional<WavFormat> format = parse_wav(bytes);
    return format ? format->bits : 0;
}

// For Ogg the caller must keep the bytes unchanged for as long as the source lives. Other formats
// are copied and may be freed once this returns.
std::unique_ptr<PcmSource> open_sampled_in_place(const std::uint8_t* data, std::size_t size)
{
    // WAV and MP3 are decoded whole here, so only Ogg Vorbis reads the bytes later.
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) {
        auto ogg = std::make_unique<OggSource>(data, size);
        if (!ogg->open())
            return nullptr;
        return ogg;
    }
    return open_sampled(std::vector<std::uint8_t>(data, data + size));
}

std::unique_ptr<PcmSource> open_sampled(std::vector<std::uint8_t> bytes)
{
    // A RIFF file that open_wav refuses is not tried as MP3.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0)
        return open_wav(bytes);
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
        auto ogg = std::make_unique<OggSource>(std::move(bytes));
        if (!ogg->open())
            return nullptr;
        return ogg;
    }
    std::optional<DecodedPcm> mp3 = decode_mp3(bytes.data(), bytes.size());
    if (!mp3 || (mp3->channels != 1 && mp3->channels != 2))
        return nullptr;
    return std::make_unique<MemorySource>(mp3->channels, static_cast<int>(mp3->rate), std::move(mp3->samples));
}

// Reads from the source's current position, not from its start. When the limit is passed it
// returns false, and samples keeps what was gathered until then.
bool read_all(PcmSource& source, std::vector<std::int16_t>& samples)
{
    std::size_t channels = static_cast<std::size_t>(source.channels());
    std::vector<std::int16_t> chunk(8192 * channels);
    samples.clear();
    for (;;) {
        std::size_t n = source.read(chunk.data(), 8192);
        if (n == 0)
            return true;
        // Counted in bytes, two for each sample: stereo at 44100 Hz reaches the limit after about
        // 25 minutes.
        if ((samples.size() + n * channels) * 2 > max_decoded_bytes)
            return false;
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n * channels));
    }
}

// If the file does not open, bytes is left untouched. If it is too large, bytes holds the part
// read so far, so the result must be checked first.
bool read_file_bytes(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = open_file(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bytes.clear();
    unsigned char buffer[1 << 15];
    std::size_t n;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
        // Tested after each block, so the vector passes the limit by one block at most; a file of
        // exactly the limit is accepted.
        if (bytes.size() > max_file_bytes) {
            ok = false;
            break;
        }
    }
    std::fclose(file);
    return ok;
}

} // namespace platform::audio
