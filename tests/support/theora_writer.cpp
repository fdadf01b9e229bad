/*
 * Encodes flat colours as Theora and packs the packets into Ogg pages, returned as one string.
 * Packets pass from the encoder into the Ogg stream, and append_pages moves finished pages from
 * there to the output: the headers first, then the frames, then whatever is left. The pictures are
 * encoded at a padded size, while the header records the size asked for.
 */
#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "tests/support/video_writers.h"

namespace ox_test {

namespace {

// With flush set, all waiting packets are forced out, even on a page that is not full. Without it,
// libogg hands over a page only when it judges enough data has gathered.
void append_pages(ogg_stream_state& stream, std::string& out, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
    }
}

} // namespace

std::string encode_ogg_theora(const TheoraOptions& options, const std::vector<YuvColour>& frames)
{
    th_info info;
    th_info_init(&info);
    // Theora codes whole 16-pixel macroblocks, so a width of 20 gives a frame of (20 + 15) & ~15 =
    // 32, of which pic_width shows 20.
    info.frame_width = static_cast<ogg_uint32_t>((options.width + 15) & ~15);
    info.frame_height = static_cast<ogg_uint32_t>((options.height + 15) & ~15);
    info.pic_width = static_cast<ogg_uint32_t>(options.width);
    info.pic_height = static_cast<ogg_uint32_t>(options.height);
    info.pic_x = 0;
    info.pic_y = 0;
    info.fps_numerator = static_cast<ogg_uint32_t>(options.fps_numerator);
    info.fps_denominator = static_cast<ogg_uint32_t>(options.fps_denominator);
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.target_bitrate = 0;
    info.quality = 63;
    // Six bits of the granule position count the frames since the last key frame, which is why the
    // interval is limited to 64.
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    if (!encoder)
        throw std::runtime_error("the Theora encoder did not start");
    int interval = options.keyframe_interval;
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &interval, sizeof interval);

    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x7E0A);
    std::string out;
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    bool first = true;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        // The first header packet has a page of its own, as every stream's first page must.
        if (first)
            append_pages(stream, out, true);
        first = false;
    }
    // Flushing the remaining headers makes the first frame start on a new page.
    append_pages(stream, out, true);

    // The buffers must cover the padded frame, not just the visible picture.
    const int width = static_cast<int>(info.frame_width);
    const int height = static_cast<int>(info.frame_height);
    std::vector<unsigned char> luma(static_cast<std::size_t>(width * height));
    // In 4:2:0 each chroma plane is halved both ways: a 32 by 16 frame has 512 luma and 128 chroma
    // samples.
    std::vector<unsigned char> cb(static_cast<std::size_t>(width * height / 4));
    std::vector<unsigned char> cr(cb.size());
    th_ycbcr_buffer planes;
    planes[0] = {width, height, width, luma.data()};
    planes[1] = {width / 2, height / 2, width / 2, cb.data()};
    planes[2] = {width / 2, height / 2, width / 2, cr.data()};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The padding gets the colour too, so no edge appears at the picture's border.
        std::memset(luma.data(), frames[i].y, luma.size());
        std::memset(cb.data(), frames[i].u, cb.size());
        std::memset(cr.data(), frames[i].v, cr.size());
        if (th_encode_ycbcr_in(encoder, planes) != 0)
            throw std::runtime_error("a Theora frame did not encode");
        // Tells the encoder to mark the final packet as the end of the stream.
        const int last = i + 1 == frames.size() ? 1 : 0;
        while (th_encode_packetout(encoder, last, &packet) > 0)
            ogg_stream_packetin(&stream, &packet);
        append_pages(stream, out, false);
    }
    // Frames still waiting on a part-filled page would be lost without this flush.
    append_pages(stream, out, true);
    ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    th_info_clear(&info);
    return out;
}

} // namespace ox_test
