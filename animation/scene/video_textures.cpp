/*
 * Holds one process-wide pointer to the installed video images, swapped and read atomically.
 */
#include "animation/scene/video_textures.h"

#include <atomic>

namespace oxlin::kite::a3d {

namespace {

// Constant-initialized, so an installation made during another file's static initialization is not
// overwritten.
std::atomic<VideoTextures*> g_textures{nullptr};

} // namespace

VideoTextures* video_textures() { return g_textures.load(); }

VideoTextures* set_video_textures(VideoTextures* textures) { return g_textures.exchange(textures); }

bool is_video_image(Kite::Image* image)
{
    // Read once, so the null test and the call use the same object.
    VideoTextures* textures = video_textures();
    return image != nullptr && textures != nullptr && textures->is_video(*image);
}

} // namespace oxlin::kite::a3d
