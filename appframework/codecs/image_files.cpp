// Choosing the reader for a picture path, merging a separate alpha picture, and the file access shared by the
// readers.
#include "appframework/codecs/image_files.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "appframework/pak/pak_interface.h"
#include "oxlin/core/log.h"
#include "platform/files/paths.h"
#include "platform/win32.h"

namespace ImageLib {

namespace {

// Turns a picture path into an Image: the path is split, the reader table is tried in order, and a
// second picture's blue byte can be merged in as alpha. ResolveImageFiles walks the same candidate
// names as GetImage but only tests whether the files exist. Pixel arrays come from make_image,
// which applies the size limits and adds to a process-wide byte counter. Output goes through
// OutputFile in a fixed order: open, write to get(), then commit.
oxlin::LogChannel channel("ImageLib", oxlin::log_warning, 0);

// Relaxed ordering is enough because this is only a running sum; no other data is published
// through it.
std::atomic<std::uint64_t> decoded_bytes{0};

struct Reader {
    const char* extension;
    Image* (*read)(const std::string& path);
};

// Also the order in which a path without extension tries the readers.
const Reader readers[] = {
    {".tga", &GetTGAImage},   {".jpg", &GetJPEGImage}, {".gif", &GetGIFImage}, {".png", &GetPNGImage},
    {".webp", &GetWebPImage}, {".wep", &GetWebPImage}, {".j2k", &GetJ2KImage}, {".jp2", &GetJ2KImage},
};

struct SplitPath {
    std::string base;      // the path without its extension
    std::string extension; // from the last "." on, or empty
    std::string folder;    // up to and including the last separator
    std::string name;      // after the last separator, extension included
};

// Turns npos into -1, so "not found" sorts below every real index and separator + 1 becomes 0.
long position(std::size_t found) { return found == std::string::npos ? -1 : static_cast<long>(found); }

SplitPath split(const std::string& path)
{
    long dot = position(path.rfind('.'));
    long backslash = position(path.rfind('\\'));
    long slash = position(path.rfind('/'));
    long separator = slash < backslash ? backslash : slash;
    SplitPath out;
    // A dot counts only after the last separator: "a.b/pic" has its dot at 1 and its separator at
    // 3, so it has no extension. "dir/pic.tga" gives base "dir/pic", extension ".tga", folder
    // "dir/" and name "pic.tga". With neither character both are -1 and the whole path is the
    // base.
    if (dot > separator) {
        out.base = path.substr(0, static_cast<std::size_t>(dot));
        out.extension = path.substr(static_cast<std::size_t>(dot));
    } else {
        out.base = path;
    }
    out.folder = path.substr(0, static_cast<std::size_t>(separator + 1));
    out.name = path.substr(static_cast<std::size_t>(separator + 1));
    return out;
}

bool applies(const SplitPath& path, const Reader& reader)
{
    return path.extension.empty() || platform::same_name_ignoring_case(path.extension, reader.extension);
}

bool file_exists(const std::string& name)
{
    // With a pak interface present its answer is final; the disk is asked directly only when there
    // is none.
    if (PakInterface* pak = get_pak_interface())
        return pak->FileExists(name.c_str());
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Image* read_colour(const SplitPath& path)
{
    for (const Reader& reader : readers) {
        if (!applies(path, reader))
            continue;
        // A null result, whether the file is missing or damaged, moves on to the next reader that
        // applies. The name uses the table's spelling of the extension, so "pic.TGA" is opened as
        // "pic.tga".
        if (Image* image = reader.read(path.base + reader.extension))
            return image;
    }
    return nullptr;
}

std::string resolve_colour(const SplitPath& path)
{
    for (const Reader& reader : readers) {
        if (!applies(path, reader))
            continue;
        std::string name = path.base + reader.extension;
        if (file_exists(name))
            return name;
    }
    return std::string();
}

} // namespace

Image::~Image() { delete[] pixels; }

std::uint64_t TotalBytesDecoded() { return decoded_bytes.load(std::memory_order_relaxed); }

oxlin::LogChannel& image_log() { return channel; }

bool acceptable_size(std::int64_t width, std::int64_t height, const std::string& path)
{
    if (width <= 0 || height <= 0) {
        channel << path << ": empty picture (" << width << " x " << height << ")" << std::endl;
        return false;
    }
    // The sides are tested before the product, which then is at most 65535 x 65535 and fits in 64
    // bits. 8192 x 8192 is exactly 2^26 pixels and passes; 8193 x 8192 is refused.
    if (width > max_image_side || height > max_image_side || width * height > max_image_pixels) {
        channel << path << ": picture too large (" << width << " x " << height << ")" << std::endl;
        return false;
    }
    return true;
}

Image* make_image(std::int64_t width, std::int64_t height, const std::string& path)
{
    if (!acceptable_size(width, height, path))
        return nullptr;
    auto* pixels = new (std::nothrow) std::uint32_t[static_cast<std::size_t>(width * height)];
    if (pixels == nullptr) {
        channel << path << ": out of memory for " << width << " x " << height << " pixels" << std::endl;
        return nullptr;
    }
    // Counted when the array is made, so a picture whose decoding fails later still adds to the
    // total.
    decoded_bytes.fetch_add(static_cast<std::uint64_t>(width * height) * sizeof(std::uint32_t),
                            std::memory_order_relaxed);
    auto* image = new Image;
    image->width = static_cast<std::int32_t>(width);
    image->height = static_cast<std::int32_t>(height);
    image->pixels = pixels;
    return image;
}

Image* GetImage(const std::string& path, bool lookForAlphaImage)
{
    SplitPath parts = split(path);
    Image* colour = read_colour(parts);
    if (!lookForAlphaImage)
        return colour;

    // For "dir/pic.tga" this tries "dir/_pic.tga", then "dir/pic_" with each extension in turn.
    // Passing false keeps the search from looking for an alpha picture of the alpha picture.
    Image* alpha = GetImage(parts.folder + "_" + parts.name, false);
    if (alpha == nullptr)
        alpha = GetImage(parts.base + "_", false);
    if (alpha == nullptr)
        return colour;

    // With only an alpha picture the result is white with that alpha: 0xFF808080 becomes
    // 0x80FFFFFF.
    if (colour == nullptr) {
        std::size_t n = static_cast<std::size_t>(alpha->width) * static_cast<std::size_t>(alpha->height);
        for (std::size_t i = 0; i < n; ++i)
            alpha->pixels[i] = (alpha->pixels[i] << 24) | 0xFFFFFFu;
        return alpha;
    }
    // An alpha picture of another size is ignored and the colour picture keeps its own alpha.
    // Otherwise 0xFF102030 merged with 0xFF404040 gives 0x40102030.
    if (colour->width == alpha->width && colour->height == alpha->height) {
        std::size_t n = static_cast<std::size_t>(colour->width) * static_cast<std::size_t>(colour->height);
        for (std::size_t i = 0; i < n; ++i)
            colour->pixels[i] = (colour->pixels[i] & 0x00FFFFFFu) | (alpha->pixels[i] << 24);
    }
    delete alpha;
    return colour;
}

std::pair<std::string, std::string> ResolveImageFiles(const std::string& path, bool lookForAlphaImage)
{
    SplitPath parts = split(path);
    std::pair<std::string, std::string> out(resolve_colour(parts), std::string());
    if (lookForAlphaImage) {
        // The same two alpha candidates in the same order as in GetImage; keep both functions in
        // step.
        out.second = ResolveImageFiles(parts.folder + "_" + parts.name, false).first;
        if (out.second.empty())
            out.second = ResolveImageFiles(parts.base + "_", false).first;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Writing

OutputFile::~OutputFile() { commit(false); }

bool OutputFile::open(const std::string& path)
{
    // Drops a file still open from an earlier call; with none open it returns at once.
    commit(false);
    target_ = platform::native_path(path);
    temp_ = target_ + ".tmp";
    file_ = std::fopen(temp_.c_str(), "wb");
    if (file_ == nullptr)
        channel << path << ": cannot be written" << std::endl;
    return file_ != nullptr;
}

bool OutputFile::commit(bool ok)
{
    if (file_ == nullptr)
        return false;
    // The error flag must be read before fclose, after which the stream is gone. The call stands
    // left of && so that the file is closed even when ok is already false; closing also flushes,
    // so it can itself fail.
    ok = std::ferror(file_) == 0 && ok;
    ok = std::fclose(file_) == 0 && ok;
    // Makes the destructor's commit(false) do nothing after an explicit commit.
    file_ = nullptr;
    if (ok && std::rename(temp_.c_str(), target_.c_str()) == 0)
        return true;
    std::remove(temp_.c_str());
    channel << target_ << ": writing failed" << std::endl;
    return false;
}

// Both writers ask this before opening their output, so a refused picture leaves no temporary file
// behind.
bool writable(const Image& image, const std::string& path)
{
    if (image.pixels == nullptr) {
        channel << path << ": picture without pixels is not written" << std::endl;
        return false;
    }
    return acceptable_size(image.width, image.height, path);
}

} // namespace ImageLib
