/*
 * Reads a video file through one of two back ends, chosen in open from the pak interface published
 * at that moment. The choice is kept in pak_, and the later calls branch on it rather than asking
 * again. A null file_ means nothing is open; reads then give 0 and seeks -1.
 */
#include "video/image/video_file.h"

#include <cstdio>

#include "appframework/pak/pak_interface.h"
#include "platform/win32.h"

namespace Kite {

bool VideoFile::open(const std::string& path)
{
    close();
    pak_ = get_pak_interface();
    file_ = p_fopen(path.c_str(), "rb");
    if (file_ == nullptr)
        return false;
    size_ = 0;
    // The size is where the end of the file lies; a failing tell (-1) counts as 0.
    if (seek(0, SEEK_END) == 0) {
        const long end = tell();
        size_ = end > 0 ? end : 0;
    }
    seek(0, SEEK_SET);
    return true;
}

void VideoFile::close()
{
    if (file_ == nullptr)
        return;
    if (pak_ != nullptr) {
        pak_->FClose(file_);
    } else {
        // Without a pak interface the PakFile wrapper is freed here, after its C stream.
        if (file_->file != nullptr)
            std::fclose(file_->file);
        delete file_;
    }
    file_ = nullptr;
    pak_ = nullptr;
    size_ = 0;
}

int VideoFile::read(void* out, int n)
{
    if (file_ == nullptr || n <= 0)
        return 0;
    if (pak_ != nullptr)
        return pak_->FRead(out, 1, n, file_);
    return static_cast<int>(std::fread(out, 1, static_cast<std::size_t>(n), file_->file));
}

int VideoFile::seek(long offset, int origin)
{
    if (file_ == nullptr)
        return -1;
    if (pak_ != nullptr)
        return pak_->FSeek(file_, offset, origin);
    return std::fseek(file_->file, offset, origin);
}

long VideoFile::tell()
{
    if (file_ == nullptr)
        return -1;
    if (pak_ != nullptr)
        return pak_->FTell(file_);
    return std::ftell(file_->file);
}

bool video_file_exists(const std::string& path)
{
    if (PakInterface* pak = get_pak_interface())
        return pak->FileExists(path.c_str());
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace Kite
