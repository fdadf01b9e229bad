// The crashed process seen from the reporter (see crash_target.h and crash_reporter.h).
#include "platform/debug/crash_target.h"

#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/debug/crash_reporter.h"

namespace platform::debug {

namespace {

struct Mapping {
    std::uint64_t start = 0, end = 0, offset = 0;
    std::string path;
};

// A code range of the crashed process and where the same bytes lie here.
struct CodeRange {
    std::uint64_t start = 0, end = 0;
    std::int64_t shift = 0;
};

// Set once, before any walk of the reporter reads memory; never changed after.
std::vector<CodeRange> code_ranges;
std::atomic<int> crashed_pid{0};

std::vector<Mapping> executable_mappings(const std::string& maps_file)
{
    std::vector<Mapping> found;
    std::ifstream in(maps_file);
    std::string line;
    while (std::getline(in, line)) {
        // start-end perms offset dev inode path
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        if (!(fields >> range >> perms >> offset >> device >> inode))
            continue;
        std::getline(fields >> std::ws, path);
        if (perms.size() < 3 || perms[2] != 'x' || path.empty() || path[0] != '/')
            continue;
        Mapping m;
        if (std::sscanf(range.c_str(), "%lx-%lx", &m.start, &m.end) != 2)
            continue;
        m.offset = std::stoull(offset, nullptr, 16);
        m.path = path;
        found.push_back(m);
    }
    return found;
}

bool read_process(int pid, std::uint64_t address, void* out, std::size_t size)
{
    iovec local{out, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    return process_vm_readv(pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

bool is_local_code(std::uint64_t address, std::size_t size)
{
    for (const CodeRange& r : code_ranges) {
        const auto start = static_cast<std::uint64_t>(static_cast<std::int64_t>(r.start) + r.shift);
        const auto end = static_cast<std::uint64_t>(static_cast<std::int64_t>(r.end) + r.shift);
        if (address >= start && address + size <= end)
            return true;
    }
    return false;
}

} // namespace

bool attach_crashed_process(int pid)
{
    const std::vector<Mapping> theirs = executable_mappings("/proc/" + std::to_string(pid) + "/maps");
    const std::vector<Mapping> ours = executable_mappings("/proc/self/maps");
    std::uint64_t probe = 0;
    if (theirs.empty() || !read_process(pid, theirs.front().start, &probe, sizeof probe))
        return false;
    code_ranges.clear();
    for (const Mapping& t : theirs)
        for (const Mapping& o : ours)
            if (o.path == t.path && o.offset == t.offset && o.end - o.start == t.end - t.start) {
                code_ranges.push_back({t.start, t.end, static_cast<std::int64_t>(o.start - t.start)});
                break;
            }
    crashed_pid = pid;
    return true;
}

std::uint64_t local_code_address(std::uint64_t address)
{
    for (const CodeRange& r : code_ranges)
        if (address >= r.start && address < r.end)
            return static_cast<std::uint64_t>(static_cast<std::int64_t>(address) + r.shift);
    return address;
}

bool crashed_process_attached() { return crashed_pid.load() != 0; }

bool read_crashed_memory(std::uint64_t address, void* out, std::size_t size)
{
    const int pid = crashed_pid.load();
    if (pid == 0)
        return false;
    // The instructions of a module both processes map are the same bytes here.
    if (is_local_code(address, size))
        return read_process(getpid(), address, out, size);
    if (!read_process(pid, address, out, size))
        return false;
    // Return addresses and saved code pointers are rewritten to this process's, so that the walks and symbol
    // look-ups of this process find them.
    auto* bytes = static_cast<unsigned char*>(out);
    for (std::size_t i = (8 - address % 8) % 8; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        const std::uint64_t local = local_code_address(word);
        if (local != word)
            std::memcpy(bytes + i, &local, 8);
    }
    return true;
}

} // namespace platform::debug
