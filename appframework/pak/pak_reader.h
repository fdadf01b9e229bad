#pragma once
// A file opened for reading through the pak layer: the published pak instance (archives first, then the disk),
// else the C library's files. The image and sound readers read their files through it, so it also counts the
// bytes every reader has taken from its files: a loading screen reports what its work read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "appframework/pak/pak_interface.h"

namespace Kite {

class PakReader {
public:
    PakReader() = default;
    ~PakReader() { close(); }
    PakReader(const PakReader&) = delete;
    PakReader& operator=(const PakReader&) = delete;

    bool open(const std::string& path);
    void close();
    bool is_open() const { return file_ != nullptr; }
    PakFile* handle() const { return file_; }

    // As fread: the number of whole elements read.
    int read(void* buffer, int element_size, int count);
    // Reads exactly n bytes; false when fewer are there.
    bool read_exact(void* buffer, std::size_t n);
    int seek(long offset, int origin);
    long tell();

    // Bytes read through any PakReader since the process started, on every thread.
    static std::uint64_t total_bytes_read();

private:
    PakFile* file_ = nullptr;
    PakInterface* pak_ = nullptr;
};

} // namespace Kite
