#pragma once
// The video images a texture map plays, as the map sees them.
//
// A map whose texture has a Theora (".ogv") or VP8 (".ivf") file beside it holds a video image as its image and
// drives it with the animation's clock. The map needs little of a video image: to make one of either kind, to tell
// a video image from a still one, and five operations on it. VideoTextures is that much, installed once by the
// code that links the video images (set_video_textures); with none installed nothing is a video, and a map whose
// video exists shows its still image instead.
#include <memory>
#include <string>

#include "appframework/image/image.h"

namespace oxlin::kite::a3d {

enum class VideoKind { theora, vp8 };

class VideoTextures {
public:
    virtual ~VideoTextures() = default;

    // A new video image of the kind, made without arguments (playing once, without alpha); null when that kind
    // cannot be made.
    virtual std::shared_ptr<Kite::Image> make(VideoKind kind) = 0;
    // Whether an image is a video image (a run-time type test).
    virtual bool is_video(Kite::Image& image) = 0;

    // The operations of the video image itself; each is given an image for which is_video answered true.
    // 1 plays once, 3 loops.
    virtual void set_play_mode(Kite::Image& video, int mode) = 0;
    // Set before the video is opened: the video supplies the image's alpha channel.
    virtual void set_alpha_only(Kite::Image& video, bool alpha_only) = 0;
    // Opens the file through the pak layer; what it raises passes out to the caller.
    virtual void OpenVideo(Kite::Image& video, const std::string& path) = 0;
    virtual float GetDuration(Kite::Image& video) = 0;
    // Hands the video the clock: it plays on (or restarts, when the clock went back) to that time.
    virtual void set_time(Kite::Image& video, float t) = 0;
};

// The installed video images, or null.
VideoTextures* video_textures();
// Installs them (null: none); the object must outlive its use. Answers the previous one.
VideoTextures* set_video_textures(VideoTextures* textures);

// Whether an image (which may be null) is a video image of the installed kind.
bool is_video_image(Kite::Image* image);

} // namespace oxlin::kite::a3d
