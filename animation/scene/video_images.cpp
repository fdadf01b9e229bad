// The video images of the video layer behind the texture maps' hook, installed before main so that every map whose
// texture has a Theora or VP8 file beside it plays it.
#include "animation/scene/video_textures.h"
#include "video/image/video_image.h"
#include "video/theora/theora_video_image.h"
#include "video/vp8/vp8_video_image.h"

namespace oxlin::kite::a3d {

namespace {

class VideoLayerTextures final : public VideoTextures {
public:
    std::shared_ptr<Kite::Image> make(VideoKind kind) override
    {
        if (kind == VideoKind::theora)
            return std::make_shared<Kite::TheoraVideoImage>();
        return std::make_shared<Kite::VP8VideoImage>();
    }
    bool is_video(Kite::Image& image) override { return dynamic_cast<Kite::VideoImage*>(&image) != nullptr; }
    void set_play_mode(Kite::Image& video, int mode) override { as_video(video).set_play_mode(mode); }
    void set_alpha_only(Kite::Image& video, bool alpha_only) override { as_video(video).set_alpha_only(alpha_only); }
    void OpenVideo(Kite::Image& video, const std::string& path) override { as_video(video).OpenVideo(path); }
    float GetDuration(Kite::Image& video) override { return as_video(video).GetDuration(); }
    void set_time(Kite::Image& video, float t) override { as_video(video).set_time(t); }

private:
    static Kite::VideoImage& as_video(Kite::Image& image) { return dynamic_cast<Kite::VideoImage&>(image); }
};

VideoLayerTextures g_video_layer_textures;
const bool g_installed = (set_video_textures(&g_video_layer_textures), true);

} // namespace

} // namespace oxlin::kite::a3d
