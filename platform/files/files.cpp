// Files, folders, attributes and file times over POSIX.
#include "platform/win32/files.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/file_handle.h"
#include "platform/core/handle.h"
#include "platform/files/paths.h"

using platform::ticks_of;

namespace platform {

// Runs when the last shared_ptr to the object goes, so a call still holding one keeps the
// descriptor open. The descriptor is closed first, and the name is removed only for a file opened
// with delete-on-close. A negative fd means there is nothing to close.
FileObject::~FileObject()
{
    if (fd >= 0)
        ::close(fd);
    if (delete_on_close && !path.empty())
        ::unlink(path.c_str());
}

// Gives the caller its own reference, which keeps the file open for the whole call. On a failed
// lookup the last error is already set here, so callers only return their own failure value.
std::shared_ptr<FileObject> file_from_handle(HANDLE handle)
{
    std::shared_ptr<FileObject> file = find_handle_as<FileObject>(handle);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

} // namespace platform

namespace {

using platform::FileObject;

// Sets the last error and yields FALSE, so that a BOOL function can fail in one return statement.
BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Passing the native path refines ENOENT: missing_path_error then picks the code for that path.
// Without a path, or for other errno values, the plain errno mapping applies. Callers must hand
// over errno before another system call can change it.
BOOL fail_errno(int error, const std::string& native = {})
{
    if (error == ENOENT && !native.empty())
        return fail(platform::missing_path_error(native));
    return fail(platform::error_from_errno(error));
}

// A null name becomes an empty string, so callers can convert first. They must still test the
// original pointer to keep null apart from empty.
std::string narrow_path(LPCWSTR wide) { return wide ? platform::path_to_utf8(wide) : std::string(); }

// Only the owner's write bit counts: mode 0444 is read-only and so is 0464, while 0644 is not.
// Folders never count as read-only.
bool read_only(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR); }

// Trailing slashes are dropped first, so "/a/b/" gives "b". The loop stops at one character, so
// "/" stays whole there and then yields an empty name.
std::string last_element(const std::string& path)
{
    std::string name = path;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Keeps everything up to and including the last slash: "/a/Old" with "new" gives "/a/new". A path
// without a slash is replaced entirely.
std::string replace_last_element(const std::string& path, const std::string& name)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

// Works in three stages: check the arguments and what is already at the path, translate access and
// disposition into open flags, then wrap the descriptor in a FileObject. The checks before the
// open exist to give Windows error codes and rules that POSIX open would not give by itself.
HANDLE create_file(LPCSTR name, DWORD access, DWORD disposition, DWORD flags)
{
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The range test relies on the five dispositions being consecutive, from CREATE_NEW to
    // TRUNCATE_EXISTING.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const bool want_read = (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
    // Append-only holds when FILE_APPEND_DATA comes without any general write right.
    // FILE_APPEND_DATA together with GENERIC_WRITE is an ordinary write at the current position.
    const bool append_only = (access & FILE_APPEND_DATA) && !(access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA));
    const bool want_write = (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
    if (disposition == TRUNCATE_EXISTING && !want_write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    const std::string native = platform::native_path(name);
    struct stat st;
    // The result is used twice: for the checks below, and at the end to report
    // ERROR_ALREADY_EXISTS on a successful open.
    const bool existed = ::stat(native.c_str(), &st) == 0;
    int oflags = O_CLOEXEC;
    if (existed) {
        if (disposition == CREATE_NEW) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        if (S_ISDIR(st.st_mode)) {
            // As on Windows, a folder opens only for its attributes and times, and only when asked for.
            if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || want_write || disposition == CREATE_ALWAYS) {
                SetLastError(ERROR_ACCESS_DENIED);
                return INVALID_HANDLE_VALUE;
            }
            oflags |= O_DIRECTORY;
        }
        // The read-only attribute protects the file from writing even for a privileged user.
        if (read_only(st) && (want_write || disposition == CREATE_ALWAYS)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
    } else if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
        SetLastError(platform::missing_path_error(native));
        return INVALID_HANDLE_VALUE;
    }

    if (want_write)
        oflags |= want_read ? O_RDWR : O_WRONLY;
    else if (want_read || disposition != OPEN_EXISTING)
        oflags |= O_RDONLY;
    else
        oflags |= O_PATH; // a handle for attributes and times only
    if (append_only)
        oflags |= O_APPEND;
    switch (disposition) {
    case CREATE_NEW:
        // O_EXCL makes the creation atomic: if another process creates the name after the stat
        // above, open fails with EEXIST instead of opening that file.
        oflags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        oflags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_ALWAYS:
        oflags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        oflags |= O_TRUNC;
        break;
    default:
        break;
    }
    // The mode matters only when open creates the file, and the umask still applies. A file
    // created with 0444 can be written through this descriptor, since the permission bits are
    // checked only by later opens.
    const mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int fd = ::open(native.c_str(), oflags, mode);
    if (fd < 0) {
        int e = errno;
        SetLastError(e == EEXIST   ? static_cast<DWORD>(ERROR_FILE_EXISTS)
                     : e == ENOENT ? platform::missing_path_error(native)
                                   : platform::error_from_errno(e));
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<FileObject>();
    // The fields are filled in before add_handle makes the object reachable through a handle. The
    // path serves the destructor's unlink and GetFileTime; the two access flags are what the later
    // calls test.
    file->fd = fd;
    file->path = platform::full_path(native);
    file->can_read = want_read;
    file->can_write = want_write;
    file->delete_on_close = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    HANDLE handle = platform::add_handle(std::move(file));
    // For CREATE_ALWAYS and OPEN_ALWAYS a valid handle can come with ERROR_ALREADY_EXISTS, which
    // tells the caller that the file was there before. Other successful opens set ERROR_SUCCESS.
    const bool reported_existing = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    SetLastError(reported_existing ? static_cast<DWORD>(ERROR_ALREADY_EXISTS) : ERROR_SUCCESS);
    return handle;
}

// Joins the two halves of the offset: OffsetHigh 1 and Offset 0x10 give 0x100000010. Without an
// OVERLAPPED it returns false and leaves offset alone, and the caller uses the descriptor's own
// position.
bool file_offset(const OVERLAPPED* overlapped, off_t& offset)
{
    if (!overlapped)
        return false;
    offset = static_cast<off_t>((static_cast<ULONGLONG>(overlapped->OffsetHigh) << 32) | overlapped->Offset);
    return true;
}

// Computes the absolute target first and seeks only once it is known to be valid, so a rejected
// move leaves the file position unchanged. From position 100, a distance of -40 gives 60, while
// -101 gives -1 and ERROR_NEGATIVE_SEEK. A target beyond the end of the file is allowed.
BOOL move_to(FileObject& file, long long offset, DWORD method, long long& position)
{
    long long base = 0;
    if (method == FILE_CURRENT) {
        base = ::lseek(file.fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat st;
        // A failed fstat is turned into -1 so that it meets the same check as a failed lseek, with
        // errno still holding the cause.
        base = ::fstat(file.fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    } else if (method != FILE_BEGIN) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (base < 0)
        return fail_errno(errno);
    // The sum is tested for overflow as it is made, because signed overflow would be undefined and
    // could not be detected afterwards.
    if (__builtin_add_overflow(base, offset, &position))
        return fail(ERROR_INVALID_PARAMETER);
    if (position < 0)
        return fail(ERROR_NEGATIVE_SEEK);
    if (::lseek(file.fd, static_cast<off_t>(position), SEEK_SET) < 0)
        return fail_errno(errno);
    return TRUE;
}

// Expects native paths. Data is copied first, then mode and times, and an error while copying or
// closing removes the target. Both descriptors are closed on every way out.
BOOL copy_contents(const std::string& from, const std::string& to, bool fail_if_exists)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail_errno(errno, from);
    struct stat source;
    // Opening a folder with O_RDONLY succeeds, so folders have to be turned away here rather than
    // by the open.
    if (::fstat(in, &source) != 0 || S_ISDIR(source.st_mode)) {
        ::close(in);
        return fail(ERROR_ACCESS_DENIED);
    }
    struct stat target;
    // These tests must come before the target is opened, because O_TRUNC would already have
    // destroyed its contents. The same-file test comes first and so wins over fail_if_exists.
    if (::stat(to.c_str(), &target) == 0) {
        DWORD error = ERROR_SUCCESS;
        if (target.st_dev == source.st_dev && target.st_ino == source.st_ino)
            error = ERROR_SHARING_VIOLATION; // copying a file onto itself would empty it
        else if (fail_if_exists)
            error = ERROR_FILE_EXISTS;
        else if (S_ISDIR(target.st_mode) || read_only(target))
            error = ERROR_ACCESS_DENIED;
        if (error != ERROR_SUCCESS) {
            ::close(in);
            return fail(error);
        }
    }
    // A new file starts as 0600, so others cannot read it until the source's mode is applied at
    // the end. O_EXCL catches a target that appears after the stat above.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (fail_if_exists ? O_EXCL : 0), 0600);
    if (out < 0) {
        int e = errno;
        ::close(in);
        return e == EEXIST ? fail(ERROR_FILE_EXISTS) : fail_errno(e, to);
    }
    char buffer[65536];
    int error = 0;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0)
                error = errno;
            break;
        }
        // A write may take only part of the buffer: if 40000 of 65536 bytes go out, the next round
        // writes the remaining 25536 from that point. A write of zero bytes is treated as a full
        // disk, which keeps the loop from spinning for ever.
        for (ssize_t done = 0; done < n && !error;) {
            ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                error = w < 0 ? errno : ENOSPC;
            else
                done += w;
        }
        if (error)
            break;
    }
    // This has to follow the last write, since writing would stamp a new modification time. The
    // mode carries the read-only state over to the copy.
    if (!error) {
        ::fchmod(out, source.st_mode & 07777);
        const struct timespec times[2] = {source.st_atim, source.st_mtim};
        ::futimens(out, times);
    }
    ::close(in);
    // Some file systems report a failed write only at close, so its result counts as well. An
    // earlier error is kept in preference to this one.
    if (::close(out) != 0 && !error)
        error = errno;
    if (error) {
        ::unlink(to.c_str()); // never leave a half-copied file behind under the target's name
        return fail_errno(error);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Tries a plain rename and falls back to copy and delete only between file systems. The target is
// examined first because POSIX rename would silently replace an existing file.
BOOL move_file(LPCSTR from_name, LPCSTR to_name, DWORD flags)
{
    if (!from_name || !*from_name || !to_name || !*to_name)
        return fail(ERROR_PATH_NOT_FOUND);
    const std::string from = platform::native_path(from_name);
    struct stat source;
    // lstat looks at a link itself, which is also what rename moves.
    if (::lstat(from.c_str(), &source) != 0)
        return fail_errno(errno, from);
    std::string to = platform::native_path(to_name);
    struct stat target;
    if (::stat(to.c_str(), &target) == 0) {
        // When "Report.txt" is renamed to "REPORT.TXT", the case-insensitive lookup finds the
        // existing file for both names. The spelling asked for is therefore taken from the
        // translated name before the lookup; otherwise the rename would go from the old name to
        // itself.
        if (target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
            // The same file under another spelling: only the case of its name changes.
            to = replace_last_element(to, last_element(platform::translate_path(to_name)));
        } else if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
            return fail(ERROR_ALREADY_EXISTS);
        } else if (S_ISDIR(target.st_mode) || S_ISDIR(source.st_mode) || read_only(target)) {
            return fail(ERROR_ACCESS_DENIED);
        }
    }
    if (::rename(from.c_str(), to.c_str()) == 0) {
        // Write-through: the move is on the disk when the call returns, which for a rename means the folder.
        if (flags & MOVEFILE_WRITE_THROUGH) {
            const std::string::size_type slash = to.rfind('/');
            // The folder of "/a/b" is "/a", that of "/b" is "/", and a bare "b" lies in the
            // current folder.
            const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : to.substr(0, slash);
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const bool synced = fd >= 0 && ::fsync(fd) == 0;
            // errno is saved before close can overwrite it.
            const int e = errno;
            if (fd >= 0)
                ::close(fd);
            if (!synced)
                return fail_errno(e, folder);
        }
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    int e = errno;
    // EXDEV means that source and target lie on different file systems, which rename cannot
    // bridge. Only regular files are copied, and only if the caller allowed it. The target has
    // already passed the replace checks, so copy_contents is told to overwrite.
    if (e == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && S_ISREG(source.st_mode)) {
        // On failure copy_contents has set the last error and the source is still in place,
        // because it is unlinked only after a complete copy.
        if (!copy_contents(from, to, false))
            return FALSE;
        ::unlink(from.c_str());
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    // The source was found by lstat earlier, so a missing path is looked for on the target's side.
    return fail_errno(e, to);
}

BOOL delete_file(LPCSTR name)
{
    if (!name || !*name)
        return fail(ERROR_PATH_NOT_FOUND);
    const std::string native = platform::native_path(name);
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0)
        return fail_errno(errno, native);
    // POSIX unlink asks for write permission on the folder, not on the file, so the read-only rule
    // has to be enforced here. It is limited to regular files; a symbolic link is judged as a link
    // and can be removed whatever its target's mode.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && read_only(st)))
        return fail(ERROR_ACCESS_DENIED);
    if (::unlink(native.c_str()) != 0)
        return fail_errno(errno, native);
    return TRUE;
}

BOOL create_directory(LPCSTR name)
{
    if (!name || !*name)
        return fail(ERROR_PATH_NOT_FOUND);
    const std::string native = platform::native_path(name);
    if (::mkdir(native.c_str(), 0777) != 0) {
        int e = errno;
        // For mkdir, ENOENT concerns the way to the new folder and not the folder itself, so it is
        // reported as a missing path without further lookup.
        return fail(e == ENOENT ? static_cast<DWORD>(ERROR_PATH_NOT_FOUND) : platform::error_from_errno(e));
    }
    return TRUE;
}

BOOL remove_directory(LPCSTR name)
{
    if (!name || !*name)
        return fail(ERROR_PATH_NOT_FOUND);
    const std::string native = platform::native_path(name);
    if (::rmdir(native.c_str()) != 0) {
        int e = errno;
        // ENOTDIR can mean that the name is a file or that a part of the path before it is one. If
        // stat succeeds the name itself exists, hence ERROR_DIRECTORY; otherwise the general
        // mapping below applies.
        if (e == ENOTDIR) {
            struct stat st;
            if (::stat(native.c_str(), &st) == 0)
                return fail(ERROR_DIRECTORY);
        }
        // POSIX lets rmdir report a folder that is not empty with either of these values.
        if (e == EEXIST || e == ENOTEMPTY)
            return fail(ERROR_DIR_NOT_EMPTY);
        return fail_errno(e, native);
    }
    return TRUE;
}

DWORD get_attributes(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string native = platform::native_path(name);
    platform::FileStatus status;
    if (!platform::file_status(native, status)) {
        // Called only to set the last error; its FALSE is dropped because this function signals
        // failure with INVALID_FILE_ATTRIBUTES.
        fail_errno(errno, native);
        return INVALID_FILE_ATTRIBUTES;
    }
    return status.attributes;
}

BOOL set_attributes(LPCSTR name, DWORD attributes)
{
    if (!name || !*name)
        return fail(ERROR_PATH_NOT_FOUND);
    const std::string native = platform::native_path(name);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0)
        return fail_errno(errno, native);
    if (S_ISDIR(st.st_mode))
        return TRUE; // a folder's read-only mark means nothing to Windows either
    mode_t mode = st.st_mode & 07777;
    // Setting the attribute clears all three write bits, clearing it gives back only the owner's:
    // 0664 becomes 0444 and then 0644. read_only looks at the owner's bit alone, so both
    // directions agree with it. Other attribute bits are ignored.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
    if (::chmod(native.c_str(), mode) != 0)
        return fail_errno(errno, native);
    return TRUE;
}

// The caller's structure is written only after the status was read, so a failed call leaves it
// untouched.
BOOL get_attributes_ex(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info)
{
    if (level != GetFileExInfoStandard || !info)
        return fail(ERROR_INVALID_PARAMETER);
    if (!name || !*name)
        return fail(ERROR_PATH_NOT_FOUND);
    const std::string native = platform::native_path(name);
    platform::FileStatus status;
    if (!platform::file_status(native, status))
        return fail_errno(errno, native);
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
    data->dwFileAttributes = status.attributes;
    data->ftCreationTime = status.creation;
    data->ftLastAccessTime = status.last_access;
    data->ftLastWriteTime = status.last_write;
    // The 64-bit size is split in two: 5 GiB, or 0x140000000, gives a high part of 1 and a low
    // part of 0x40000000.
    data->nFileSizeHigh = static_cast<DWORD>(status.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(status.size);
    return TRUE;
}

} // namespace

// The share mode, the security attributes and the template handle are accepted but have no effect.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flags_and_attributes, HANDLE)
{
    return create_file(name, access, disposition, flags_and_attributes);
}

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flags_and_attributes, HANDLE)
{
    // The temporary string lives until the end of the full expression, so the pointer stays valid
    // throughout the call. The other wide functions that pass c_str() of a temporary rely on the
    // same rule.
    return create_file(name ? narrow_path(name).c_str() : nullptr, access, disposition, flags_and_attributes);
}

// Reads until the request is met or the file ends, so a short count means end of file or an error.
// The count is set to zero at the start and holds the bytes already read if a later read fails.
BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD to_read, LPDWORD read, LPOVERLAPPED overlapped)
{
    if (read)
        *read = 0;
    std::shared_ptr<FileObject> file = platform::file_from_handle(handle);
    if (!file)
        return FALSE;
    if (!buffer && to_read)
        return fail(ERROR_INVALID_PARAMETER);
    if (!file->can_read)
        return fail(ERROR_ACCESS_DENIED);
    off_t offset = 0;
    const bool positioned = file_offset(overlapped, offset);
    auto* p = static_cast<char*>(buffer);
    DWORD done = 0;
    while (done < to_read) {
        // pread reads at the given offset and leaves the descriptor's own position alone; read
        // advances it.
        ssize_t n = positioned ? ::pread(file->fd, p + done, to_read - done, offset + done)
                               : ::read(file->fd, p + done, to_read - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int e = errno;
            if (read)
                *read = done;
            // A folder opened for reading gets this far and fails with EISDIR, which callers see
            // as access denied.
            const bool denied = e == EBADF || e == EISDIR;
            return fail(denied ? static_cast<DWORD>(ERROR_ACCESS_DENIED) : platform::error_from_errno(e));
        }
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    if (read)
        *read = done;
    if (overlapped) {
        overlapped->Internal = 0;
        overlapped->InternalHigh = done;
        // At the end of the file a positioned read fails with ERROR_HANDLE_EOF, while a sequential
        // one succeeds with a count of zero. A request for zero bytes succeeds either way.
        if (done == 0 && to_read > 0)
            return fail(ERROR_HANDLE_EOF);
    }
    return TRUE;
}

// Mirrors ReadFile: partial writes are continued, interrupted ones repeated, and on failure the
// count tells how much was written before it.
BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD to_write, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (written)
        *written = 0;
    std::shared_ptr<FileObject> file = platform::file_from_handle(handle);
    if (!file)
        return FALSE;
    if (!buffer && to_write)
        return fail(ERROR_INVALID_PARAMETER);
    if (!file->can_write)
        return fail(ERROR_ACCESS_DENIED);
    off_t offset = 0;
    const bool positioned = file_offset(overlapped, offset);
    const auto* p = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < to_write) {
        ssize_t n = positioned ? ::pwrite(file->fd, p + done, to_write - done, offset + done)
                               : ::write(file->fd, p + done, to_write - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that makes no progress leaves no errno, so it is reported as a full disk
            // instead of being tried again.
            int e = n < 0 ? errno : ENOSPC;
            if (written)
                *written = done;
            return fail(e == EBADF ? static_cast<DWORD>(ERROR_ACCESS_DENIED) : platform::error_from_errno(e));
        }
        done += static_cast<DWORD>(n);
    }
    if (written)
        *written = done;
    if (overlapped) {
        overlapped->Internal = 0;
        overlapped->InternalHigh = done;
    }
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distance_high, DWORD method)
{
    std::shared_ptr<FileObject> file = platform::file_from_handle(handle);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    // With a high part, distance is an unsigned low half; the casts to DWORD stop its sign from
    // spreading into the upper bits. High -1 with low -10 gives -10 in 64 bits, while high 0 with
    // low -1 gives 4294967295. Without a high part, distance is a signed 32-bit value.
    long long offset = distance_high
                           ? static_cast<long long>((static_cast<ULONGLONG>(static_cast<DWORD>(*distance_high)) << 32) |
                                                    static_cast<DWORD>(distance))
                           : static_cast<long long>(distance);
    long long position = 0;
    if (!distance_high) {
        // Without the high part the new position must fit in 32 bits; check before moving.
        long long before = ::lseek(file->fd, 0, SEEK_CUR);
        if (!move_to(*file, offset, method, position))
            return INVALID_SET_FILE_POINTER;
        // 0xFFFFFFFE is the largest position that can be returned here, as 0xFFFFFFFF is
        // INVALID_SET_FILE_POINTER. move_to has already moved the file by now, so the old position
        // is restored.
        if (position > static_cast<long long>(0xFFFFFFFE)) {
            ::lseek(file->fd, before, SEEK_SET);
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
    } else {
        if (!move_to(*file, offset, method, position))
            return INVALID_SET_FILE_POINTER;
        *distance_high = static_cast<LONG>(static_cast<ULONGLONG>(position) >> 32);
    }
    SetLastError(ERROR_SUCCESS); // a low part of 0xFFFFFFFF is then told apart from a failure
    return static_cast<DWORD>(position);
}

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, LARGE_INTEGER* new_position, DWORD method)
{
    std::shared_ptr<FileObject> file = platform::file_from_handle(handle);
    if (!file)
        return FALSE;
    long long position = 0;
    if (!move_to(*file, distance.QuadPart, method, position))
        return FALSE;
    if (new_position)
        new_position->QuadPart = position;
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD size_high)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size))
        return INVALID_FILE_SIZE;
    if (size_high)
        *size_high = static_cast<DWORD>(size.HighPart);
    // A size whose low part is 0xFFFFFFFF looks like INVALID_FILE_SIZE; the cleared last error is
    // how a caller tells the two apart.
    SetLastError(ERROR_SUCCESS);
    return size.LowPart;
}

