/*
 * Feeds object streams from files opened through p_fopen. The stream attaches its buffer, opens
 * the file and reads the header at once; later block reads and seeks land in the buffer's
 * overrides, which use the pak interface or, without one, the C file inside the handle. The
 * interface is asked for anew at each step, and a null file_ marks the closed state that closing,
 * reading and seeking check first.
 */
#include "kite_base/files/pak_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace oxlin::kite {

PakIFStreamBuf::~PakIFStreamBuf() { close(); }

bool PakIFStreamBuf::open(const char* name)
{
    // A second open releases the earlier handle first, which would otherwise leak.
    close();
    file_ = p_fopen(name, "rb");
    return file_ != nullptr;
}

void PakIFStreamBuf::close()
{
    if (file_ == nullptr)
        return;
    if (PakInterface* pak = get_pak_interface()) {
        pak->FClose(file_);
    } else {
        std::fclose(file_->file);
        delete file_;
    }
    // Clearing the handle makes a repeated close harmless: the stream's destructor closes, and the
    // buffer's own does so again.
    file_ = nullptr;
}

std::streamsize PakIFStreamBuf::xsgetn(char* buffer, std::streamsize n)
{
    if (file_ == nullptr || n <= 0)
        return 0;
    // The pak interface counts in int: larger requests go in whole pieces, all or nothing as a whole.
    constexpr std::streamsize piece = 0x40000000;
    std::streamsize done = 0;
    while (done < n) {
        // A request of 0x50000000 bytes takes two passes, 0x40000000 and then 0x10000000. Each is
        // read as one element, so a result of 1 means it came whole.
        std::streamsize want = std::min(piece, n - done);
        bool whole;
        if (PakInterface* pak = get_pak_interface())
            whole = pak->FRead(buffer + done, static_cast<int>(want), 1, file_) == 1;
        else
            whole = std::fread(buffer + done, static_cast<std::size_t>(want), 1, file_->file) == 1;
        if (!whole)
            return 0;
        done += want;
    }
    return n;
}

std::streampos PakIFStreamBuf::seekoff(std::streamoff offset, std::ios_base::seekdir direction, std::ios_base::openmode)
{
    if (file_ == nullptr)
        return std::streampos(std::streamoff(-1));
    const int origin = direction == std::ios_base::beg   ? SEEK_SET
                       : direction == std::ios_base::cur ? SEEK_CUR
                                                         : SEEK_END;
    // Offsets are taken in 32 bits, as the archives hold them.
    const long low = static_cast<std::int32_t>(static_cast<std::uint32_t>(offset & 0xFFFFFFFF));
    long position;
    if (PakInterface* pak = get_pak_interface()) {
        pak->FSeek(file_, low, origin);
        position = pak->FTell(file_);
    } else {
        std::fseek(file_->file, low, origin);
        position = std::ftell(file_->file);
    }
    return std::streampos(static_cast<std::streamoff>(position));
}

std::streampos PakIFStreamBuf::seekpos(std::streampos position, std::ios_base::openmode mode)
{
    return seekoff(std::streamoff(position), std::ios_base::beg, mode);
}

PakIFStream::PakIFStream(const char* file_name)
{
    // The buffer is attached before the open, because read_header reads through it.
    init(&pak_buffer_, nullptr);
    if (pak_buffer_.open(file_name))
        read_header();
}

PakIFStream::~PakIFStream() { pak_buffer_.close(); }

} // namespace oxlin::kite
