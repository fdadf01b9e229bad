#pragma once
// The milliseconds spent decoding video frames that were due in the frame being drawn. The application base sets
// it to 0 at the start of every drawn frame and keeps the largest value among its frame statistics; the video
// images add to it from the thread that draws.
#include <cstdint>

namespace Kite {

inline std::uint32_t video_decode_time = 0;

} // namespace Kite
