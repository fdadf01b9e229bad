/*
 * Adapts a VideoFile to the byte source a clip reads from, with the size taken once at
 * construction.
 */
#include "video/theora/theora_data_source.h"

#include <climits>
#include <cstdio>

#include "video/image/video_image.h"

namespace Kite {

PakTheoraFileDataSource::PakTheoraFileDataSource(const std::string& path) : path_(path)
{
    if (!file_.open(path))
        throw VideoError("Can't open video file: " + path);
    // The interface counts in 32 bits, so a longer file reports INT_MAX; where long has 32 bits
    // the cap changes nothing.
    size_ = static_cast<std::int32_t>(std::min<long>(file_.size(), INT_MAX));
}

PakTheoraFileDataSource::~PakTheoraFileDataSource() = default;

std::int32_t PakTheoraFileDataSource::ReadBytes(void* out, std::int32_t n) { return file_.read(out, n); }

void PakTheoraFileDataSource::SeekTo(std::int32_t offset) { file_.seek(offset, SEEK_SET); }

std::int32_t PakTheoraFileDataSource::GetPosition() { return static_cast<std::int32_t>(file_.tell()); }

} // namespace Kite
