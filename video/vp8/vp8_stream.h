#pragma once
// VP8 video read from an IVF file frame by frame and decoded with libvpx.
//
// The IVF header gives the frame size and, from its rate and scale, the frame time; a frame count of 0 makes the
// stream count the frames itself. Sizes read from the file are never trusted past its end: a frame that claims
// more bytes than are left ends the stream. A key frame larger than the header's size (or than max_video_side) is
// not decoded at all.
#include <memory>
#include <string>

#include "video/image/video_file.h"
#include "video/vp8/video_stream.h"

namespace Kite {

class VP8Stream : public VideoStream {
public:
    // Opens at once; raises VideoError when the file is missing, not an IVF file, or the decoder does not start.
    explicit VP8Stream(const std::string& path);
    ~VP8Stream() override;
    VP8Stream(const VP8Stream&) = delete;
    VP8Stream& operator=(const VP8Stream&) = delete;

    void Open(const std::string& path) override;
    void Close() override;
    float GetDuration() override { return duration_; }
    float GetFrameTime() override { return frame_time_; }
    bool ReadFrame() override;
    bool CopyFrame(MemoryImage* image) override;
    std::int32_t GetWidth() override { return width_; }
    std::int32_t GetHeight() override { return height_; }

    // CopyFrame writes only the alpha channel.
    void set_alpha_mode(bool on) { alpha_mode_ = on; }
    bool alpha_mode() const { return alpha_mode_; }
    const std::string& path() const { return path_; }

private:
    void read_header();
    void read_frame_data(std::uint32_t size);
    // The size from the next frame header; false at the end of the file or when the frame runs past it.
    bool next_frame_size(std::uint32_t* size);
    // False for a key frame whose picture is larger than the header declared or than the players' limit.
    bool frame_fits(const unsigned char* data, unsigned int size) const;

    struct Decoder;
    bool alpha_mode_ = false;
    std::unique_ptr<Decoder> decoder_;
    unsigned char frame_header_[12] = {};
    VideoFile file_;
    std::unique_ptr<unsigned char[]> data_;
    std::int32_t capacity_ = 0;
    float duration_ = 0.0f;
    float frame_time_ = 0.0f;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::string path_;
};

// Frame time from the header's rate and scale: at most 30 frames a second, halving the rate; a time that is not
// finite and positive (a rate or scale of 0) becomes 1/30 s.
float ivf_frame_time(std::int32_t rate, std::int32_t scale);

} // namespace Kite
