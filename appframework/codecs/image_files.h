#pragma once
// Picture files: readers that turn TGA, JPEG, GIF, PNG, WebP and JPEG 2000 files into plain 32-bit pixel arrays
// (alpha << 24 | red << 16 | green << 8 | blue, rows from the top, no padding), and writers of PNG and JPEG.
//
// Readers open their files through the pak layer (archives first, then the disk) and answer null when a file
// is missing or cannot be decoded; a damaged file is never read past its data, and why it was refused goes to
// the "ImageLib" log channel. The writers write to the disk directly.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "appframework/pak/pak_reader.h"

namespace oxlin {
class LogChannel;
}

namespace ImageLib {

class Image {
public:
    Image() = default;
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    std::int32_t width = 0;
    std::int32_t height = 0;
    // width x height pixels, owned (new[]).
    std::uint32_t* pixels = nullptr;
};

// Loads a picture. Without an extension every reader's extension is tried in the order ".tga", ".jpg", ".gif",
// ".png", ".webp", ".wep", ".j2k", ".jp2"; a known extension uses only its reader; an unknown one reads nothing.
// With lookForAlphaImage, a separate alpha picture ("dir/_name.ext", else "dir/name_" with any extension) gives
// the alpha channel from its blue byte. The caller owns the result.
Image* GetImage(const std::string& path, bool lookForAlphaImage);

// The bytes of the pixel arrays the readers have made since the process started, on every thread (4 a pixel);
// with PakReader::total_bytes_read, what a loading step read and decoded.
std::uint64_t TotalBytesDecoded();

// The colour file and the alpha file GetImage would read, without reading them (either may be empty).
std::pair<std::string, std::string> ResolveImageFiles(const std::string& path, bool lookForAlphaImage);

// Write the picture, alpha dropped for JPEG. The file is written beside the target and renamed into place, so a
// failed write leaves an earlier file of that name as it was. False when the picture or the file is unusable.
bool WriteJPEGImage(const std::string& path, const Image& image, int quality);
bool WritePNGImage(const std::string& path, const Image& image);

// The JPEG 2000 codec library "j2k-codec.dll": loaded once by the application, freed at shutdown or when the
// reader finds it unusable. Without it ".j2k" and ".jp2" files read as missing.
void LoadJ2kCodec();
void FreeJ2kCodec();

// The readers behind GetImage, each for one exact file name.
Image* GetTGAImage(const std::string& path);
Image* GetJPEGImage(const std::string& path);
Image* GetGIFImage(const std::string& path);
Image* GetPNGImage(const std::string& path);
Image* GetWebPImage(const std::string& path);
Image* GetJ2KImage(const std::string& path);

// Largest picture a reader accepts: each side and the number of pixels.
constexpr std::int64_t max_image_side = 65535;
constexpr std::int64_t max_image_pixels = std::int64_t(1) << 26;

// The channel on which the readers and writers say why they refused a file.
oxlin::LogChannel& image_log();

// True when a picture of this size may be made; otherwise logs why not (naming the file) and answers false.
bool acceptable_size(std::int64_t width, std::int64_t height, const std::string& path);

// A new picture of that size with uninitialised pixels, or null (logged) when the size is refused or memory is
// short.
Image* make_image(std::int64_t width, std::int64_t height, const std::string& path);

// The readers' files: opened through the pak layer, closed when destroyed.
using ImageFile = Kite::PakReader;

// A file the writers write beside its target ("name.tmp") and rename into place by commit; dropped when not
// committed.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool open(const std::string& path);
    std::FILE* get() const { return file_; }
    // Closes the file; when ok and the file was written without error, renames it into place. True when it is.
    bool commit(bool ok);

private:
    std::FILE* file_ = nullptr;
    std::string temp_;
    std::string target_;
};

// True when the picture can be written: a size a reader would accept, and pixels.
bool writable(const Image& image, const std::string& path);

} // namespace ImageLib