BOOL GetFileSizeEx(HANDLE handle, LARGE_INTEGER* size)
{
    std::shared_ptr<FileObject> file = platform::file_from_handle(handle);
    if (!file)
        return FALSE;
    if (!size)
        return fail(ERROR_INVALID_PARAMETER);
    struct stat st;
    if (::fstat(file->fd, &st) != 0)
        return fail_errno(errno);
    // A folder's st_size depends on the file system and is no content length, so folders report
    // zero.
    size->QuadPart = S_ISDIR(st.st_mode) ? 0 : static_cast<LONGLONG>(st.st_size);
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle)
{
    std::shared_ptr<FileObject> file = platform::file_from_handle(handle);
    if (!file)
        return FALSE;
    if (!file->can_write)
        return fail(ERROR_ACCESS_DENIED);
    if (::fsync(file->fd) != 0)
        return fail_errno(errno);
    return TRUE;
}

BOOL SetEndOfFile(HANDLE handle)
{
    std::shared_ptr<FileObject> file = platform::file_from_handle(handle);
    if (!file)
        return FALSE;
    if (!file->can_write)
        return fail(ERROR_ACCESS_DENIED);
    // The current position becomes the new length: the file is cut there, or extended with zero
    // bytes if the position lies past the end.
    off_t position = ::lseek(file->fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(file->fd, position) != 0)
        return fail_errno(errno);
    return TRUE;
}

