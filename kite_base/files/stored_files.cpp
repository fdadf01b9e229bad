/*
 * Reads and writes small files whole. A write goes to a temporary in two halves, is flushed,
 * closed and renamed over the target, and then the folder is flushed. Object files pass through
 * memory both ways: the body callback works on a string buffer, not on the disk file. The test
 * hooks, shared behind one lock, are called between the two halves.
 */
#include "kite_base/files/stored_files.h"
#include "kite_base/files/stored_files_testing.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "oxlin/core/log.h"
#include "oxlin/files/file_system.h"
#include "oxlin/io/stream.h"
#include "platform/files/paths.h"

namespace oxlin::kite {

namespace {

struct Hooks {
    std::mutex lock;
    std::function<void(const std::string&)> midway;
    std::function<int(const std::string&)> failure;
};

Hooks& hooks()
{
    static Hooks h;
    return h;
}

void call_midway(const std::string& path)
{
    // The hook is copied under the lock and run outside it, so it may set or clear hooks itself
    // without a deadlock.
    std::function<void(const std::string&)> midway;
    {
        std::lock_guard<std::mutex> guard(hooks().lock);
        midway = hooks().midway;
    }
    if (midway)
        midway(path);
}

int injected_failure(const std::string& path)
{
    std::function<int(const std::string&)> failure;
    {
        std::lock_guard<std::mutex> guard(hooks().lock);
        failure = hooks().failure;
    }
    return failure ? failure(path) : 0;
}

// Loops until count is used up, since write may take less than asked: of 10 bytes it may take 6,
// and the next pass sends the last 4. error is set only on failure.
bool write_all(int fd, const char* bytes, std::size_t count, int& error)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno; it is reported as a full disk and ends the
            // loop, which could otherwise spin.
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

// A rename is only on the disk once the folder that holds the name is.
int sync_folder_of(const std::string& native)
{
    const std::string::size_type slash = native.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // errno is saved here, before close can change it.
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot flush a folder; the rename stands all the same.
    return error == EINVAL || error == EROFS ? 0 : error;
}

// Returns false so that callers can fail in one statement. A zero error becomes EIO, since a zero
// code would read as success.
bool failed(std::error_code* out, int error)
{
    if (out != nullptr)
        *out = std::error_code(error != 0 ? error : EIO, std::generic_category());
    return false;
}

} // namespace

namespace testing {

void set_write_midway_hook(std::function<void(const std::string& path)> hook)
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().midway = std::move(hook);
}

void set_write_failure(std::function<int(const std::string& path)> failure)
{
    std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().failure = std::move(failure);
}

} // namespace testing

bool read_whole_file(const std::string& path, std::string& bytes)
{
    bytes.clear();
    // Only a plain file is read: a folder fails at once, and a pipe or device put in a file's place would block
    // or never end.
    struct stat status {};
    if (::stat(platform::native_path(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    std::FILE* file = platform::open_file(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char chunk[4096];
    // fread gives 0 at the end and on an error alike; ferror below tells them apart. After an
    // error bytes still holds what was read so far, so callers must go by the result.
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.append(chunk, n);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

bool write_whole_file(const std::string& path, const std::string& bytes, bool create_folders, std::error_code* error)
{
    if (error != nullptr)
        error->clear();
    if (path.empty())
        return failed(error, ENOENT);
    if (create_folders)
        create_parent_directories(path.c_str());
    const std::string target = platform::native_path(path);
    const std::string temp = target + ".tmp";
    // O_TRUNC empties a temporary left by a killed write, so none of its bytes can end up in the
    // new file.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return failed(error, errno);
    int code = 0;
    // Five bytes split into 2 and 3; an empty file has two empty halves but still passes the
    // hooks.
    const std::size_t half = bytes.size() / 2;
    bool ok = write_all(fd, bytes.data(), half, code);
    if (ok) {
        call_midway(path);
        if ((code = injected_failure(path)) != 0)
            ok = false;
    }
    ok = ok && write_all(fd, bytes.data() + half, bytes.size() - half, code);
    // The bytes must be on the disk before the rename, or a power cut could leave the target's
    // name on a file without its contents.
    if (ok && ::fsync(fd) != 0) {
        code = errno;
        ok = false;
    }
    // The file is closed in either case, but an error from close counts only when nothing failed
    // earlier, so the first cause is the one reported.
    if (::close(fd) != 0 && ok) {
        code = errno;
        ok = false;
    }
    // Both names lie in the same folder, so the rename swaps the file in as one step: a reader
    // sees the old contents or the new.
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        code = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return failed(error, code);
    }
    if ((code = sync_folder_of(target)) != 0)
        return failed(error, code);
    return true;
}

bool read_object_file(const std::string& path, const std::function<void(io::IStream&)>& body, bool whole)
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
        if (!stream.good())
            return false;
        // With whole set, a header and body that end at byte 90 of a 100-byte file are refused
        // here.
        if (whole && stream.tell() != static_cast<std::int64_t>(bytes.size())) {
            warning_log << "Cannot read " << path << ": bytes are left after its end" << std::endl;
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        warning_log << "Cannot read " << path << ": " << e.what() << std::endl;
        return false;
    }
}

bool write_object_file(const std::string& path, const std::function<void(io::OStream&)>& body, std::error_code* error)
{
    std::stringbuf buffer;
    io::OStream stream;
    stream.init(&buffer);
    stream.write_header();
    // The body writes to memory; if it throws or spoils the stream, the file on the disk has not
    // been touched.
    body(stream);
    if (!stream.good())
        return failed(error, EIO);
    return write_whole_file(path, buffer.str(), true, error);
}

int remove_stale_temporaries(const std::string& folder, int depth)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root = platform::native_path(folder);
    if (!fs::is_directory(fs::symlink_status(root, ec)))
        return 0;
    int removed = 0;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        // With depth 1 the sub-folders are searched at depth 0, and there a folder matches neither
        // branch.
        if (fs::is_directory(status) && depth > 0) {
            removed += remove_stale_temporaries(it->path().string(), depth - 1);
        } else if (fs::is_regular_file(status) && name.size() > 4 && name.ends_with(".tmp")) {
            // A separate code, so that a file that cannot be removed does not end the loop.
            std::error_code gone;
            if (fs::remove(it->path(), gone))
                ++removed;
        }
    }
    return removed;
}

} // namespace oxlin::kite
