#pragma once
// An abstract stream of video frames: the VP8 image reads its colour and alpha videos through it frame by frame.
#include <cstdint>
#include <string>

namespace Kite {

class MemoryImage;

class VideoStream {
public:
    virtual ~VideoStream() = default;
    virtual void Open(const std::string& path) = 0;
    virtual void Close() = 0;
    virtual float GetDuration() = 0;
    // Seconds per frame.
    virtual float GetFrameTime() = 0;
    // False at the end of the file.
    virtual bool ReadFrame() = 0;
    // False when the decoder has no picture.
    virtual bool CopyFrame(MemoryImage* image) = 0;
    virtual std::int32_t GetWidth() = 0;
    virtual std::int32_t GetHeight() = 0;
};

} // namespace Kite