BOOL GetFileTime(HANDLE handle, LPFILETIME creation, LPFILETIME last_access, LPFILETIME last_write)
{
    std::shared_ptr<FileObject> file = platform::file_from_handle(handle);
    if (!file)
        return FALSE;
    platform::FileStatus status;
    // The status is read through the descriptor, so it describes the open file even if its name
    // has since been moved or removed.
    if (!platform::file_status(file->fd, last_element(file->path), status))
        return fail_errno(errno);
    if (creation)
        *creation = status.creation;
    if (last_access)
        *last_access = status.last_access;
    if (last_write)
        *last_write = status.last_write;
    return TRUE;
}

// The creation time is ignored, since futimens can set only the access and modification times.
BOOL SetFileTime(HANDLE handle, const FILETIME* creation, const FILETIME* last_access, const FILETIME* last_write)
{
    (void)creation;
    std::shared_ptr<FileObject> file = platform::file_from_handle(handle);
    if (!file)
        return FALSE;
    if (!file->can_write)
        return fail(ERROR_ACCESS_DENIED);
    auto convert = [](const FILETIME* t) {
        struct timespec ts {
            0, UTIME_OMIT
        };
        // A null pointer, a time of zero and a time with all bits set each mean "leave this time
        // as it is", which UTIME_OMIT passes on to futimens.
        if (t && ticks_of(*t) != 0 && ticks_of(*t) != ~0ULL) {
            long long s = 0;
            long long ns = 0;
            platform::from_filetime(*t, s, ns);
            ts.tv_sec = static_cast<time_t>(s);
            ts.tv_nsec = static_cast<long>(ns);
        }
        return ts;
    };
    const struct timespec times[2] = {convert(last_access), convert(last_write)};
    if (::futimens(file->fd, times) != 0)
        return fail_errno(errno);
    return TRUE;
}

