#pragma once
// A video file opened through the pak layer: the published pak interface when there is one, else the C library.
// Both players read their bytes through it, and it closes the file the way it was opened even when the pak
// interface is published or withdrawn in between.
#include <cstdint>
#include <string>

struct PakFile;
class PakInterface;

namespace Kite {

class VideoFile {
public:
    VideoFile() = default;
    ~VideoFile() { close(); }
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    // Opens for reading (closing an open file first); false when the file cannot be opened.
    bool open(const std::string& path);
    void close();
    bool is_open() const { return file_ != nullptr; }

    // Bytes read, 0 at the end or on error.
    int read(void* out, int n);
    // Origins as fseek's; 0 on success.
    int seek(long offset, int origin);
    long tell();
    // The byte size, measured when the file was opened.
    long size() const { return size_; }

private:
    PakFile* file_ = nullptr;
    PakInterface* pak_ = nullptr;
    long size_ = 0;
};

// The file-existence test of the pak layer: the pak interface when one is published, else the file system.
bool video_file_exists(const std::string& path);

} // namespace Kite
