/*
 * Encodes a list of flat colours as VP8 and wraps the packets in an IVF file held in a string. The
 * frame records are gathered in a body of their own first, because the file header in front of
 * them may need the number of frames written, which is known only once the encoder has been
 * flushed. Some header fields come straight from the options and may disagree with the frames that
 * follow.
 */
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <cstring>
#include <stdexcept>

#include "tests/support/video_writers.h"

namespace ox_test {

namespace {

// Appends the low 16 bits with the low byte first, as IVF stores its numbers; higher bits are
// dropped.
void put16(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t v)
{
    // The low half goes first, so 0x00010203 becomes the bytes 03 02 01 00.
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

} // namespace

std::string encode_ivf(const IvfOptions& options, const std::vector<YuvColour>& frames)
{
    vpx_codec_enc_cfg_t config;
    if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK)
        throw std::runtime_error("no VP8 encoder configuration");
    config.g_w = static_cast<unsigned>(options.width);
    config.g_h = static_cast<unsigned>(options.height);
    config.g_timebase.num = 1;
    config.g_timebase.den = 30;
    // Without lag the encoder holds no frames back for look-ahead, so drain can collect a frame's
    // packet right after its encode call.
    config.g_lag_in_frames = 0;
    config.g_threads = 1;
    config.rc_end_usage = VPX_VBR;
    config.rc_target_bitrate = 2000;
    // Equal bounds of 0 pin the finest quantizer, which keeps the decoded colours close to those
    // asked for.
    config.rc_min_quantizer = 0;
    config.rc_max_quantizer = 0;
    vpx_codec_ctx_t codec;
    if (vpx_codec_enc_init(&codec, vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK)
        throw std::runtime_error("the VP8 encoder did not start");

    std::string body;
    int written = 0;
    auto drain = [&] {
        // Each drain needs a fresh null iterator: it tells libvpx to start a new walk over the
        // packets pending now.
        vpx_codec_iter_t iterator = nullptr;
        while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(&codec, &iterator)) {
            if (packet->kind != VPX_CODEC_CX_FRAME_PKT)
                continue;
            const auto size = static_cast<std::uint32_t>(packet->data.frame.sz);
            // Only the first frame's size field can be overridden; the append below still uses the
            // real size.
            put32(body, written == 0 && options.first_frame_size ? options.first_frame_size : size);
            put32(body, static_cast<std::uint32_t>(packet->data.frame.pts));
            // The timestamp is a 64-bit field, and this is its upper half.
            put32(body, 0);
            body.append(static_cast<const char*>(packet->data.frame.buf), size);
            ++written;
        }
    };
    vpx_image_t image;
    vpx_img_alloc(&image, VPX_IMG_FMT_I420, config.g_w, config.g_h, 1);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const YuvColour& c = frames[i];
        // Filled row by row because the stride can be larger than the visible width.
        for (unsigned y = 0; y < image.d_h; ++y)
            std::memset(image.planes[0] + y * image.stride[0], c.y, image.d_w);
        // Chroma has half the resolution, rounded up: a 15-pixel side needs 8 samples.
        for (unsigned y = 0; y < (image.d_h + 1) / 2; ++y) {
            std::memset(image.planes[1] + y * image.stride[1], c.u, (image.d_w + 1) / 2);
            std::memset(image.planes[2] + y * image.stride[2], c.v, (image.d_w + 1) / 2);
        }
        if (vpx_codec_encode(&codec, &image, static_cast<vpx_codec_pts_t>(i), 1, 0, VPX_DL_GOOD_QUALITY) !=
            VPX_CODEC_OK) {
            // Copied before the codec is destroyed, since the message belongs to its context.
            const std::string detail = vpx_codec_error(&codec);
            vpx_img_free(&image);
            vpx_codec_destroy(&codec);
            throw std::runtime_error("a VP8 frame did not encode: " + detail);
        }
        drain();
    }
    // A null image flushes the encoder; the drain after it collects whatever was still held.
    vpx_codec_encode(&codec, nullptr, 0, 1, 0, VPX_DL_GOOD_QUALITY);
    drain();
    vpx_img_free(&image);
    vpx_codec_destroy(&codec);

    std::string out = "DKIF";
    put16(out, options.version);
    // The header's own length: 4+2+2+4+2+2+4+4+4+4 bytes.
    put16(out, 32);
    out += "VP80";
    put16(out, static_cast<std::uint32_t>(options.width));
    put16(out, static_cast<std::uint32_t>(options.height));
    put32(out, options.rate);
    put32(out, options.scale);
    put32(out, static_cast<std::uint32_t>(options.frame_count < 0 ? written : options.frame_count));
    put32(out, 0);
    return out + body;
}

} // namespace ox_test
