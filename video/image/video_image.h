#pragma once
// The video image: a memory image whose pixels are the current frame of a video. Its owner drives playback by
// handing it a clock time with set_time; each kind (VP8 from IVF files, Theora from Ogg files) decides how to
// follow that clock. The image starts at 0 x 0 and takes the video's frame size when a video is opened.
#include <stdexcept>
#include <string>

#include "appframework/image/memory_image.h"

namespace Kite {

// What the video players raise when a file is missing, in the wrong format, or its decoder does not start.
class VideoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class VideoImage : public MemoryImage {
public:
    // Play modes; SetPlaybackState also knows 2, pause, which is never stored as a mode.
    enum PlayMode : int { Stopped = 0, PlayOnce = 1, Paused = 2, Loop = 3 };

    VideoImage();
    ~VideoImage() override;

    virtual float GetDuration() = 0;
    // Remembers the path, opens the video and recreates the image at the frame size.
    virtual void OpenVideo(const std::string& path) = 0;
    virtual void CloseVideo() = 0;
    // Advances playback by (time - previous time); a step backwards restarts the video.
    virtual void UpdateTo(float previous_time) = 0;
    // Advances playback by the time elapsed since the last update.
    virtual void Update() = 0;
    virtual void SetPlaybackState(int code) = 0;

    // The one way the program drives playback: the texture map's video controller hands in the animation time.
    void set_time(float t);
    float get_time() const { return time_; }
    float get_previous_time() const { return previous_time_; }
    void set_play_mode(int mode) { play_mode_ = mode; }
    int get_play_mode() const { return play_mode_; }
    // Read by OpenVideo and when frames are copied: set it before opening.
    void set_alpha_only(bool on) { alpha_only_ = on; }
    bool is_alpha_only() const { return alpha_only_; }

private:
    float time_ = 0.0f;
    float previous_time_ = -1.0f;
    int play_mode_ = PlayOnce;
    bool alpha_only_ = false;
};

} // namespace Kite
