/*
 * Builds the three log files and their channels on first use, each held in a function-local static
 * pointer, so a log nobody asks for is never opened. A line passed to log is formatted into a
 * stack buffer and goes through the unnamed channel to the stream of "d3d.log". The texture logs
 * skip that step: callers take texture_log or texture_error_log and write to the channel
 * themselves. Each channel accessor asks for its stream first, so no start-up order has to be kept
 * between them. format_name stands apart and only turns a D3DFORMAT into text.
 */
#include "d3d/core/d3d_log.h"

#include <cstdarg>
#include <cstdio>

#include "oxlin/core/module_names.h"
#include "oxlin/files/file.h"
#include "platform/module/program_folders.h"

namespace oxlin::g::d3d {

namespace {

// The file beside the executable, or the bare name when the executable's path cannot be had.
std::string beside_executable(const char* name)
{
    // An installed program's folder is never written: its logs go to the folder start-up named.
    const std::string output = platform::output_folder();
    if (!output.empty())
        return output + name;
    PathBuffer exe;
    if (get_module_file_name(exe) <= 0)
        return name;
    CharRange folder, base, extension;
    split_file_path(CharRange(exe.view()), folder, base, extension);
    // The folder comes without its separator; a bare executable name has none.
    const std::string in = std::string(folder.view());
    return in.empty() ? std::string(name) : in + "/" + name;
}

// The path is a temporary string that lives until the constructor returns, so its c_str() is valid
// for the whole opening of the file. open_truncate empties what an earlier run left.
oxlin::LogStream* make_stream(const char* name)
{
    // Pins the numeric value of the two flags together: a change to either constant stops the
    // build here.
    static_assert((open_out | open_truncate) == 18);
    return new oxlin::LogStream(new oxlin::LogFileBuf, beside_executable(name).c_str(), open_out | open_truncate);
}

} // namespace

oxlin::LogStream* d3d_log_stream()
{
    // Initialised once even when several threads arrive together. The stream is not deleted here,
    // so code running during static destruction can still log.
    static oxlin::LogStream* stream = make_stream("d3d.log");
    return stream;
}

oxlin::LogStream* texture_log_stream()
{
    static oxlin::LogStream* stream = make_stream("d3d_texture.log");
    return stream;
}

oxlin::LogStream* texture_error_log_stream()
{
    static oxlin::LogStream* stream = make_stream("d3d_texture_errs.log");
    return stream;
}

namespace {
oxlin::LogChannel& d3d_channel()
{
    // Built without a name, unlike the two texture channels.
    static oxlin::LogChannel* channel = new oxlin::LogChannel(d3d_log_stream(), log_info, 0);
    return *channel;
}
} // namespace

oxlin::LogChannel& texture_log()
{
    static oxlin::LogChannel* channel = new oxlin::LogChannel(texture_log_stream(), "d3d_texture", log_info, 0);
    return *channel;
}

oxlin::LogChannel& texture_error_log()
{
    static oxlin::LogChannel* channel =
        new oxlin::LogChannel(texture_error_log_stream(), "d3d_texture_err", log_info, 0);
    return *channel;
}

void log(const char* format, ...)
{
    char text[1024];
    text[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        // At most 1023 characters fit beside the terminator: a 1023-character text gives n = 1023
        // and is kept, one of 1024 gives n = 1024 and is replaced.
        const int n = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        // vsnprintf here reports the whole length when it cuts, not a negative number.
        if (n < 0 || n >= static_cast<int>(sizeof text))
            std::snprintf(text, sizeof text, "%s", "too long message");
    }
    // std::endl flushes as well as ending the line, so the trace up to a crash is already handed
    // to the file.
    d3d_channel().begin() << text << std::endl;
}

std::string format_name(D3DFORMAT format)
{
    switch (format) {
// Pastes and quotes the same token, so label and text cannot drift apart: OX_FORMAT(D16) becomes
// case D3DFMT_D16 returning "D3DFMT_D16".
#define OX_FORMAT(name)                                                                                                \
    case D3DFMT_##name:                                                                                                \
        return "D3DFMT_" #name;
        OX_FORMAT(UNKNOWN)
        OX_FORMAT(R8G8B8)
        OX_FORMAT(A8R8G8B8)
        OX_FORMAT(X8R8G8B8)
        OX_FORMAT(R5G6B5)
        OX_FORMAT(X1R5G5B5)
        OX_FORMAT(A1R5G5B5)
        OX_FORMAT(A4R4G4B4)
        OX_FORMAT(R3G3B2)
        OX_FORMAT(A8R3G3B2)
        OX_FORMAT(X4R4G4B4)
        OX_FORMAT(A2B10G10R10)
        OX_FORMAT(A8B8G8R8)
        OX_FORMAT(X8B8G8R8)
        OX_FORMAT(G16R16)
        OX_FORMAT(A2R10G10B10)
        OX_FORMAT(A16B16G16R16)
        OX_FORMAT(A8P8)
        OX_FORMAT(A8L8)
        OX_FORMAT(A4L4)
        OX_FORMAT(V8U8)
        OX_FORMAT(L6V5U5)
        OX_FORMAT(X8L8V8U8)
        OX_FORMAT(Q8W8V8U8)
        OX_FORMAT(V16U16)
        OX_FORMAT(A2W10V10U10)
        OX_FORMAT(D16_LOCKABLE)
        OX_FORMAT(D32)
        OX_FORMAT(D15S1)
        OX_FORMAT(D24S8)
        OX_FORMAT(D24X8)
        OX_FORMAT(D24X4S4)
        OX_FORMAT(D16)
        OX_FORMAT(L16)
        OX_FORMAT(D32F_LOCKABLE)
        OX_FORMAT(D24FS8)
        OX_FORMAT(VERTEXDATA)
        OX_FORMAT(INDEX16)
        OX_FORMAT(INDEX32)
        OX_FORMAT(Q16W16V16U16)
        OX_FORMAT(R16F)
        OX_FORMAT(G16R16F)
        OX_FORMAT(A16B16G16R16F)
        OX_FORMAT(R32F)
        OX_FORMAT(G32R32F)
        OX_FORMAT(A32B32G32R32F)
        OX_FORMAT(CxV8U8)
        OX_FORMAT(MULTI2_ARGB8)
        OX_FORMAT(DXT1)
        OX_FORMAT(DXT2)
        OX_FORMAT(DXT3)
        OX_FORMAT(DXT4)
        OX_FORMAT(DXT5)
        OX_FORMAT(YUY2)
        OX_FORMAT(UYVY)
        OX_FORMAT(G8R8_G8B8)
        OX_FORMAT(R8G8_B8G8)
#undef OX_FORMAT
    // These three names carry a trailing blank.
    case D3DFMT_A8:
        return "D3DFMT_A8 ";
    case D3DFMT_P8:
        return "D3DFMT_P8 ";
    case D3DFMT_L8:
        return "D3DFMT_L8 ";
    // Values without a case leave the switch and are printed as a number, so an unlisted value of
    // 1000 gives "1000".
    default:
        break;
    }
    // Returned by value: callers may hold several names at once, on any thread.
    return std::to_string(static_cast<unsigned long>(format));
}

} // namespace oxlin::g::d3d
