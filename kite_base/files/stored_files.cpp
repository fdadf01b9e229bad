#include "kite_base/files/stored_files.h"

#include <cstdio>
#include <sstream>

#include "oxlin/core/log.h"
#include "oxlin/files/file_system.h"
#include "oxlin/io/stream.h"
#include "platform/files/paths.h"
#include "platform/win32.h"

namespace oxlin::kite {

bool read_whole_file(const std::string& path, std::string& bytes)
{
    bytes.clear();
    std::FILE* file = platform::open_file(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.append(chunk, n);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

bool write_whole_file(const std::string& path, const std::string& bytes, bool create_folders)
{
    if (create_folders)
        create_parent_directories(path.c_str());
    const std::string temp = path + ".tmp";
    std::FILE* file = platform::open_file(temp.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(temp.c_str());
        return false;
    }
    return true;
}

bool read_object_file(const std::string& path, const std::function<void(io::IStream&)>& body)
{
    std::string bytes;
    if (!read_whole_file(path, bytes))
        return false;
    try {
        std::stringbuf buffer(bytes);
        io::IStream stream;
        stream.init(&buffer);
        if (!stream.read_header())
            return false;
        body(stream);
        return stream.good();
    } catch (const std::exception& e) {
        warning_log << "Cannot read " << path << ": " << e.what() << std::endl;
        return false;
    }
}

bool write_object_file(const std::string& path, const std::function<void(io::OStream&)>& body)
{
    std::stringbuf buffer;
    io::OStream stream;
    stream.init(&buffer);
    stream.write_header();
    body(stream);
    return stream.good() && write_whole_file(path, buffer.str());
}

} // namespace oxlin::kite