BOOL DeleteFileA(LPCSTR name) { return delete_file(name); }
BOOL DeleteFileW(LPCWSTR name) { return delete_file(name ? narrow_path(name).c_str() : nullptr); }

// With no flags an existing target is not replaced, and a move to another file system fails
// instead of copying.
BOOL MoveFileA(LPCSTR from, LPCSTR to) { return move_file(from, to, 0); }
BOOL MoveFileW(LPCWSTR from, LPCWSTR to) { return MoveFileExW(from, to, 0); }
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) { return move_file(from, to, flags); }
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    // The converted names are kept in locals, and null is passed on as null so that move_file
    // refuses it.
    std::string f = narrow_path(from);
    std::string t = narrow_path(to);
    return move_file(from ? f.c_str() : nullptr, to ? t.c_str() : nullptr, flags);
}

BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL fail_if_exists)
{
    if (!from || !*from || !to || !*to)
        return fail(ERROR_PATH_NOT_FOUND);
    return copy_contents(platform::native_path(from), platform::native_path(to), fail_if_exists != FALSE);
}
BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL fail_if_exists)
{
    std::string f = narrow_path(from);
    std::string t = narrow_path(to);
    return CopyFileA(from ? f.c_str() : nullptr, to ? t.c_str() : nullptr, fail_if_exists);
}

BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES) { return create_directory(name); }
BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES)
{
    return create_directory(name ? narrow_path(name).c_str() : nullptr);
}
BOOL RemoveDirectoryA(LPCSTR name) { return remove_directory(name); }
BOOL RemoveDirectoryW(LPCWSTR name) { return remove_directory(name ? narrow_path(name).c_str() : nullptr); }

DWORD GetFileAttributesA(LPCSTR name) { return get_attributes(name); }
DWORD GetFileAttributesW(LPCWSTR name) { return get_attributes(name ? narrow_path(name).c_str() : nullptr); }
BOOL SetFileAttributesA(LPCSTR name, DWORD attributes) { return set_attributes(name, attributes); }
BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes)
{
    return set_attributes(name ? narrow_path(name).c_str() : nullptr, attributes);
}
BOOL GetFileAttributesExA(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info)
{
    return get_attributes_ex(name, level, info);
}
BOOL GetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info)
{
    return get_attributes_ex(name ? narrow_path(name).c_str() : nullptr, level, info);
}
