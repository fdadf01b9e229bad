#pragma once
// The bytes of a Theora clip: an abstract source, and the one the program uses, which reads a file through the
// pak layer.
#include <cstdint>
#include <string>

#include "video/image/video_file.h"

class TheoraDataSource {
public:
    virtual ~TheoraDataSource() = default;
    virtual std::int32_t ReadBytes(void* out, std::int32_t n) = 0;
    // Names the source in log messages.
    virtual std::string Describe() = 0;
    virtual void SeekTo(std::int32_t offset) = 0;
    virtual std::int32_t GetSize() = 0;
    virtual std::int32_t GetPosition() = 0;
};

namespace Kite {

class PakTheoraFileDataSource : public TheoraDataSource {
public:
    // Raises VideoError "Can't open video file: " + path when the file cannot be opened.
    explicit PakTheoraFileDataSource(const std::string& path);
    ~PakTheoraFileDataSource() override;

    std::int32_t ReadBytes(void* out, std::int32_t n) override;
    std::string Describe() override { return path_; }
    void SeekTo(std::int32_t offset) override;
    std::int32_t GetSize() override { return size_; }
    std::int32_t GetPosition() override;

private:
    VideoFile file_;
    std::string path_;
    std::int32_t size_ = 0;
};

} // namespace Kite
