/*
 * Plays a VP8 video into an image, with an optional second stream for alpha. Both update calls
 * move the position by elapsed clock time, then a shared step decodes frames until the position is
 * reached and copies the last one. Streams only read forward, so going back or looping means
 * closing and reopening them. The frame index counts frames read since the last close and is also
 * the number of the next frame due.
 */
#include "video/vp8/vp8_video_image.h"

#include "appframework/app/video_decode_time.h"
#include "oxlin/core/profiler.h"

namespace Kite {

std::string vp8_alpha_path(const std::string& path)
{
    // Either separator counts: "movies/intro.ivf" gives "movies/_intro.ivf", and a bare
    // "intro.ivf" gives "_intro.ivf".
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name) + "_" + path.substr(name);
}

VP8VideoImage::VP8VideoImage() = default;

VP8VideoImage::~VP8VideoImage()
{
    if (colour_)
        colour_->Close();
    if (alpha_)
        alpha_->Close();
    alpha_.reset();
    colour_.reset();
}

void VP8VideoImage::OpenVideo(const std::string& path)
{
    mPath = path;
    VP8Stream* source = nullptr;
    if (is_alpha_only()) {
        colour_.reset();
        alpha_.reset();
        alpha_ = std::make_unique<VP8Stream>(path);
        source = alpha_.get();
    } else {
        // Dropping the old stream first closes its file, and leaves the pointer null if the new
        // stream throws.
        colour_.reset();
        colour_ = std::make_unique<VP8Stream>(path);
        const std::string alpha_path = vp8_alpha_path(path);
        alpha_.reset();
        if (video_file_exists(alpha_path))
            alpha_ = std::make_unique<VP8Stream>(alpha_path);
        source = colour_.get();
    }
    width_ = source->GetWidth();
    height_ = source->GetHeight();
    duration_ = source->GetDuration();
    frame_time_ = source->GetFrameTime();
    if (alpha_)
        alpha_->set_alpha_mode(true);
    Create(width_, height_);
    // Colour copies leave the alpha byte alone, so without an alpha stream this fill keeps the
    // picture opaque; in alpha-only mode it supplies the white.
    FillRect(Rect(0, 0, width_, height_), Color(255, 255, 255, 255), 0);
    // No frame index equals -1, so the next update copies. The frame index itself is reset by
    // CloseVideo, which must therefore run before a reopen.
    shown_frame_ = -1;
}

void VP8VideoImage::CloseVideo()
{
    if (colour_)
        colour_->Close();
    if (alpha_)
        alpha_->Close();
    frame_index_ = 0;
}

void VP8VideoImage::UpdateTo(float previous_time)
{
    const float old_position = position_;
    position_ = position_ + (get_time() - previous_time);
    if (position_ < 0.0f) {
        CloseVideo();
        OpenVideo(mPath);
        position_ = get_time();
        last_update_time_ = 0.0f;
    } else if (position_ < old_position) {
        // The position is kept, so do_update decodes again from the first frame up to it.
        CloseVideo();
        OpenVideo(mPath);
        last_update_time_ = get_time();
    }
    do_update();
}

void VP8VideoImage::Update()
{
    position_ = position_ + (get_time() - last_update_time_);
    do_update();
    last_update_time_ = get_time();
}

bool VP8VideoImage::read_frames()
{
    bool more = true;
    if (colour_ && !colour_->ReadFrame())
        more = false;
    // Read even when the colour stream has ended, so one call always advances both streams.
    if (alpha_ && !alpha_->ReadFrame())
        more = false;
    return more;
}

void VP8VideoImage::do_update()
{
    oxlin::ProfileScope scope("VP8VideoImage::do_update", false, false);
    // With a frame time of 0.04 and position 0.1, frames 0, 1 and 2 are read, only frame 2 is
    // timed, and the index stops at 3.
    while (static_cast<float>(frame_index_) * frame_time_ <= position_) {
        bool more = false;
        if (position_ > static_cast<float>(frame_index_ + 1) * frame_time_) {
            more = read_frames();
        } else {
            // The frame due now: its decoding counts toward the frame's video time.
            const std::uint64_t before = oxlin::ticks_to_ms(oxlin::clock_ticks());
            more = read_frames();
            const std::uint64_t after = oxlin::ticks_to_ms(oxlin::clock_ticks());
            video_decode_time += static_cast<std::uint32_t>(after - before);
        }
        if (more) {
            ++frame_index_;
            continue;
        }
        // A stream that holds no frame at all ends here whatever the mode, or a looping one would spin.
        const bool empty = frame_index_ == 0;
        if (get_play_mode() == PlayOnce) {
            set_play_mode(Stopped);
        } else if (get_play_mode() == Loop) {
            // CloseVideo zeroes the frame index, so the empty test has to be taken before this.
            // Position 0 then lets the loop read just the first frame.
            CloseVideo();
            OpenVideo(mPath);
            position_ = 0.0f;
            last_update_time_ = get_time();
        }
        if (position_ > 0.0f || empty)
            break;
    }
    if (frame_index_ != shown_frame_) {
        if (colour_)
            colour_->CopyFrame(this);
        if (alpha_)
            alpha_->CopyFrame(this);
        shown_frame_ = frame_index_;
    }
}

} // namespace Kite
