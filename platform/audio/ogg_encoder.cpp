// The Ogg Vorbis encoder of the test hooks: tests make their Ogg files from known tones.
#include <vorbis/vorbisenc.h>

#include <cstdlib>
#include <cstring>

#include "platform/audio/audio_testing.h"

namespace platform::audio::testing {

// Encodes interleaved 16-bit samples into a complete Ogg Vorbis stream in memory. Samples pass
// through Vorbis analysis into packets, packets into Ogg pages, and write_page appends each page
// to the result. The three header packets go first, then the audio, then an empty write that ends
// the stream. Unsupported channel counts, rates or encoder settings give an empty result.
std::vector<std::uint8_t> encode_ogg(const std::vector<std::int16_t>& samples, int channels, int rate)
{
    std::vector<std::uint8_t> out;
    if (channels < 1 || channels > 2 || rate <= 0)
        return out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.9f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    auto write_page = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    ogg_page page;
    // Flushing forces the headers out even on a page that is not full, so the audio starts on a
    // fresh page, as Vorbis requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        write_page(page);

    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    const std::size_t step = 1024;
    for (std::size_t at = 0;; at += step) {
        // For 2500 frames the passes take 1024, 1024, 452 and then 0.
        std::size_t n = at < frames ? std::min(step, frames - at) : 0;
        if (n > 0) {
            // Vorbis takes one array per channel, with samples scaled so that -32768 becomes -1.0.
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] =
                        samples[(at + i) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] / 32768.0f;
        }
        // A count of 0 marks the end of the stream, so the last pass must still reach this call
        // and drain the blocks it releases.
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    write_page(page);
            }
        }
        if (n == 0)
            break;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        write_page(page);

    // Released in reverse order of dependence: the block uses the dsp state, which uses the info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace platform::audio::testing
