// The JPEG 2000 codec library over OpenJPEG. A codec stream holds the whole file in memory; its header is read
// once, on the first question about it, and the picture is decoded by J2K_Decode.
#include "platform/libs/j2k/j2k_library.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/module/loader.h"
#include "platform/files/paths.h"

namespace platform {

namespace {

// Larger files and pictures are refused rather than decoded.
constexpr std::size_t max_stream_bytes = std::size_t(256) << 20;
constexpr std::uint64_t max_pixels = std::uint64_t(1) << 26;

// Kept per thread, so a failure on one thread never shows in J2K_getLastError on another. A query
// or decode that succeeds sets it back to J2K_ERR_NONE, so the code must be read before the next
// such call.
thread_local int last_error = J2K_ERR_NONE;

int fail_j2k(int code)
{
    last_error = code;
    return code;
}

// The object behind the opaque handle the J2K_Open functions return. It owns the three OpenJPEG
// objects as well as the file bytes, and its address is registered as the stream's user data, so
// it must stay at one place on the heap for its whole life.
struct CodecStream {
    std::vector<std::uint8_t> data;
    std::size_t position = 0;
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    // Set on the first attempt whether or not it succeeds; header_failed holds the outcome.
    bool header_read = false;
    bool header_failed = false;
    bool decoded = false;

