/*
 * Stores each new clock time before UpdateTo runs, so get_time already returns it there.
 */
#include "video/image/video_image.h"

namespace Kite {

VideoImage::VideoImage() { SetImageMode(false, false); }

VideoImage::~VideoImage() = default;

void VideoImage::set_time(float t)
{
    previous_time_ = time_;
    time_ = t;
    UpdateTo(previous_time_);
}

} // namespace Kite
