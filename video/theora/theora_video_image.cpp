/*
 * Plays a Theora clip as an image: the image time drives the clip's clock, and the clip's current
 * frame is copied row by row into the image's pixels. Update hands over to UpdateTo when the time
 * has changed; UpdateTo advances the clip or makes it seek, then ends in copy_frame. The clip and
 * manager pointers are set on opening and cleared on closing.
 */
#include "video/theora/theora_video_image.h"

#include <algorithm>
#include <cstring>

#include "video/theora/theora_video_manager.h"

namespace Kite {

namespace {

constexpr int colour_mode = 5; // B, G, R and the buffer's 255 as alpha
constexpr int alpha_mode = 3;  // R, G, B into bytes 1..3: the blue value lands in the alpha byte

} // namespace

TheoraVideoImage::TheoraVideoImage() = default;

TheoraVideoImage::~TheoraVideoImage()
{
    if (clip_ && manager_)
        manager_->destroy_clip(clip_);
}

void TheoraVideoImage::OpenVideo(const std::string& path)
{
    path_ = path;
    // Closes the gate again, because the new clip has its own queue to fill before anything is
    // shown.
    ready_ = false;
    manager_ = TheoraVideoManager::instance();
    // The constructor registers the new manager as the process-wide one, so later images find it
    // through instance() instead of starting another worker.
    if (!manager_)
        manager_ = new TheoraVideoManager(1);
    clip_ = manager_->create_clip(new PakTheoraFileDataSource(path), colour_mode, 0, false);
    if (clip_) {
        // A new clip starts without looping, so the image's play mode is applied again here, also
        // when UpdateTo reopens the file.
        if (get_play_mode() == Loop)
            clip_->set_looping(true);
        Create(clip_->picture_width(), clip_->picture_height());
    }
}

void TheoraVideoImage::CloseVideo()
{
    if (!clip_ || !manager_)
        return;
    manager_->destroy_clip(clip_);
    // Clearing both pointers keeps the destructor from destroying the clip twice; path_ stays, so
    // that UpdateTo can reopen the same file.
    manager_ = nullptr;
    clip_ = nullptr;
}

float TheoraVideoImage::GetDuration() { return clip_ ? clip_->get_duration() : 0.0f; }

void TheoraVideoImage::SetPlaybackState(int code)
{
    if (!clip_ || !manager_)
        return;
    switch (code) {
    case Stopped:
        clip_->stop_playback();
        break;
    case PlayOnce:
        clip_->set_looping(false);
        clip_->resume();
        break;
    case Paused:
        clip_->hold();
        break;
    case Loop:
        clip_->set_looping(true);
        clip_->resume();
        break;
    default:
        break;
    }
}

bool TheoraVideoImage::precache_gate()
{
    if (!ready_) {
        // With a queue of 16 the threshold is 8: 7 ready frames keep the gate shut, 8 open it.
        // Once open it stays open, even if the queue runs low later.
        if (clip_->count_ready() < clip_->queue_size() * 0.5)
            return false;
        ready_ = true;
    }
    return true;
}

void TheoraVideoImage::Update()
{
    if (!clip_ || !manager_ || !precache_gate())
        return;
    // UpdateTo ignores its argument and reads the image time itself, so the zero has no effect.
    if (get_time() != last_time_)
        UpdateTo(0.0f);
}

void TheoraVideoImage::UpdateTo(float)
{
    if (!clip_ || !manager_ || !precache_gate())
        return;
    const float t = get_time();
    if (t == last_time_)
        return;
    if (t > last_time_) {
        // A step longer than the queue covers is a jump: the worker seeks instead of decoding every frame.
        if (static_cast<double>(clip_->fps_numerator()) * clip_->queue_size() / 1000.0 < t - last_time_)
            clip_->request_seek(t);
        clip_->advance(t - last_time_);
        last_time_ = t;
        copy_frame();
        return;
    }
    // From here on time has gone backwards. A jump from 5.0 to 0.0 closes and reopens the file
    // before seeking; one from 5.0 to 3.0 only seeks in the open clip.
    if (t <= 0.01f) {
        CloseVideo();
        OpenVideo(path_);
        if (!clip_)
            return;
    }
    clip_->request_seek(t);
    last_time_ = t;
    clip_->advance(0.0f);
    copy_frame();
}

void TheoraVideoImage::copy_frame()
{
    if (!clip_ || !manager_)
        return;
    // Comes before take_frame because a change of mode rebuilds the frames, which would pull the
    // buffer from under a frame already taken.
    clip_->change_output_mode(is_alpha_only() ? alpha_mode : colour_mode);
    ClipFrame* frame = clip_->take_frame();
    const int width = GetWidth();
    const int height = GetHeight();
    Image::Lock lock(this, Rect(0, 0, width, height), Image::Lock::Write);
    if (!frame)
        return;
    if (lock.bits) {
        // The picture is a region of the coded frame, whose rows are the clip's stride long.
        const int columns = std::min(width, clip_->picture_width());
        const int rows = std::min(height, clip_->picture_height());
        const std::size_t row_bytes = static_cast<std::size_t>(clip_->get_stride()) * 4;
        auto* out = reinterpret_cast<std::uint8_t*>(lock.bits);
        for (int y = 0; y < rows; ++y) {
            // Byte offset of the picture's row y in the coded frame, at 4 bytes a pixel. With a
            // stride of 640 and the picture at (8, 4), row 0 starts at 4 * 2560 + 32 = 10272.
            const std::size_t from = static_cast<std::size_t>(clip_->picture_y() + y) * row_bytes +
                                     static_cast<std::size_t>(clip_->picture_x()) * 4;
            // Stops before a row that would read past the end of the frame's buffer; the rows
            // already copied stay.
            if (from + static_cast<std::size_t>(columns) * 4 > frame->mBufferSize)
                break;
            std::memcpy(out + static_cast<std::ptrdiff_t>(y) * lock.pitch, frame->mBuffer.get() + from,
                        static_cast<std::size_t>(columns) * 4);
        }
    }
    clip_->release_frame();
}

} // namespace Kite
