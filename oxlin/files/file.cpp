/*
 * Wraps Win32 file handles in File and puts standard stream buffering on top with BasicFileBuf. An
 * open checks the mode against a table of rules, creates the handle and records the mode, which
 * reading, writing and closing consult later. The stream buffer has one buffer for both directions
 * and a state of idle, reading or writing; once it reads it refuses to write, and the reverse,
 * until a successful seek or a reset returns it to idle. FileBuf joins the two by owning the File
 * that its base class works on.
 */
#include "oxlin/files/file.h"

#include <algorithm>
#include <cstring>

#include "oxlin/files/file_system.h"
#include "oxlin/core/log.h"
#include "platform/win32.h"

namespace oxlin {

namespace {

LogChannel io_info_log("oxlin.io", log_info, 0);
LogChannel io_warning_log("oxlin.io", log_warning, 0);
LogChannel io_error_log("oxlin.io", log_error, 0);

// Clears at-end and binary before the table lookup, so open_in | open_binary matches the open_in
// rule.
constexpr int k_mode_kind_mask = ~(open_at_end | open_binary);

struct OpenRule {
    int mode;
    DWORD access;
    DWORD share;
    DWORD creation;
    // The file is set to zero length after it opens. The last rule depends on this, because
    // OPEN_ALWAYS keeps the contents of an existing file.
    bool cut;
};

// The accepted modes (at-end and binary aside); anything else is refused.
const OpenRule k_open_rules[] = {
    {open_in, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, false},
    {open_out, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, false},
    {open_out | open_append, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, false},
    {open_in | open_out, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, false},
    {open_out | open_truncate, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, true},
    {open_in | open_out | open_truncate, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, true},
};

bool set_pointer(HANDLE handle, std::int64_t offset, DWORD method, std::int64_t* position)
{
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER result;
    result.QuadPart = 0;
    if (!SetFilePointerEx(handle, distance, &result, method))
        return false;
    if (position)
        *position = result.QuadPart;
    return true;
}

} // namespace

// ---- AbstractFile ---------------------------------------------------------------------------------------------

bool AbstractFile::open(const char* name, int mode)
{
    if (!open_file(name, mode))
        return false;
    // Set only after success: a zero mode_ is what close takes as not open.
    mode_ = mode;
    return true;
}

bool AbstractFile::close()
{
    if (mode_ == 0)
        return false;
    if (!close_file())
        return false;
    mode_ = 0;
    return true;
}

// ---- File -----------------------------------------------------------------------------------------------------

File::File(HANDLE handle, int mode) : handle_(handle), owns_handle_(false) { set_mode(mode); }

// Closing must happen here: once the base destructor runs, File's close_file can no longer be
// reached.
File::~File() { close(); }

bool File::open(const char* name, int mode, DWORD attributes)
{
    // open_file has no attributes parameter, so they travel in a member for this one call and then
    // return to normal. Opens for reading alone ignore them.
    attributes_ = attributes;
    const bool ok = AbstractFile::open(name, mode);
    attributes_ = attributes_normal;
    return ok;
}

bool File::open_file(const char* name, int mode)
{
    if (is_open() || handle_ != INVALID_HANDLE_VALUE)
        return false;
    const OpenRule* rule = nullptr;
    for (const OpenRule& r : k_open_rules)
        if (r.mode == (mode & k_mode_kind_mask))
            rule = &r;
    if (!rule || !name)
        return false;

    const DWORD attributes = (mode & k_mode_kind_mask) == open_in ? FILE_ATTRIBUTE_NORMAL : attributes_;
    handle_ = CreateFileA(name, rule->access, rule->share, nullptr, rule->creation, attributes, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE)
        return fail_open(name, mode);
    owns_handle_ = true;
    if (rule->cut && (!set_pointer(handle_, 0, FILE_BEGIN, nullptr) || !SetEndOfFile(handle_)))
        return fail_open(name, mode);
    if ((mode & open_at_end) && !set_pointer(handle_, 0, FILE_END, nullptr))
        return fail_open(name, mode);
    io_info_log.begin_at(5) << "'" << name << "' file opened." << std::endl;
    return true;
}

bool File::fail_open(const std::string& name, int mode)
{
    // Before CloseHandle, which can replace the thread's last error.
    error_.reset();
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    owns_handle_ = false;
    if (mode & open_in)
        io_warning_log.begin_at(1) << "'" << name << "' open failed: " << error_ << std::endl;
    else
        io_error_log << "'" << name << "' open failed: " << error_ << std::endl;
    return false;
}

bool File::close_file()
{
    if (handle_ == INVALID_HANDLE_VALUE)
        return false;
    HANDLE handle = handle_;
    const bool owned = owns_handle_;
    // The members are cleared before CloseHandle, so the handle cannot be closed twice even when
    // that call fails. A handle passed to the constructor is only forgotten, not closed.
    handle_ = INVALID_HANDLE_VALUE;
    owns_handle_ = false;
    if (!owned)
        return true;
    if (!CloseHandle(handle)) {
        error_.reset();
        return false;
    }
    return true;
}

std::int64_t File::size()
{
    LARGE_INTEGER size;
    if (!is_open() || !GetFileSizeEx(handle_, &size)) {
        error_.reset(is_open() ? 0 : ERROR_INVALID_HANDLE);
        return 0;
    }
    return size.QuadPart;
}

bool File::flush()
{
    if (!is_open())
        return false;
    if (!FlushFileBuffers(handle_)) {
        error_.reset();
        io_error_log << "flush failed: " << error_ << std::endl;
        return false;
    }
    return true;
}

DWORD File::raw_read(void* buffer, DWORD count)
{
    DWORD done = 0;
    if (!is_open()) {
        error_.reset(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!ReadFile(handle_, buffer, count, &done, nullptr)) {
        error_.reset();
        io_error_log << "reading failed: " << error_ << std::endl;
        return 0;
    }
    return done;
}

DWORD File::read(void* buffer, DWORD count)
{
    const DWORD got = raw_read(buffer, count);
    if (got == 0 || (mode() & open_binary))
        return got;

    // Text mode: CR LF becomes LF, a lone CR stays, Ctrl-Z ends the data of this read.
    char* bytes = static_cast<char*>(buffer);
    // The conversion works in place, which is possible because out never passes i: "a\r\nb"
    // shrinks from 4 bytes to 3. The result can therefore be shorter than what was read.
    DWORD out = 0;
    for (DWORD i = 0; i < got; ++i) {
        const char c = bytes[i];
        if (c == 26)
            break;
        if (c == '\r') {
            if (i + 1 < got) {
                if (bytes[i + 1] == '\n')
                    continue; // the LF follows
            } else {
                // The CR is the last byte read, so the next byte decides and is fetched on its
                // own. An LF is consumed with it and one LF is stored; any other byte is handed
                // back by stepping the file pointer back one.
                char next = 0;
                DWORD n = 0;
                if (ReadFile(handle_, &next, 1, &n, nullptr) && n == 1) {
                    if (next == '\n') {
                        bytes[out++] = '\n';
                        continue;
                    }
                    set_pointer(handle_, -1, FILE_CURRENT, nullptr);
                }
            }
        }
        bytes[out++] = c;
    }
    return out;
}

DWORD File::write(const void* bytes, DWORD count)
{
    if (!is_open()) {
        error_.reset(ERROR_INVALID_HANDLE);
        return 0;
    }
    const char* p = static_cast<const char*>(bytes);
    DWORD total = 0;
    while (total < count) {
        // Repeated before every WriteFile, so appended data goes to the end even after a seek or a
        // partial write.
        if (mode() & open_append)
            set_pointer(handle_, 0, FILE_END, nullptr);
        DWORD done = 0;
        if (!WriteFile(handle_, p + total, count - total, &done, nullptr)) {
            error_.reset();
            io_error_log << "writing failed: " << error_ << std::endl;
            break;
        }
        if (done == 0)
            break; // the system took nothing: do not spin
        total += done;
    }
    return total;
}

std::int64_t File::seek(std::int64_t offset, int origin)
{
    if (!is_open())
        return -1;
    DWORD method;
    switch (origin) {
    case 0:
        if (offset < 0)
            return -1;
        method = FILE_BEGIN;
        break;
    case 1:
        method = FILE_CURRENT;
        break;
    case 2:
        // A target before the start is refused: with 100 bytes, offset -120 gives -20 and so -1.
        if (size() + offset < 0)
            return -1;
        method = FILE_END;
        break;
    default:
        return -1;
    }
    std::int64_t position = 0;
    if (!set_pointer(handle_, offset, method, &position)) {
        error_.reset();
        return -1;
    }
    return position;
}

std::int64_t File::text_size(const char* begin, const char* end) const
{
    const std::int64_t length = end - begin;
    if (mode() & open_binary)
        return length;
    return length + std::count(begin, end, '\n');
}

// ---- whole files ----------------------------------------------------------------------------------------------

bool file_exists(const char* path) { return path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

std::int64_t file_size(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return 0;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 0 give 4294967296.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

bool delete_file(const char* path) { return path && DeleteFileA(path); }

bool rename_file(const char* from, const char* to)
{
    if (!from || !to)
        return false;
    // MoveFileA does not create directories. Those made here remain if the move then fails, for
    // instance because the target exists.
    create_parent_directories(to);
    return MoveFileA(from, to) != 0;
}

bool duplicate_file(const char* from, const char* to, bool overwrite)
{
    if (!from || !to)
        return false;
    create_parent_directories(to);
    // The last argument of CopyFileA means fail if the target exists, hence the inversion.
    return CopyFileA(from, to, overwrite ? FALSE : TRUE) != 0;
}

// ---- stream buffers -------------------------------------------------------------------------------------------

namespace io {

BasicFileBuf::BasicFileBuf(AbstractFile* file, const char* name) : file_(file), name_(name ? name : "") {}

// Writes what is pending but does not close the file, so file_ must be null or still alive here.
BasicFileBuf::~BasicFileBuf()
{
    flush_output();
    if (owns_buffer_)
        delete[] buffer_;
}

// Pending output is dropped by reset, so flush or close before attaching another file. The buffer
// itself is kept.
void BasicFileBuf::attach(AbstractFile* file, const char* name)
{
    file_ = file;
    set_name(name);
    reset();
}

const ErrorInfo* BasicFileBuf::last_error() const { return file_ ? file_->last_error() : nullptr; }

bool BasicFileBuf::ensure_buffer()
{
    // Allocated at the first read or write, which leaves time for setbuf to supply another buffer.
    if (!buffer_) {
        buffer_ = new char[AbstractFile::page_size];
        buffer_size_ = AbstractFile::page_size;
        owns_buffer_ = true;
    }
    return true;
}

void BasicFileBuf::reset()
{
    state_ = State::idle;
    error_ = false;
    in_putback_ = false;
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
}

void BasicFileBuf::leave_putback()
{
    in_putback_ = false;
    setg(buffer_, saved_next_, saved_end_);
}

bool BasicFileBuf::flush_output()
{
    if (state_ != State::writing || !file_)
        return true;
    const std::streamsize pending = pptr() - pbase();
    // The put area is emptied before the write, after pending has been measured; if the write
    // falls short, the rest is dropped and error_ blocks further transfers until a seek or reset.
    setp(buffer_, buffer_ + buffer_size_);
    if (pending == 0)
        return true;
    const DWORD done = file_->write(buffer_, static_cast<DWORD>(pending));
    if (done != static_cast<DWORD>(pending)) {
        error_ = true;
        return false;
    }
    return true;
}

bool BasicFileBuf::close()
{
    if (!is_open())
        return false;
    const bool flushed = flush_output();
    // The file is closed even when the flush failed, and either failure makes the result false.
    const bool closed = file_->close();
    reset();
    return flushed && closed;
}

BasicFileBuf::int_type BasicFileBuf::underflow()
{
    // The put-back character has been consumed, so the saved get area comes back and may still
    // hold unread characters.
    if (in_putback_) {
        leave_putback();
        if (gptr() && gptr() < egptr())
            return traits_type::to_int_type(*gptr());
    }
    if (gptr() && gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (error_ || !is_open() || !(file_->mode() & open_in) || state_ == State::writing)
        return traits_type::eof();
    ensure_buffer();
    state_ = State::reading;
    const DWORD got = file_->read(buffer_, static_cast<DWORD>(buffer_size_));
    setg(buffer_, buffer_, buffer_ + got);
    if (got == 0)
        return traits_type::eof();
    return traits_type::to_int_type(*gptr());
}

BasicFileBuf::int_type BasicFileBuf::pbackfail(int_type c)
{
    if (!in_putback_ && gptr() && gptr() > eback()) {
        gbump(-1);
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            *gptr() = traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    // putback_ holds one character, so a second cannot be set aside while it is in use.
    if (in_putback_ || traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::eof();
    // Nothing to step back into: keep the character aside until the next read.
    saved_next_ = gptr();
    saved_end_ = egptr();
    putback_ = traits_type::to_char_type(c);
    in_putback_ = true;
    setg(&putback_, &putback_, &putback_ + 1);
    return c;
}

BasicFileBuf::int_type BasicFileBuf::overflow(int_type c)
{
    if (error_ || !is_open() || !(file_->mode() & open_out) || state_ == State::reading)
        return traits_type::eof();
    ensure_buffer();
    if (state_ != State::writing) {
        state_ = State::writing;
        setp(buffer_, buffer_ + buffer_size_);
    }
    if (pptr() == epptr() && !flush_output())
        return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int BasicFileBuf::sync() { return flush_output() ? 0 : -1; }

std::streamsize BasicFileBuf::showmanyc()
{
    if (!is_open() || state_ == State::writing || error_)
        return -1;
    // A seek by 0 from the current position reads the file pointer without moving it. Characters
    // still in the get area are not counted.
    const std::int64_t position = file_->seek(0, 1);
    const std::int64_t left = file_->size() - position;
    return position < 0 || left <= 0 ? 0 : static_cast<std::streamsize>(left);
}

std::int64_t BasicFileBuf::seek_file(std::int64_t offset, int origin)
{
    const std::int64_t position = file_->seek(offset, origin);
    if (position < 0)
        return -1;
    // Reached only after the file moved: whatever was buffered belongs to the old position, and
    // the idle state permits a change between reading and writing.
    state_ = State::idle;
    in_putback_ = false;
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
    return position;
}

BasicFileBuf::pos_type BasicFileBuf::seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode)
{
    if (!is_open())
        return pos_type(off_type(-1));
    if (!flush_output()) {
        error_ = true;
        return pos_type(off_type(-1));
    }
    error_ = false;
    // Text mode accepts only offset 0, because converted characters and bytes in the file do not
    // correspond one to one.
    if (offset != 0 && !(file_->mode() & open_binary))
        return pos_type(off_type(-1));
    std::int64_t position;
    if (dir == std::ios_base::cur) {
        std::int64_t here = file_->seek(0, 1);
        if (here < 0)
            return pos_type(off_type(-1));
        // The file pointer is ahead of the reader by the unread part of the buffer: at 4096 with
        // 96 bytes unread in binary mode, the stream stands at 4000.
        if (state_ == State::reading) {
            // What is still buffered has not been consumed yet.
            const File* file = dynamic_cast<const File*>(file_);
            auto in_file = [&](const char* b, const char* e) {
                return file ? file->text_size(b, e) : static_cast<std::int64_t>(e - b);
            };
            if (in_putback_)
                here -= 1 + in_file(saved_next_, saved_end_);
            else if (gptr())
                here -= in_file(gptr(), egptr());
        }
        position = seek_file(here + offset, 0);
    } else {
        position = seek_file(offset, dir == std::ios_base::beg ? 0 : 2);
    }
    return pos_type(off_type(position));
}

BasicFileBuf::pos_type BasicFileBuf::seekpos(pos_type position, std::ios_base::openmode)
{
    if (!is_open())
        return pos_type(off_type(-1));
    if (!flush_output()) {
        error_ = true;
        return pos_type(off_type(-1));
    }
    error_ = false;
    // No text-mode restriction here, so a position obtained earlier from seekoff can be restored.
    return pos_type(off_type(seek_file(static_cast<std::int64_t>(off_type(position)), 0)));
}

std::streambuf* BasicFileBuf::setbuf(char_type* buffer, std::streamsize size)
{
    if (state_ != State::idle || buffer_)
        return this;
    if (buffer && size > 0) {
        // The caller keeps ownership and must keep the array alive as long as this object uses it.
        buffer_ = buffer;
        buffer_size_ = size;
        owns_buffer_ = false;
    } else if (!buffer && size == 0) {
        // Unbuffered is a buffer of one character: each further write flushes the one before.
        buffer_ = new char[1];
        buffer_size_ = 1;
        owns_buffer_ = true;
    }
    return this;
}

void BasicFileBuf::imbue(const std::locale& locale)
{
    // The locales in use do not convert characters; the new locale is only kept while idle.
    if (state_ == State::idle)
        std::streambuf::imbue(locale);
}

// file_ is constructed after the base class, so the base starts with null and gets the pointer
// once file_ exists.
FileBuf::FileBuf() : BasicFileBuf(nullptr, nullptr) { attach(&file_, nullptr); }

FileBuf::FileBuf(HANDLE handle, int mode) : BasicFileBuf(nullptr, nullptr), file_(handle, mode)
{
    attach(&file_, nullptr);
}

FileBuf::~FileBuf()
{
    // file_ is destroyed before the base destructor runs its flush, so output is written and the
    // pointer cleared here while file_ still lives.
    close();
    attach(nullptr, nullptr);
}

bool FileBuf::open(const char* name, int mode)
{
    if (file_.is_open())
        return false;
    set_name(name);
    reset();
    return file_.open(name, mode);
}

} // namespace io

} // namespace oxlin
