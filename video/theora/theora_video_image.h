#pragma once
// The video image of Theora video in Ogg files. It opens its clip through the process-wide Theora manager (made,
// with one worker thread, by the first image that opens a video), feeds the clip's clock from the image time and
// copies the clip's current frame into its pixels. Nothing is shown until half the clip's queue is decoded.
//
// The image has the size of the video's picture; the coded frame around it (padded to 16 pixels) is not shown.
#include <string>

#include "video/image/video_image.h"

class TheoraVideoClip;
class TheoraVideoManager;

namespace Kite {

class TheoraVideoImage : public VideoImage {
public:
    TheoraVideoImage();
    ~TheoraVideoImage() override;

    // An open clip is not closed first: callers close it before reopening.
    void OpenVideo(const std::string& path) override;
    void CloseVideo() override;
    // 0 without a clip.
    float GetDuration() override;
    void UpdateTo(float previous_time) override;
    void Update() override;
    void SetPlaybackState(int code) override;

    void copy_frame();

    TheoraVideoClip* clip() const { return clip_; }
    TheoraVideoManager* manager() const { return manager_; }
    bool is_ready() const { return ready_; }
    float last_time() const { return last_time_; }

private:
    // False while fewer than half the queue's frames are ready (until the first time enough are).
    bool precache_gate();

    float last_time_ = 0.0f;
    bool ready_ = false;
    TheoraVideoClip* clip_ = nullptr;
    TheoraVideoManager* manager_ = nullptr;
    std::string path_;
};

} // namespace Kite
