// JPEG 2000 reader over the codec library "j2k-codec.dll", which the application loads at start-up. The codec's
// entry points are looked up by name once for each load of the library.
#include <cstdint>
#include <memory>
#include <mutex>

#include "appframework/codecs/image_files.h"
#include "oxlin/core/log.h"
#include "platform/libs/j2k/j2k_library.h"
#include "platform/win32.h"

namespace ImageLib {

namespace {

// Decodes JPEG 2000 pictures through a library whose functions are found at run time. The module
// handle and the table of entry points are shared and change under one lock; GetJ2KImage fills the
// table on first use after a load, copies it and decodes with the copy outside the lock. The codec
// pulls the file through callbacks and writes straight into the Image's pixel array, whose alpha
// is then made opaque.
constexpr int minimum_codec_version = 0x120000;

struct CodecEntries {
    HMODULE module = nullptr; // the load these were looked up for
    bool usable = false;
    J2K_getVersion_t get_version = nullptr;
    J2K_OpenCustom_t open_custom = nullptr;
    J2K_OpenFile_t open_file = nullptr;
    J2K_Close_t close = nullptr;
    J2K_GetInfo_t get_info = nullptr;
    J2K_GetResolutionDimensions_t get_resolution_dimensions = nullptr;
    J2K_Decode_t decode = nullptr;
    J2K_getLastError_t get_last_error = nullptr;
    J2K_getErrorStr_t get_error_str = nullptr;
};

// Guards codec_module and codec_entries.
std::mutex codec_lock;
HMODULE codec_module = nullptr;
CodecEntries codec_entries;

template <class T>
bool find_entry(HMODULE module, const char* name, T& out)
{
    out = reinterpret_cast<T>(GetProcAddress(module, name));
    return out != nullptr;
}

// Called with the lock held.
void look_up(HMODULE module, CodecEntries& e)
{
    e = CodecEntries{};
    e.module = module;
    // The single & makes every lookup run, and found is true only when all of them succeed. The
    // number after @ is the size of the arguments in bytes: "_J2K_Decode@20" takes five of four
    // bytes each.
    bool found =
        find_entry(module, "_J2K_getVersion@0", e.get_version) &
        find_entry(module, "_J2K_OpenCustom@8", e.open_custom) & find_entry(module, "_J2K_OpenFile@4", e.open_file) &
        find_entry(module, "_J2K_Close@4", e.close) & find_entry(module, "_J2K_GetInfo@16", e.get_info) &
        find_entry(module, "_J2K_GetResolutionDimensions@16", e.get_resolution_dimensions) &
        find_entry(module, "_J2K_Decode@20", e.decode) & find_entry(module, "_J2K_getLastError@0", e.get_last_error) &
        find_entry(module, "_J2K_getErrorStr@4", e.get_error_str);
    // The && matters: get_version may be null when a lookup failed.
    e.usable = found && e.get_version() >= minimum_codec_version;
}

int stream_seek(void* data, int offset) { return static_cast<ImageFile*>(data)->seek(offset, SEEK_SET); }

int stream_read(void* buffer, int size, void* data) { return static_cast<ImageFile*>(data)->read(buffer, 1, size); }

// Nothing to close here: the ImageFile belongs to GetJ2KImage and closes when it is destroyed.
void stream_close(void*) {}

const J2K_Callbacks stream_callbacks = {stream_seek, stream_read, stream_close};

void log_codec_error(const CodecEntries& e, const std::string& path, const char* step)
{
    int code = e.get_last_error();
    const char* text = e.get_error_str(code);
    // A null message is replaced because streaming a null character pointer is undefined.
    image_log() << path << ": JPEG 2000: " << step << ": " << (text != nullptr ? text : "") << std::endl;
}

} // namespace

void LoadJ2kCodec()
{
    std::lock_guard<std::mutex> lock(codec_lock);
    // A repeated call keeps the module already loaded, so the one FreeLibrary matches the one
    // LoadLibraryA. After a failed load the handle stays null and a later call tries again.
    if (codec_module == nullptr)
        codec_module = LoadLibraryA("j2k-codec.dll");
}

void FreeJ2kCodec()
{
    std::lock_guard<std::mutex> lock(codec_lock);
    if (codec_module != nullptr)
        FreeLibrary(codec_module);
    codec_module = nullptr;
    // Forgets pointers into the unloaded library, and forces a new lookup even if the next load
    // gets the same handle.
    codec_entries = CodecEntries{};
}

Image* GetJ2KImage(const std::string& path)
{
    {
        // Spares opening the file when there is no codec. The handle is tested again below because
        // the lock is released while the file is opened.
        std::lock_guard<std::mutex> lock(codec_lock);
        if (codec_module == nullptr)
            return nullptr;
    }
    ImageFile file;
    if (!file.open(path))
        return nullptr;

    CodecEntries e;
    {
        std::lock_guard<std::mutex> lock(codec_lock);
        if (codec_module == nullptr)
            return nullptr;
        // An unusable result is stored as well, since the module is recorded before the entries
        // are judged.
        if (codec_entries.module != codec_module)
            look_up(codec_module, codec_entries);
        e = codec_entries;
    }
    if (!e.usable) {
        image_log() << path << ": the JPEG 2000 codec is missing entry points or too old" << std::endl;
        file.close();
        // Must run with the lock released, because FreeJ2kCodec takes it and std::mutex is not
        // recursive. Later calls then stop at the first test until the codec is loaded again.
        FreeJ2kCodec();
        return nullptr;
    }

    void* stream = e.open_custom(&file, &stream_callbacks);
    if (stream == nullptr) {
        log_codec_error(e, path, "open");
        return nullptr;
    }
    // Declared after file and so destroyed before it: the codec closes its stream while the
    // ImageFile still exists.
    std::unique_ptr<void, J2K_Close_t> closer(stream, e.close);
    int width = 0;
    int height = 0;
    int components = 0;
    if (e.get_info(stream, &width, &height, &components) != 0) {
        log_codec_error(e, path, "header");
        return nullptr;
    }
    // Replaces the size from the header with that of resolution 0, the level the decode options
    // also name.
    if (e.get_resolution_dimensions(stream, 0, &width, &height) != 0) {
        log_codec_error(e, path, "size");
        return nullptr;
    }
    std::unique_ptr<Image> image(make_image(width, height, path));
    if (!image)
        return nullptr;
    auto* pixels = reinterpret_cast<unsigned char*>(image->pixels);
    // Fits an int because make_image has capped the picture at 2^26 pixels, which is 268435456
    // bytes.
    int size = 4 * width * height;
    int pitch = 4 * width;
    if (e.decode(stream, &pixels, &size, "bpp=4,rl=0", &pitch) != 0) {
        log_codec_error(e, path, "decode");
        return nullptr;
    }
    // The codec gets the pointer by address and could change it; the Image would then still hold
    // uninitialised pixels.
    if (pixels != reinterpret_cast<unsigned char*>(image->pixels)) {
        image_log() << path << ": JPEG 2000: the codec did not decode into the picture" << std::endl;
        return nullptr;
    }
    closer.reset();
    std::size_t n = std::size_t(width) * std::size_t(height);
    for (std::size_t i = 0; i < n; ++i)
        image->pixels[i] |= 0xFF000000u;
    return image.release();
}

} // namespace ImageLib
