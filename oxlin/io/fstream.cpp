/*
 * Binds object streams to files: each stream reads or writes through the file buffer it holds, and
 * open deals with the header before objects follow. Closing also clears the stream's tables, so
 * nothing recorded for one file carries over to the next.
 */
#include "oxlin/io/fstream.h"

#include "oxlin/io/type_registry.h"

namespace oxlin::io {

// Done in the body because the buffer belongs to the second base, which is constructed after
// IStream.
IFStream::IFStream() { init(&file_buffer_); }

IFStream::IFStream(const char* name, int mode, unsigned exception_mask) : IFStream()
{
    open(name, mode, exception_mask);
}

IFStream::~IFStream() { close(); }

bool IFStream::open(const char* name, int mode, unsigned exception_mask)
{
    if (file_buffer_.is_open())
        close();
    // The mask is lifted while the old state is reset, and the new one is in force before the file
    // is opened, so it covers a failure to open.
    exceptions(0);
    set_state(0);
    exceptions(exception_mask);
    if (!file_buffer_.open(name, mode | open_in | open_binary)) {
        add_state(state_failed, file_buffer_.last_error());
        return false;
    }
    if (flags() & flag_no_header)
        return true;
    return read_header();
}

bool IFStream::close()
{
    clear_tables();
    return file_buffer_.close();
}

OFStream::OFStream() { init(&file_buffer_); }

OFStream::OFStream(const char* name, int mode, unsigned exception_mask) : OFStream()
{
    open(name, mode, exception_mask);
}

// Runs while the buffer, a base class member, is still alive.
OFStream::~OFStream() { close(); }

bool OFStream::open(const char* name, int mode, unsigned exception_mask)
{
    if (file_buffer_.is_open())
        close();
    exceptions(0);
    set_state(0);
    exceptions(exception_mask);
    if (!file_buffer_.open(name, mode | open_out | open_binary)) {
        add_state(state_failed, file_buffer_.last_error());
        return false;
    }
    if (flags() & flag_no_header)
        return true;
    return write_header();
}

bool OFStream::close()
{
    clear_tables();
    return file_buffer_.close();
}

} // namespace oxlin::io
