#pragma once
// The system's own file access: a thin file over a system handle with its own open modes, logging and error
// capture, and a standard stream buffer over it.
#include <cstdint>
#include <locale>
#include <streambuf>
#include <string>

#include "oxlin/core/exception.h"
#include "platform/win32/types.h"

namespace oxlin {

// Open-mode bits (the standard stream mode values).
enum OpenMode : int {
    open_in = 1,
    open_out = 2,
    open_at_end = 4,
    open_append = 8,
    open_truncate = 16,
    open_binary = 32,
};

class AbstractFile {
public:
    // One page: the block size of file buffers, the log buffer and file hashing.
    static constexpr int page_size = 4096;

    AbstractFile() = default;
    AbstractFile(const AbstractFile&) = delete;
    AbstractFile& operator=(const AbstractFile&) = delete;
    virtual ~AbstractFile() = default;

    // Records the mode only when the open succeeds.
    bool open(const char* name, int mode);
    // Closes only when open; clears the mode when the close succeeds.
    bool close();

    int mode() const { return mode_; }
    bool is_open() const { return mode_ != 0; }

    virtual std::int64_t size() = 0;
    virtual bool flush() = 0;
    // Bytes delivered; 0 at the end or on failure.
    virtual DWORD read(void* buffer, DWORD count) = 0;
    // Bytes written.
    virtual DWORD write(const void* bytes, DWORD count) = 0;
    // origin 0 begin, 1 current, 2 end; the new position or -1.
    virtual std::int64_t seek(std::int64_t offset, int origin) = 0;
    virtual const ErrorInfo* last_error() const = 0;

protected:
    virtual bool open_file(const char* name, int mode) = 0;
    virtual bool close_file() = 0;
    void set_mode(int mode) { mode_ = mode; }

private:
    int mode_ = 0;
};

class File : public AbstractFile {
public:
    static constexpr DWORD attributes_normal = 0x80;

    File() = default;
    // Works on an existing handle, which is used but never closed.
    File(HANDLE handle, int mode);
    ~File() override;

    using AbstractFile::open;
    bool open(const char* name, int mode, DWORD attributes);

    std::int64_t size() override;
    bool flush() override;
    DWORD read(void* buffer, DWORD count) override;
    DWORD write(const void* bytes, DWORD count) override;
    std::int64_t seek(std::int64_t offset, int origin) override;
    const ErrorInfo* last_error() const override { return &error_; }

    // The size [begin, end) has in the file: in text mode every LF stands for CR LF.
    std::int64_t text_size(const char* begin, const char* end) const;
    HANDLE handle() const { return handle_; }

protected:
    bool open_file(const char* name, int mode) override;
    bool close_file() override;

private:
    bool fail_open(const std::string& name, int mode);
    DWORD raw_read(void* buffer, DWORD count);

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool owns_handle_ = false;
    DWORD attributes_ = attributes_normal;
    SystemErrorInfo error_{ERROR_SUCCESS};
};

// Whole-file helpers.
bool file_exists(const char* path);
std::int64_t file_size(const char* path);
bool delete_file(const char* path);
// Both make the folders of the target path first.
bool rename_file(const char* from, const char* to);
bool duplicate_file(const char* from, const char* to, bool overwrite);

namespace io {

// What a stream learns from a buffer that works on a file.
class StreamBufEx {
public:
    virtual ~StreamBufEx() = default;
    // The file's last error; none without a file.
    virtual const ErrorInfo* last_error() const = 0;
    virtual const char* file_name() const = 0;
};

// A standard stream buffer over a file it does not own. Characters are bytes (the locales in use do not convert).
class BasicFileBuf : public std::streambuf, public StreamBufEx {
public:
    explicit BasicFileBuf(AbstractFile* file = nullptr, const char* name = nullptr);
    ~BasicFileBuf() override;

    bool is_open() const { return file_ && file_->is_open(); }
    // Flushes pending output, closes the file and resets the buffer; true when both succeeded.
    bool close();

    const ErrorInfo* last_error() const override;
    const char* file_name() const override { return name_.c_str(); }

protected:
    void attach(AbstractFile* file, const char* name);
    void set_name(const char* name) { name_ = name ? name : ""; }
    // Back to idle: no buffered data, no error.
    void reset();

    int_type overflow(int_type c) override;
    int_type underflow() override;
    int_type pbackfail(int_type c) override;
    int sync() override;
    std::streamsize showmanyc() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    std::streambuf* setbuf(char_type* buffer, std::streamsize size) override;
    void imbue(const std::locale& locale) override;

private:
    enum class State { idle, reading, writing };

    bool ensure_buffer();
    bool flush_output();
    void leave_putback();
    std::int64_t seek_file(std::int64_t offset, int origin);

    AbstractFile* file_ = nullptr;
    std::string name_;
    char* buffer_ = nullptr;
    std::streamsize buffer_size_ = 0;
    bool owns_buffer_ = false;
    State state_ = State::idle;
    bool error_ = false;
    char putback_ = 0;
    bool in_putback_ = false;
    // The main get area, kept while a character put back at its start is being read.
    char* saved_next_ = nullptr;
    char* saved_end_ = nullptr;
};

// A file buffer that owns its file.
class FileBuf : public BasicFileBuf {
public:
    FileBuf();
    // Over an existing handle, which is used but never closed.
    FileBuf(HANDLE handle, int mode);
    ~FileBuf() override;

    bool open(const char* name, int mode);
    File& file() { return file_; }

private:
    File file_;
};

} // namespace io

} // namespace oxlin
