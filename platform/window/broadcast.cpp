// Registered messages broadcast to the user's other processes over datagram sockets.
#include "platform/window/broadcast.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/core/encoding.h"
#include "platform/window/window_core.h"

namespace platform::windows::broadcast {

namespace {

// One per process, reached through listener(). The lock guards the other fields. fd stays -1 until
// a bind has succeeded, and it is usable only while pid equals getpid().
struct Listener {
    std::mutex lock;
    int fd = -1;
    pid_t pid = 0; // the process that bound fd; a forked child binds its own
    std::string path;
};

Listener& listener()
{
    static Listener l;
    return l;
}

// Returns false when the path and its terminating zero do not fit in sun_path, since a cut path
// would name another socket. The whole structure is cleared first because callers pass sizeof
// address as the length.
bool make_address(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The caller holds the lock.
void bind_locked(Listener& l)
{
    if (l.fd >= 0 && l.pid == ::getpid())
        return;
    if (l.fd >= 0)
        ::close(l.fd); // inherited from the parent: its socket is not ours to read
    l.fd = -1;
    const std::string folder = socket_folder();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return;
    const std::string path = folder + "/" + std::to_string(::getpid());
    sockaddr_un address;
    if (!make_address(path, address))
        return;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    ::unlink(path.c_str()); // left by an earlier process of the same id
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return;
    }
    // Stored only after bind has succeeded, so a failure above leaves fd at -1 and the next call
    // tries again.
    l.fd = fd;
    l.pid = ::getpid();
    l.path = path;
}

// Appends v low byte first whatever the host's byte order: 0x1234 becomes 34 12 and six zero
// bytes. get_u64 reads the same order back.
void put_u64(std::string& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint64_t get_u64(const unsigned char* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

} // namespace

// Processes find each other only if they work out the same folder. The fallback carries the user
// id because a temporary folder may be shared between users. Relative values are ignored, and a
// TMPDIR of /var/tmp/ loses its last slash.
std::string socket_folder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime == '/')
        return std::string(runtime) + "/brackenfold-broadcast";
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/brackenfold-broadcast-" + std::to_string(::getuid());
}

void listen()
{
    Listener& l = listener();
    std::lock_guard<std::mutex> guard(l.lock);
    bind_locked(l);
}

// The datagram is the UTF-8 name, a zero byte, then wparam and lparam as 8 bytes each: the name
// ABC makes 3 + 1 + 16 = 20 bytes. The name travels, not the id, because receive() looks up the
// receiver's own id for it.
void send_to_other_processes(const std::wstring& name, WPARAM wparam, LPARAM lparam)
{
    std::string payload = wide_to_utf8(name);
    payload += '\0';
    put_u64(payload, static_cast<std::uint64_t>(wparam));
    put_u64(payload, static_cast<std::uint64_t>(lparam));

    const std::string folder = socket_folder();
    std::string own;
    {
        Listener& l = listener();
        std::lock_guard<std::mutex> guard(l.lock);
        // Binding first gives this process its path, which the scan below needs to leave itself
        // out.
        bind_locked(l);
        own = l.path;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> peers;
    while (dirent* entry = ::readdir(dir)) {
        const std::string file = entry->d_name;
        // Peers are named by digits alone, so this also drops the . and .. entries.
        if (file.empty() || file.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string path = folder + "/" + file;
        if (path != own)
            peers.push_back(path);
    }
    ::closedir(dir);

    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    for (const std::string& path : peers) {
        sockaddr_un address;
        if (!make_address(path, address))
            continue;
        // The socket is non-blocking and nothing is retried: a peer whose queue is full misses the
        // message instead of holding up the sender.
        const ssize_t sent = ::sendto(fd, payload.data(), payload.size(), MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (sent < 0 && (errno == ECONNREFUSED || errno == ENOENT))
            ::unlink(path.c_str()); // its process is gone
    }
    ::close(fd);
}

void send_registered(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message < 0xC000)
        return;
    std::wstring name;
    {
        auto& s = core::state();
        core::Lock lock(s.mutex);
        // The table maps names to ids, so finding the name of an id takes a scan.
        for (const auto& [key, id] : s.registered)
            if (id == message)
                name = key;
    }
    if (!name.empty())
        send_to_other_processes(name, wparam, lparam);
}

// Works in two steps so that the listener's lock and the window state's lock are not held
// together: first drain the socket into arrived, then look up the ids and post.
void receive()
{
    struct Arrived {
        std::wstring name;
        WPARAM wparam;
        LPARAM lparam;
    };
    std::vector<Arrived> arrived;
    {
        Listener& l = listener();
        std::lock_guard<std::mutex> guard(l.lock);
        // After a fork the child still holds the parent's descriptor; reading it would take
        // messages meant for the parent.
        if (l.fd < 0 || l.pid != ::getpid())
            return;
        unsigned char buffer[1024];
        for (;;) {
            // The descriptor is non-blocking, so an empty queue gives -1 and ends the loop.
            const ssize_t n = ::recv(l.fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            const auto size = static_cast<std::size_t>(n);
            const void* zero = std::memchr(buffer, 0, size);
            if (zero == nullptr)
                continue;
            const std::size_t name_size = static_cast<const unsigned char*>(zero) - buffer;
            // A name over 1007 bytes cannot pass: 1007 + 17 already fills the 1024-byte buffer,
            // and a longer datagram arrives cut.
            if (size != name_size + 1 + 16)
                continue; // not one of ours
            const unsigned char* p = buffer + name_size + 1;
            arrived.push_back(Arrived{utf8_to_wide(std::string_view(reinterpret_cast<const char*>(buffer), name_size)),
                                      static_cast<WPARAM>(get_u64(p)), static_cast<LPARAM>(get_u64(p + 8))});
        }
    }
    for (const Arrived& a : arrived) {
        std::vector<HWND> targets;
        UINT id = 0;
        {
            auto& s = core::state();
            core::Lock lock(s.mutex);
            auto it = s.registered.find(a.name);
            if (it == s.registered.end())
                continue; // this process never registered the name
            id = it->second;
            for (HWND h : s.order)
                if (core::Window* w = core::find(h); w && !(w->style & WS_CHILD))
                    targets.push_back(h);
        }
        for (HWND h : targets)
            PostMessageW(h, id, a.wparam, a.lparam);
    }
}

} // namespace platform::windows::broadcast
