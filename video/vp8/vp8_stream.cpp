#include "video/vp8/vp8_stream.h"

#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "video/image/video_limits.h"
#include "video/vp8/vp8_colour.h"
#include "video/vp8/vp8_video_image.h"

namespace Kite {

namespace {

std::uint32_t le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

} // namespace

struct VP8Stream::Decoder {
    vpx_codec_ctx_t context{};
    vpx_codec_iter_t iterator = nullptr;
};

float ivf_frame_time(std::int32_t rate, std::int32_t scale)
{
    if (rate >= 1000) {
        rate = 30;
        scale = 1;
    } else if (rate % 2 != 0) {
        scale = static_cast<std::int32_t>(static_cast<std::uint32_t>(scale) * 2u);
    } else {
        rate /= 2;
    }
    const float time = static_cast<float>(static_cast<double>(scale) / static_cast<double>(rate));
    // A rate or scale of 0 would stop the clock-driven decoding loop from ever catching up.
    if (!std::isfinite(time) || time <= 0.0f)
        return 1.0f / 30.0f;
    return time;
}

VP8Stream::VP8Stream(const std::string& path) { Open(path); }

VP8Stream::~VP8Stream() { Close(); }

void VP8Stream::Open(const std::string& path)
{
    Close();
    path_ = path;
    if (!file_.open(path))
        throw VideoError("Can't open video file: " + path);
    try {
        read_header();
        if (duration_ == 0.0f) {
            int count = 0;
            std::uint32_t size = 0;
            while (next_frame_size(&size)) {
                file_.seek(static_cast<long>(size), SEEK_CUR);
                ++count;
            }
            duration_ = frame_time_ * static_cast<float>(count);
            const float counted = duration_;
            if (!file_.open(path))
                throw VideoError("Can't open video file: " + path);
            read_header();
            duration_ = counted;
        }
        decoder_ = std::make_unique<Decoder>();
        // The decoder is set up single-threaded, without configuration.
        if (vpx_codec_dec_init(&decoder_->context, vpx_codec_vp8_dx(), nullptr, 0) != VPX_CODEC_OK) {
            decoder_.reset();
            throw VideoError("Failed to initialize decoder");
        }
        vp8_colour_tables();
    } catch (...) {
        Close();
        throw;
    }
}

void VP8Stream::Close()
{
    if (!file_.is_open())
        return;
    file_.close();
    if (decoder_) {
        vpx_codec_destroy(&decoder_->context);
        decoder_.reset();
    }
}

void VP8Stream::read_header()
{
    unsigned char header[32];
    if (file_.read(header, 32) < 32 || std::memcmp(header, "DKIF", 4) != 0)
        throw VideoError(path_ + " is not an IVF file.");
    if (le16(header + 4) != 0)
        std::cerr << "Error: Unrecognized IVF version! This file may not decode properly." << std::flush;
    width_ = le16(header + 12);
    height_ = le16(header + 14);
    // The video image is made at this size before the first frame proves it wrong. A size of 0 is left to the
    // frames, which are then all refused.
    if (width_ > max_video_side || height_ > max_video_side)
        throw VideoError(path_ + " has an invalid frame size.");
    frame_time_ =
        ivf_frame_time(static_cast<std::int32_t>(le32(header + 16)), static_cast<std::int32_t>(le32(header + 20)));
    duration_ = frame_time_ * static_cast<float>(static_cast<std::int32_t>(le32(header + 24)));
}

bool VP8Stream::next_frame_size(std::uint32_t* size)
{
    if (file_.read(frame_header_, 12) < 12)
        return false;
    *size = le32(frame_header_);
    const long position = file_.tell();
    // A size past the end of the file is damage, not a frame: it would drive an allocation of up to 4 GB.
    return position >= 0 && *size <= static_cast<std::uint64_t>(file_.size() - position);
}

bool VP8Stream::ReadFrame()
{
    if (!file_.is_open())
        return false;
    std::uint32_t size = 0;
    if (!next_frame_size(&size))
        return false;
    read_frame_data(size);
    return true;
}

void VP8Stream::read_frame_data(std::uint32_t size)
{
    if (static_cast<std::uint32_t>(capacity_) < size) {
        data_ = std::make_unique<unsigned char[]>(size);
        capacity_ = static_cast<std::int32_t>(size);
    }
    const int got = file_.read(data_.get(), static_cast<int>(size));
    if (got <= 0 || !decoder_)
        return;
    // A refused frame is ignored: the next copy shows the decoder's last picture.
    if (!frame_fits(data_.get(), static_cast<unsigned int>(got)))
        return;
    vpx_codec_decode(&decoder_->context, data_.get(), static_cast<unsigned int>(got), nullptr, 1);
}

bool VP8Stream::frame_fits(const unsigned char* data, unsigned int size) const
{
    // Only a key frame sets the picture size; the decoder would allocate for it before reading a pixel, so a key
    // frame larger than the header declared (or than any video we play) is refused here.
    vpx_codec_stream_info_t info{};
    info.sz = sizeof info;
    if (vpx_codec_peek_stream_info(vpx_codec_vp8_dx(), data, size, &info) != VPX_CODEC_OK)
        return true; // not a key frame, or one the decoder refuses by itself
    if (!info.is_kf)
        return true;
    return video_size_allowed(info.w, info.h) && static_cast<std::int32_t>(info.w) <= width_ &&
           static_cast<std::int32_t>(info.h) <= height_;
}

bool VP8Stream::CopyFrame(MemoryImage* image)
{
    if (!decoder_)
        return false;
    decoder_->iterator = nullptr;
    const vpx_image_t* picture = vpx_codec_get_frame(&decoder_->context, &decoder_->iterator);
    if (picture == nullptr)
        return false;
    if (alpha_mode_)
        VP8VideoImage::copy_to_texture_alpha_mode(picture, image);
    else
        VP8VideoImage::copy_to_texture(picture, image);
    return true;
}

} // namespace Kite