    // Each member is tested because make_stream also deletes half-built objects, where the codec
    // or the stream may still be null and no image exists yet.
    ~CodecStream()
    {
        if (image != nullptr)
            opj_image_destroy(image);
        if (stream != nullptr)
            opj_stream_destroy(stream);
        if (codec != nullptr)
            opj_destroy_codec(codec);
    }
};

// Drops OpenJPEG's messages; callers learn of a failure only through the error codes.
void quiet_handler(const char*, void*) {}

OPJ_SIZE_T stream_read(void* buffer, OPJ_SIZE_T size, void* user)
{
    auto* s = static_cast<CodecStream*>(user);
    // OpenJPEG takes a read result of -1 as the end of the stream, so the end is reported that way
    // and not as 0. An empty buffer ends on the first read.
    if (s->position >= s->data.size())
        return static_cast<OPJ_SIZE_T>(-1);
    std::size_t n = std::min<std::size_t>(size, s->data.size() - s->position);
    std::memcpy(buffer, s->data.data() + s->position, n);
    s->position += n;
    return n;
}

OPJ_OFF_T stream_skip(OPJ_OFF_T count, void* user)
{
    auto* s = static_cast<CodecStream*>(user);
    OPJ_OFF_T target = static_cast<OPJ_OFF_T>(s->position) + count;
    if (target < 0)
        return -1;
    // A skip past the end stops at the end, so the next stream_read reports the end of the data.
    s->position = std::min<std::size_t>(static_cast<std::size_t>(target), s->data.size());
    return count;
}

OPJ_BOOL stream_seek(OPJ_OFF_T offset, void* user)
{
    auto* s = static_cast<CodecStream*>(user);
    // An offset equal to the size is accepted: it is the end position, from which stream_read
    // gives -1.
    if (offset < 0 || static_cast<std::uint64_t>(offset) > s->data.size())
        return OPJ_FALSE;
    s->position = static_cast<std::size_t>(offset);
    return OPJ_TRUE;
}

// The length is passed in because the JP2 signature begins with zero bytes, which would end a C
// string at once.
bool has_prefix(const std::vector<std::uint8_t>& data, const char* bytes, std::size_t n)
{
    return data.size() >= n && std::memcmp(data.data(), bytes, n) == 0;
}

// Makes the decoder for the bytes held; null with the error set when they are neither a code stream nor JP2.
CodecStream* make_stream(std::vector<std::uint8_t>&& bytes)
{
    OPJ_CODEC_FORMAT format;
    if (has_prefix(bytes, "\xFF\x4F\xFF\x51", 4))
        format = OPJ_CODEC_J2K;
    else if (has_prefix(bytes, "\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A", 12))
        format = OPJ_CODEC_JP2;
    else {
        fail_j2k(J2K_ERR_FORMAT);
        return nullptr;
    }
    auto* s = new (std::nothrow) CodecStream;
    if (s == nullptr) {
        fail_j2k(J2K_ERR_MEMORY);
        return nullptr;
    }
    // Takes over the caller's buffer without copying up to 256 MB. The format test above had to
    // come first, since it reads the bytes from the parameter.
    s->data = std::move(bytes);
    s->codec = opj_create_decompress(format);
    s->stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    if (s->codec == nullptr || s->stream == nullptr) {
        delete s;
        fail_j2k(J2K_ERR_MEMORY);
        return nullptr;
    }
    opj_set_error_handler(s->codec, quiet_handler, nullptr);
    opj_set_warning_handler(s->codec, quiet_handler, nullptr);
    opj_set_info_handler(s->codec, quiet_handler, nullptr);
    // The null third argument is the free function: the stream must not release its user data,
    // because the CodecStream owns the stream and not the other way round.
    opj_stream_set_user_data(s->stream, s, nullptr);
    // A memory-backed stream has no length of its own, so OpenJPEG is told it here.
    opj_stream_set_user_data_length(s->stream, s->data.size());
    opj_stream_set_read_function(s->stream, stream_read);
    opj_stream_set_skip_function(s->stream, stream_skip);
    opj_stream_set_seek_function(s->stream, stream_seek);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(s->codec, &parameters)) {
        delete s;
        fail_j2k(J2K_ERR_FORMAT);
        return nullptr;
    }
    last_error = J2K_ERR_NONE;
    return s;
}

// Runs OpenJPEG's header parser at most once per stream and replays the stored outcome afterwards,
// since parsing moves the stream forward. A failed header sets the error again on each call, so
// callers can return J2K_ERR_HEADER directly.
bool read_header(CodecStream* s)
{
    if (!s->header_read) {
        s->header_read = true;
        // Besides parser failure, this refuses pictures with no component or an empty area.
        // J2K_Decode relies on component 0 existing, and dimensions subtracts x0 from x1 and y0
        // from y1 without checking their order.
        s->header_failed = !opj_read_header(s->stream, s->codec, &s->image) || s->image == nullptr ||
                           s->image->numcomps == 0 || s->image->x1 <= s->image->x0 || s->image->y1 <= s->image->y0;
    }
    if (s->header_failed)
        fail_j2k(J2K_ERR_HEADER);
    return !s->header_failed;
}

// Divides by 2 to the power of level, rounding up: 5 at level 1 gives (5 + 2 - 1) >> 1 = 3. The
// sum is made in 64 bits so that values near the 32-bit limit do not wrap. The level must be 0 to
// 31, which the callers check.
std::uint32_t ceil_shift(std::uint32_t value, int level)
{
    return static_cast<std::uint32_t>((std::uint64_t(value) + (std::uint64_t(1) << level) - 1) >> level);
}

// Scales both edges and then subtracts, as the picture need not start at 0. With x0 = 1 and x1 =
// 4, level 1 gives 2 - 1 = 1, not 3 / 2 rounded up. A side can shrink to nothing this way (x0 = 1,
// x1 = 2 gives 1 - 1 = 0); that is a failure and leaves the outputs untouched.
bool dimensions(const opj_image_t* image, int level, int* width, int* height)
{
    std::uint32_t w = ceil_shift(image->x1, level) - ceil_shift(image->x0, level);
    std::uint32_t h = ceil_shift(image->y1, level) - ceil_shift(image->y0, level);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

struct Options {
    int bpp = 4;
    int level = 0;
};

// Splits the text at commas and reads each item as key=number. Null or empty text keeps the
// defaults, empty items are skipped, and a repeated key takes its last value. An unknown key or a
// value out of range fails the whole text, possibly after earlier items have already changed out.
bool parse_options(const char* text, Options& out)
{
    if (text == nullptr)
        return true;
    std::string all(text);
    std::size_t start = 0;
    // When no comma is left, end is the text's length and start becomes one more, which ends the
    // loop. For "bpp=3,rl=2" start goes 0, 6, 11 against a length of 10.
    while (start <= all.size()) {
        std::size_t end = all.find(',', start);
        if (end == std::string::npos)
            end = all.size();
        std::string item = all.substr(start, end - start);
        start = end + 1;
        if (item.empty())
            continue;
        std::size_t eq = item.find('=');
        if (eq == std::string::npos)
            return false;
        std::string key = item.substr(0, eq);
        char* stop = nullptr;
        long value = std::strtol(item.c_str() + eq + 1, &stop, 10);
        // Refuses a value without digits ("rl=") and one with something after the number
        // ("rl=2x").
        if (stop == item.c_str() + eq + 1 || *stop != '\0')
            return false;
        if (key == "bpp" && (value == 3 || value == 4))
            out.bpp = static_cast<int>(value);
        else if (key == "rl" && value >= 0 && value < 32)
            out.level = static_cast<int>(value);
        else
            return false;
    }
    return true;
}

// A sample of a component scaled to 8 bits.
std::uint32_t sample8(const opj_image_comp_t& comp, std::size_t index)
{
    std::int64_t v = comp.data[index];
    // Keeps the shifts below defined and top above zero, as top is a divisor.
    int precision = static_cast<int>(std::clamp<OPJ_UINT32>(comp.prec, 1, 31));
    // Moves signed samples to start at zero: at 8 bits, -128 becomes 0 and 127 becomes 255.
    if (comp.sgnd)
        v += std::int64_t(1) << (precision - 1);
    std::int64_t top = (std::int64_t(1) << precision) - 1;
    v = std::clamp<std::int64_t>(v, 0, top);
    // Deep samples lose their low bits (12 bits: 4095 >> 4 = 255). Shallow ones are stretched so
    // that their maximum reaches 255: at 4 bits, 7 becomes 7 * 255 / 15 = 119.
    if (precision > 8)
        v >>= precision - 8;
    else if (precision < 8)
        v = v * 255 / top;
    return static_cast<std::uint32_t>(v);
}

// The index into a component of the output pixel (x, y) of a picture w x h: components may be subsampled.
std::size_t component_index(const opj_image_comp_t& comp, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                            std::uint32_t h)
{
    // Takes the nearest sample to the left, without interpolation. As x is below w, the result
    // stays below comp.w: with w = 5 and comp.w = 3, x = 4 gives 12 / 5 = 2.
    std::uint64_t cx = comp.w == w ? x : std::uint64_t(x) * comp.w / w;
    std::uint64_t cy = comp.h == h ? y : std::uint64_t(y) * comp.h / h;
    return static_cast<std::size_t>(cy * comp.w + cx);
}

} // namespace

int J2K_getVersion() { return J2K_CODEC_VERSION; }

// Once the callbacks pass the first check, close is called exactly once on every path, failures
// included. With invalid arguments it is not called, so the caller still has to release its data.
void* J2K_OpenCustom(void* data, const J2K_Callbacks* callbacks)
{
    if (callbacks == nullptr || callbacks->read == nullptr) {
        fail_j2k(J2K_ERR_ARGUMENT);
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    bool ok = callbacks->seek == nullptr || callbacks->seek(data, 0) == 0;
    std::uint8_t chunk[65536];
    while (ok) {
        int n = callbacks->read(chunk, static_cast<int>(sizeof chunk), data);
        // The count comes from the caller's code; one larger than the chunk would make the insert
        // below read past the array.
        if (n < 0 || n > static_cast<int>(sizeof chunk)) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // Tested before appending, so the buffer never grows past the limit; a stream of exactly
        // that size is accepted.
        if (bytes.size() + static_cast<std::size_t>(n) > max_stream_bytes) {
            if (callbacks->close != nullptr)
                callbacks->close(data);
            fail_j2k(J2K_ERR_TOO_LARGE);
            return nullptr;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (callbacks->close != nullptr)
        callbacks->close(data);
    if (!ok) {
        fail_j2k(J2K_ERR_READ);
        return nullptr;
    }
    return make_stream(std::move(bytes));
}

void* J2K_OpenFile(const char* path)
{
    if (path == nullptr) {
        fail_j2k(J2K_ERR_ARGUMENT);
        return nullptr;
    }
    std::FILE* file = std::fopen(native_path(path).c_str(), "rb");
    if (file == nullptr) {
        fail_j2k(J2K_ERR_READ);
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (bytes.size() + n > max_stream_bytes) {
            std::fclose(file);
            fail_j2k(J2K_ERR_TOO_LARGE);
            return nullptr;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before the file is closed.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        fail_j2k(J2K_ERR_READ);
        return nullptr;
    }
    return make_stream(std::move(bytes));
}

// Null is accepted, as deleting a null pointer does nothing.
void J2K_Close(void* image) { delete static_cast<CodecStream*>(image); }

int J2K_GetInfo(void* image, int* width, int* height, int* components)
{
    auto* s = static_cast<CodecStream*>(image);
    if (s == nullptr || width == nullptr || height == nullptr || components == nullptr)
        return fail_j2k(J2K_ERR_ARGUMENT);
    if (!read_header(s))
        return J2K_ERR_HEADER;
    if (!dimensions(s->image, 0, width, height))
        return fail_j2k(J2K_ERR_HEADER);
    *components = static_cast<int>(s->image->numcomps);
    return last_error = J2K_ERR_NONE;
}

// Works from the header's geometry alone. Whether the stream really holds that many resolutions is
// settled only in J2K_Decode, so a size given here does not promise that the level can be decoded.
int J2K_GetResolutionDimensions(void* image, int level, int* width, int* height)
{
    auto* s = static_cast<CodecStream*>(image);
    if (s == nullptr || width == nullptr || height == nullptr || level < 0 || level >= 32)
        return fail_j2k(J2K_ERR_ARGUMENT);
    if (!read_header(s))
        return J2K_ERR_HEADER;
    if (!dimensions(s->image, level, width, height))
        return fail_j2k(J2K_ERR_ARGUMENT);
    return last_error = J2K_ERR_NONE;
}

// Checks everything that can be checked from the header first, and only then uses up the stream's
// single decode. The caller can therefore correct a bad option or a small buffer and call again on
// the same handle.
int J2K_Decode(void* image, unsigned char** buffer, int* size, const char* options, int* pitch)
{
    auto* s = static_cast<CodecStream*>(image);
    if (s == nullptr || buffer == nullptr || *buffer == nullptr || size == nullptr || pitch == nullptr)
        return fail_j2k(J2K_ERR_ARGUMENT);
    Options parsed;
    if (!parse_options(options, parsed))
        return fail_j2k(J2K_ERR_OPTION);
    if (!read_header(s))
        return J2K_ERR_HEADER;
    // The decoder works on the stream once.
    if (s->decoded)
        return fail_j2k(J2K_ERR_DECODE);
    int w = 0;
    int h = 0;
    if (!dimensions(s->image, parsed.level, &w, &h))
        return fail_j2k(J2K_ERR_OPTION);
    // The limit applies to the reduced size: 16384 x 16384 is refused at level 0, but with "rl=1"
    // it is 8192 x 8192, exactly the limit, and passes.
    if (std::uint64_t(w) * std::uint64_t(h) > max_pixels)
        return fail_j2k(J2K_ERR_TOO_LARGE);
    std::int64_t row_bytes = std::int64_t(w) * parsed.bpp;
    // The buffer must hold h full rows of *pitch bytes, padding of the last row included. As the
    // product is compared in 64 bits with an int, the int product stored in *size at the end
    // cannot overflow.
    if (*pitch < row_bytes || *size < 0 || std::int64_t(*pitch) * h > *size)
        return fail_j2k(J2K_ERR_BUFFER);

    // Set before the decoder is touched, so a failure from here on also uses up the stream;
    // another try needs a new handle.
    s->decoded = true;
    if (parsed.level > 0 && !opj_set_decoded_resolution_factor(s->codec, static_cast<OPJ_UINT32>(parsed.level)))
        return fail_j2k(J2K_ERR_OPTION);
    if (!opj_decode(s->codec, s->stream, s->image) || !opj_end_decompress(s->codec, s->stream))
        return fail_j2k(J2K_ERR_DECODE);

    const opj_image_t& img = *s->image;
    unsigned count = img.numcomps;
    // Checked after decoding, when the samples exist, and for every component, so the pixel loop
    // can index them without tests.
    for (unsigned c = 0; c < count; ++c) {
        const opj_image_comp_t& comp = img.comps[c];
        if (comp.data == nullptr || comp.w == 0 || comp.h == 0)
            return fail_j2k(J2K_ERR_DECODE);
    }
    // One component serves as blue, green and red alike; with two, the second is alpha. From four
    // on, the fourth is alpha and further ones are ignored.
    bool colour = count >= 3;
    bool alpha = count == 2 || count >= 4;
    const opj_image_comp_t& r = img.comps[0];
    const opj_image_comp_t& g = img.comps[colour ? 1 : 0];
    const opj_image_comp_t& b = img.comps[colour ? 2 : 0];
    const opj_image_comp_t* a = alpha ? &img.comps[colour ? 3 : 1] : nullptr;
    auto uw = static_cast<std::uint32_t>(w);
    auto uh = static_cast<std::uint32_t>(h);
    for (std::uint32_t y = 0; y < uh; ++y) {
        // Rows are written top down. Padding bytes between the last pixel and the next row are
        // left as they were.
        unsigned char* out = *buffer + std::int64_t(*pitch) * y;
        for (std::uint32_t x = 0; x < uw; ++x) {
            out[0] = static_cast<unsigned char>(sample8(b, component_index(b, x, y, uw, uh)));
            out[1] = static_cast<unsigned char>(sample8(g, component_index(g, x, y, uw, uh)));
            out[2] = static_cast<unsigned char>(sample8(r, component_index(r, x, y, uw, uh)));
            if (parsed.bpp == 4)
                out[3] = a ? static_cast<unsigned char>(sample8(*a, component_index(*a, x, y, uw, uh))) : 255;
            out += parsed.bpp;
        }
    }
    *size = *pitch * h;
    return last_error = J2K_ERR_NONE;
}

int J2K_getLastError() { return last_error; }

// The texts are string literals, so the caller must not free them.
const char* J2K_getErrorStr(int code)
{
    switch (code) {
    case J2K_ERR_NONE:
        return "no error";
    case J2K_ERR_ARGUMENT:
        return "invalid argument";
    case J2K_ERR_READ:
        return "the stream cannot be read";
    case J2K_ERR_FORMAT:
        return "not a JPEG 2000 code stream or JP2 file";
    case J2K_ERR_HEADER:
        return "invalid or damaged header";
    case J2K_ERR_DECODE:
        return "the picture cannot be decoded";
    case J2K_ERR_BUFFER:
        return "the output buffer is too small";
    case J2K_ERR_MEMORY:
        return "out of memory";
    case J2K_ERR_OPTION:
        return "invalid decoding option";
    case J2K_ERR_TOO_LARGE:
        return "the stream or picture is too large";
    default:
        return "unknown error";
    }
}

namespace {

// The variable exists for its initialiser, which fills the loader's table during static
// initialisation. The names carry the 32-bit stdcall suffix, the bytes of arguments: five of 4
// bytes make the @20 of J2K_Decode. Lookups compare them exactly, so they must stay as spelled.
const bool j2k_registered = register_library(
    "j2k-codec.dll", {
                         {"_J2K_getVersion@0", reinterpret_cast<void*>(&J2K_getVersion)},
                         {"_J2K_OpenCustom@8", reinterpret_cast<void*>(&J2K_OpenCustom)},
                         {"_J2K_OpenFile@4", reinterpret_cast<void*>(&J2K_OpenFile)},
                         {"_J2K_Close@4", reinterpret_cast<void*>(&J2K_Close)},
                         {"_J2K_GetInfo@16", reinterpret_cast<void*>(&J2K_GetInfo)},
                         {"_J2K_GetResolutionDimensions@16", reinterpret_cast<void*>(&J2K_GetResolutionDimensions)},
                         {"_J2K_Decode@20", reinterpret_cast<void*>(&J2K_Decode)},
                         {"_J2K_getLastError@0", reinterpret_cast<void*>(&J2K_getLastError)},
                         {"_J2K_getErrorStr@4", reinterpret_cast<void*>(&J2K_getErrorStr)},
                     });

} // namespace

} // namespace platform
