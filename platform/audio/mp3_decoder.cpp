// MP3 decoding through libmpg123.
#include "platform/audio/mp3_decoder.h"

#include <mpg123.h>

#include <cstdio>
#include <memory>

#include "platform/files/paths.h"

namespace platform::audio {

namespace {

// Decodes MP3 bytes, or a file loaded whole first, into one interleaved 16-bit buffer. The file
// reader only gathers bytes for the memory decoder, which gives libmpg123 the entire input at once
// and then drains it chunk by chunk until it asks for more. Failures come back as an empty
// optional, and samples decoded before an error are dropped.
constexpr std::size_t mp3_max_decoded_bytes = 0x0FFFFFFF;
constexpr long mp3_max_file_bytes = 256L << 20;

struct HandleCloser {
    void operator()(mpg123_handle* h) const
    {
        mpg123_close(h);
        mpg123_delete(h);
    }
};

bool library_ready()
{
    // The static runs the initialisation once, even with several threads calling, and a failure is
    // remembered for later calls.
    static const bool ready = mpg123_init() == MPG123_OK;
    return ready;
}

} // namespace

std::optional<DecodedPcm> decode_mp3(const std::uint8_t* data, std::size_t size)
{
    if (data == nullptr || size == 0 || !library_ready())
        return std::nullopt;
    int error = 0;
    std::unique_ptr<mpg123_handle, HandleCloser> h(mpg123_new(nullptr, &error));
    if (!h)
        return std::nullopt;
    mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // All output formats are cleared, then only signed 16-bit is allowed at each rate the library
    // knows. The cast of the chunk to int16_t below depends on this.
    mpg123_format_none(h.get());
    const long* rates = nullptr;
    std::size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (std::size_t i = 0; i < rate_count; ++i)
        mpg123_format(h.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(h.get()) != MPG123_OK)
        return std::nullopt;

    DecodedPcm out;
    std::vector<unsigned char> chunk(1 << 16);
    const unsigned char* in = data;
    std::size_t in_size = size;
    bool formatted = false;
    for (;;) {
        std::size_t done = 0;
        // The first pass hands over all the input; later passes give none and only fetch what the
        // decoder still holds.
        int result = mpg123_decode(h.get(), in, in_size, chunk.data(), chunk.size(), &done);
        in = nullptr;
        in_size = 0;
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(h.get(), &rate, &channels, &encoding);
            if (formatted && (rate != out.rate || channels != out.channels))
                return std::nullopt; // a stream that changes format midway is not one sound
            out.rate = rate;
            out.channels = channels;
            formatted = true;
        }
        if (done > 0) {
            // The limit is in bytes, hence two for each sample already kept, and it is checked
            // before the buffer grows.
            if ((out.samples.size() * 2 + done) > mp3_max_decoded_bytes)
                return std::nullopt;
            const auto* samples = reinterpret_cast<const std::int16_t*>(chunk.data());
            out.samples.insert(out.samples.end(), samples, samples + done / 2);
        }
        if (result == MPG123_ERR)
            return std::nullopt;
        // Since no more input will come, a request for more means the end.
        if (result == MPG123_NEED_MORE || result == MPG123_DONE)
            break;
    }
    if (!formatted || out.channels < 1 || out.samples.empty())
        return std::nullopt;
    return out;
}

std::optional<DecodedPcm> decode_mp3_file(const std::string& path)
{
    std::FILE* file = open_file(path.c_str(), "rb");
    if (file == nullptr)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    unsigned char buffer[1 << 15];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (bytes.size() > static_cast<std::size_t>(mp3_max_file_bytes)) {
            std::fclose(file);
            return std::nullopt;
        }
    }
    std::fclose(file);
    return decode_mp3(bytes.data(), bytes.size());
}

} // namespace platform::audio
