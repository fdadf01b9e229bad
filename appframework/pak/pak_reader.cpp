/*
 * Reads one file at a time, through the published pak interface if there is one and through the C
 * library otherwise. Opening picks the route and keeps it in pak_; later calls branch on that
 * pointer, so a handle is closed the way it was opened. Bytes read by either route go into one
 * process-wide total.
 */
#include "appframework/pak/pak_reader.h"

#include <atomic>
#include <cstdio>

namespace Kite {

namespace {

std::atomic<std::uint64_t> bytes_read{0};

// Counts whole elements only: 3 elements of 4 bytes add 12, and a trailing partial element adds
// nothing.
int counted(int elements, int element_size)
{
    if (elements > 0)
        bytes_read.fetch_add(static_cast<std::uint64_t>(elements) * static_cast<std::uint64_t>(element_size),
                             std::memory_order_relaxed);
    return elements;
}

} // namespace

std::uint64_t PakReader::total_bytes_read() { return bytes_read.load(std::memory_order_relaxed); }

bool PakReader::open(const std::string& path)
{
    close();
    pak_ = get_pak_interface();
    file_ = pak_ != nullptr ? pak_->FOpen(path.c_str(), "rb") : p_fopen(path.c_str(), "rb");
    if (file_ == nullptr)
        pak_ = nullptr;
    return file_ != nullptr;
}

void PakReader::close()
{
    if (file_ == nullptr)
        return;
    if (pak_ != nullptr) {
        pak_->FClose(file_);
    } else {
        // A handle from p_fopen belongs to this reader, so both the FILE* and the PakFile are
        // released here.
        if (file_->file != nullptr)
            std::fclose(file_->file);
        delete file_;
    }
    file_ = nullptr;
    pak_ = nullptr;
}

int PakReader::read(void* buffer, int element_size, int count)
{
    if (file_ == nullptr || element_size <= 0 || count <= 0)
        return 0;
    if (pak_ != nullptr)
        return counted(pak_->FRead(buffer, element_size, count, file_), element_size);
    if (file_->file == nullptr)
        return 0;
    return counted(static_cast<int>(std::fread(buffer, static_cast<std::size_t>(element_size),
                                               static_cast<std::size_t>(count), file_->file)),
                   element_size);
}

bool PakReader::read_exact(void* buffer, std::size_t n)
{
    auto* out = static_cast<unsigned char*>(buffer);
    while (n > 0) {
        // read takes an int count, so 0x50000000 bytes go as 0x40000000, then 0x10000000. A short
        // read just continues the loop; zero fails, leaving the buffer partly filled.
        const int chunk = n > 0x40000000u ? 0x40000000 : static_cast<int>(n);
        const int got = read(out, 1, chunk);
        if (got <= 0)
            return false;
        out += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

int PakReader::seek(long offset, int origin)
{
    if (file_ == nullptr)
        return -1;
    if (pak_ != nullptr)
        return pak_->FSeek(file_, offset, origin);
    return file_->file != nullptr ? std::fseek(file_->file, offset, origin) : -1;
}

long PakReader::tell()
{
    if (file_ == nullptr)
        return -1;
    if (pak_ != nullptr)
        return pak_->FTell(file_);
    return file_->file != nullptr ? std::ftell(file_->file) : -1;
}

} // namespace Kite
