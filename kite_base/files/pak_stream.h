#pragma once
// Object streams read from a file found through the pak layer: in the archives first, then on the disk.
#include <streambuf>

#include "appframework/pak/pak_interface.h"
#include "oxlin/io/stream.h"

namespace oxlin::kite {

// Forwards block reads and seeks to the pak file operations (or to the C library when no pak interface is
// published). It has no buffer of its own: character-wise extraction finds nothing, so readers use block reads.
class PakIFStreamBuf : public std::basic_streambuf<char> {
public:
    PakIFStreamBuf() = default;
    ~PakIFStreamBuf() override;
    PakIFStreamBuf(const PakIFStreamBuf&) = delete;
    PakIFStreamBuf& operator=(const PakIFStreamBuf&) = delete;

    bool open(const char* name);
    bool is_open() const { return file_ != nullptr; }
    void close();

protected:
    // All n bytes, or 0 when fewer were left (those are still consumed).
    std::streamsize xsgetn(char* buffer, std::streamsize n) override;
    std::streampos seekoff(std::streamoff offset, std::ios_base::seekdir direction,
                           std::ios_base::openmode mode) override;
    std::streampos seekpos(std::streampos position, std::ios_base::openmode mode) override;

private:
    PakFile* file_ = nullptr;
};

class PakIFStream : public oxlin::io::IStream {
public:
    // Opens the file ("rb") and reads the object-stream header. A missing file leaves the stream closed; it does
    // not throw.
    explicit PakIFStream(const char* file_name);
    ~PakIFStream() override;

    bool is_open() const { return pak_buffer_.is_open(); }
    void close() { pak_buffer_.close(); }

private:
    PakIFStreamBuf pak_buffer_;
};

} // namespace oxlin::kite
