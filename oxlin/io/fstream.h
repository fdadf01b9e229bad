#pragma once
// Object streams over files.
#include "oxlin/files/file.h"
#include "oxlin/io/stream.h"

namespace oxlin::io {

// Holds the file buffer of a file stream.
class FStreamMixin {
public:
    FileBuf& file_buffer() { return file_buffer_; }
    bool is_open() const { return file_buffer_.is_open(); }

protected:
    FStreamMixin() = default;
    FileBuf file_buffer_;
};

class IFStream : public IStream, public FStreamMixin {
public:
    IFStream();
    // Opens at once (see open).
    IFStream(const char* name, int mode, unsigned exception_mask);
    ~IFStream() override;

    // Closes a file already open, then opens name with mode + in + binary and reads the header (unless flags
    // has flag_no_header). A file that cannot be opened fails the stream and throws when masked.
    bool open(const char* name, int mode = 0, unsigned exception_mask = 0);
    // Closes the file and clears the stream's tables.
    bool close();
};

class OFStream : public OStream, public FStreamMixin {
public:
    OFStream();
    OFStream(const char* name, int mode, unsigned exception_mask);
    ~OFStream() override;

    // As IFStream::open with mode + out + binary, writing the header.
    bool open(const char* name, int mode = open_out | open_truncate, unsigned exception_mask = 0);
    bool close();
};

} // namespace oxlin::io
