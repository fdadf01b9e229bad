#pragma once
// The JPEG 2000 codec library "j2k-codec.dll". The image readers load it with LoadLibrary and look its entry
// points up by their exported names ("_J2K_getVersion@0", "_J2K_OpenCustom@8", "_J2K_OpenFile@4", "_J2K_Close@4",
// "_J2K_GetInfo@16", "_J2K_GetResolutionDimensions@16", "_J2K_Decode@20", "_J2K_getLastError@0",
// "_J2K_getErrorStr@4"); here the library is a table of this process (platform/module/loader.h) decoding with OpenJPEG.
// Every call is safe to make from several threads on different codec streams.

// The stream callbacks given to J2K_OpenCustom, in this order. `data` is the value passed to J2K_OpenCustom.
struct J2K_Callbacks {
    // Moves to `offset` bytes from the start; 0 on success.
    int (*seek)(void* data, int offset);
    // Reads up to `size` bytes; the number read (0 at the end, negative on failure).
    int (*read)(void* buffer, int size, void* data);
    // The codec is done with the stream.
    void (*close)(void* data);
};

// Error codes of J2K_getLastError (0: no error).
enum : int {
    J2K_ERR_NONE = 0,
    J2K_ERR_ARGUMENT = 1,
    J2K_ERR_READ = 2,
    J2K_ERR_FORMAT = 3,
    J2K_ERR_HEADER = 4,
    J2K_ERR_DECODE = 5,
    J2K_ERR_BUFFER = 6,
    J2K_ERR_MEMORY = 7,
    J2K_ERR_OPTION = 8,
    J2K_ERR_TOO_LARGE = 9,
};

// The version reported by J2K_getVersion; readers of the library ask for at least 0x120000.
constexpr int J2K_CODEC_VERSION = 0x250000;

// Types of the entry points as the readers call them through GetProcAddress.
using J2K_getVersion_t = int (*)();
using J2K_OpenCustom_t = void* (*)(void* data, const J2K_Callbacks* callbacks);
using J2K_OpenFile_t = void* (*)(const char* path);
using J2K_Close_t = void (*)(void* image);
using J2K_GetInfo_t = int (*)(void* image, int* width, int* height, int* components);
using J2K_GetResolutionDimensions_t = int (*)(void* image, int level, int* width, int* height);
using J2K_Decode_t = int (*)(void* image, unsigned char** buffer, int* size, const char* options, int* pitch);
using J2K_getLastError_t = int (*)();
using J2K_getErrorStr_t = const char* (*)(int code);

namespace platform {

int J2K_getVersion();
// Opens a code stream (".j2k") or a JP2 file (".jp2") read through the callbacks; the whole stream is read at
// once and the callbacks are not used after this call returns (close is called before it returns). Null on
// failure.
void* J2K_OpenCustom(void* data, const J2K_Callbacks* callbacks);
void* J2K_OpenFile(const char* path);
void J2K_Close(void* image);
// Size of the picture at full resolution and its number of components. 0 on success, else an error code.
int J2K_GetInfo(void* image, int* width, int* height, int* components);
// Size of the picture at a resolution level (0: full, each level halves it, rounding up).
int J2K_GetResolutionDimensions(void* image, int level, int* width, int* height);
// Decodes into the caller's buffer (*buffer, *size bytes, rows *pitch bytes apart). Options, comma-separated:
// "bpp=4" (pixels B, G, R, A: the 32-bit pixel alpha << 24 | red << 16 | green << 8 | blue) or "bpp=3" (B, G, R),
// "rl=N" (resolution level). Components: one is grey, two grey and alpha, three or more red, green, blue (and
// alpha); a picture without alpha gets 255. On success *size is the number of bytes written.
int J2K_Decode(void* image, unsigned char** buffer, int* size, const char* options, int* pitch);
// The last error of the calling thread, and its text.
int J2K_getLastError();
const char* J2K_getErrorStr(int code);

} // namespace platform
