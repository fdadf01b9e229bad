#pragma once
// The largest picture either player decodes. Both formats can declare far more (VP8 16383 pixels each way, Theora
// about a million), and the decoders allocate their frame buffers for the declared size before a single pixel
// proves the file sound: a few hundred hostile bytes would cost seconds and a gigabyte. The game's videos are a
// fraction of this, and 4096 x 4096 still decodes in bounded time and memory.
namespace Kite {

constexpr int max_video_side = 4096;

// True when a picture of this size may be decoded: both sides positive and within the limit.
constexpr bool video_size_allowed(long long width, long long height)
{
    return width > 0 && height > 0 && width <= max_video_side && height <= max_video_side;
}

} // namespace Kite
