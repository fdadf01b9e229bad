#pragma once
// The video image of VP8 video in IVF files. A second IVF file named as the video with "_" in front can supply
// the alpha channel. Playback follows the clock its owner hands in: every frame up to the position is decoded,
// the pixels are copied once per update, a step back restarts the file, and at the end a play-once video keeps
// its last picture (mode 0) while a looping one starts again from its first frame.
#include <memory>
#include <string>

#include "video/image/video_image.h"
#include "video/vp8/vp8_stream.h"

struct vpx_image;

namespace Kite {

class VP8VideoImage : public VideoImage {
public:
    VP8VideoImage();
    ~VP8VideoImage() override;

    float GetDuration() override { return duration_; }
    void OpenVideo(const std::string& path) override;
    void CloseVideo() override;
    void UpdateTo(float previous_time) override;
    void Update() override;
    // The VP8 image follows its clock only.
    void SetPlaybackState(int) override {}

    // Converts a decoded picture into the image; a picture larger than the image is clipped to it.
    static void copy_to_texture(const vpx_image* picture, MemoryImage* image);
    static void copy_to_texture_alpha_mode(const vpx_image* picture, MemoryImage* image);

    VP8Stream* colour_stream() const { return colour_.get(); }
    VP8Stream* alpha_stream() const { return alpha_.get(); }
    int frame_index() const { return frame_index_; }
    int shown_frame() const { return shown_frame_; }
    float position() const { return position_; }
    float frame_time() const { return frame_time_; }

private:
    void do_update();
    // Reads the next frame of both streams; false at the end of either.
    bool read_frames();

    std::unique_ptr<VP8Stream> colour_;
    std::unique_ptr<VP8Stream> alpha_;
    int width_ = 0;
    int height_ = 0;
    int frame_index_ = 0;
    float position_ = 0.0f;
    float last_update_time_ = 0.0f;
    float duration_ = 0.0f;
    float frame_time_ = 0.0f;
    int shown_frame_ = -1;
};

// The alpha video's path: "_" in front of the file name.
std::string vp8_alpha_path(const std::string& path);

} // namespace Kite
