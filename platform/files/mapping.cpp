// File mappings: a section is a descriptor (the file's, or memory of its own) with a size and a protection;
// views are shared memory maps of it. Views keep their section alive after its handles are closed.
#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

#include "platform/files/file_handle.h"
#include "platform/files/mapping.h"
#include "platform/core/handle.h"
#include "platform/files/paths.h"
#include "platform/win32/files.h"

namespace {

constexpr ULONGLONG k_allocation_granularity = 65536;

// Handles and views own it jointly through shared_ptr, while the name table holds only a weak
// reference.
struct Section {
    ~Section()
    {
        // The descriptor is -1 until a memory file or a duplicate has been opened. Because the
        // destructor closes it, the early returns in create_mapping need no clean-up of their own.
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
    ULONGLONG size = 0;
    DWORD protect = 0;
};

class SectionHandle : public platform::HandleObject {
public:
    explicit SectionHandle(std::shared_ptr<Section> s) : section(std::move(s)) {}
    std::shared_ptr<Section> section;
};

struct View {
    std::shared_ptr<Section> section;
    std::size_t length = 0;
    // Mapped shared and without write access: its pages always read as the file's, so they may be dropped.
    bool read_only_shared = false;
};

// One lock guards both tables. Code that finds a view and then works on its pages keeps the lock
// throughout, so UnmapViewOfFile cannot take the view away in between.
struct Mappings {
    std::mutex lock;
    // Weak, so a name does not keep its section alive. An entry may therefore outlive its section
    // until find_named meets it.
    std::map<std::string, std::weak_ptr<Section>> named;
    // Keyed by base address. The order matters: upper_bound followed by one step back finds the
    // view that may contain an inner address.
    std::map<UINT_PTR, View> views;
};

Mappings& mappings()
{
    // Never destroyed: objects with static storage elsewhere (a published pak archive, say) release their
    // handles and views from their own destructors, which may run after this file's.
    static Mappings& instance = *new Mappings;
    return instance;
}

// The caller must hold m.lock. An entry whose section is gone is erased here and reported as not
// found, which lets the name be used again.
std::shared_ptr<Section> find_named(Mappings& m, const std::string& name)
{
    auto it = m.named.find(name);
    if (it == m.named.end())
        return nullptr;
    std::shared_ptr<Section> section = it->second.lock();
    if (!section)
        m.named.erase(it);
    return section;
}

HANDLE fail_mapping(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

HANDLE create_mapping(HANDLE file_handle, DWORD protect, DWORD size_high, DWORD size_low, const char* name)
{
    // Only the low byte is the page protection; section flags lie above it and are dropped. For
    // example 0x08000004 is taken as 0x04, PAGE_READWRITE.
    const DWORD page = protect & 0xFF;
    if (page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY)
        return fail_mapping(ERROR_INVALID_PARAMETER);

    Mappings& m = mappings();
    // Held from the name lookup to the registration, so two threads creating the same name end up
    // with one section.
    std::lock_guard<std::mutex> guard(m.lock);
    const std::string key = name ? name : "";
    if (!key.empty()) {
        // An existing name wins: the file, size and protection asked for are ignored. The handle
        // is valid, and only the last error tells the caller that the section is not new, so it is
        // set after add_handle.
        if (std::shared_ptr<Section> existing = find_named(m, key)) {
            HANDLE handle = platform::add_handle(std::make_shared<SectionHandle>(existing));
            SetLastError(ERROR_ALREADY_EXISTS);
            return handle;
        }
    }

    auto section = std::make_shared<Section>();
    section->protect = page;
    section->size = (static_cast<ULONGLONG>(size_high) << 32) | size_low;
    if (file_handle == INVALID_HANDLE_VALUE) {
        // Without a file there is nothing to take a size from, so zero cannot mean "the whole
        // file" here.
        if (section->size == 0)
            return fail_mapping(ERROR_INVALID_PARAMETER);
        section->fd = ::memfd_create("section", MFD_CLOEXEC);
        if (section->fd < 0 || ::ftruncate(section->fd, static_cast<off_t>(section->size)) != 0)
            return fail_mapping(platform::error_from_errno(errno));
    } else {
        std::shared_ptr<platform::FileObject> file = platform::file_from_handle(file_handle);
        if (!file)
            return nullptr;
        // Read access is needed for every protection, since each view is mapped with PROT_READ.
        // Write access is needed only for PAGE_READWRITE: under PAGE_WRITECOPY the writes go to
        // private pages and never reach the file.
        if (!file->can_read || (page == PAGE_READWRITE && !file->can_write))
            return fail_mapping(ERROR_ACCESS_DENIED);
        struct stat st;
        if (::fstat(file->fd, &st) != 0)
            return fail_mapping(platform::error_from_errno(errno));
        const auto file_size = static_cast<ULONGLONG>(st.st_size);
        // Zero means the file's present size; an empty file leaves nothing to map and is refused.
        if (section->size == 0) {
            if (file_size == 0)
                return fail_mapping(ERROR_FILE_INVALID);
            section->size = file_size;
        } else if (section->size > file_size) {
            // A writable mapping larger than its file grows the file, as on Windows.
            if (page != PAGE_READWRITE)
                return fail_mapping(ERROR_NOT_ENOUGH_MEMORY);
            if (::ftruncate(file->fd, static_cast<off_t>(section->size)) != 0)
                return fail_mapping(platform::error_from_errno(errno));
        }
        // The section gets a descriptor of its own, so it stays usable after the caller closes the
        // file handle.
        section->fd = ::fcntl(file->fd, F_DUPFD_CLOEXEC, 0);
        if (section->fd < 0)
            return fail_mapping(platform::error_from_errno(errno));
    }
    // Registered only after every step above has succeeded, so a failed creation leaves no name
    // behind. It must also come before the move below, which empties `section`.
    if (!key.empty())
        m.named[key] = section;
    HANDLE handle = platform::add_handle(std::make_shared<SectionHandle>(std::move(section)));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

HANDLE open_mapping(const char* name)
{
    // An empty name marks an unnamed section in create_mapping, so there is never one to find
    // under it.
    if (!name || !*name)
        return fail_mapping(ERROR_INVALID_PARAMETER);
    Mappings& m = mappings();
    std::lock_guard<std::mutex> guard(m.lock);
    std::shared_ptr<Section> section = find_named(m, name);
    if (!section)
        return fail_mapping(ERROR_FILE_NOT_FOUND);
    SetLastError(ERROR_SUCCESS);
    return platform::add_handle(std::make_shared<SectionHandle>(std::move(section)));
}

std::string narrow_name(LPCWSTR wide) { return wide ? platform::path_to_utf8(wide) : std::string(); }

} // namespace

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD size_high, DWORD size_low,
                          LPCSTR name)
{
    return create_mapping(file, protect, size_high, size_low, name);
}

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD size_high, DWORD size_low,
                          LPCWSTR name)
{
    std::string n = narrow_name(name);
    return create_mapping(file, protect, size_high, size_low, name ? n.c_str() : nullptr);
}

HANDLE OpenFileMappingA(DWORD, BOOL, LPCSTR name) { return open_mapping(name); }

HANDLE OpenFileMappingW(DWORD, BOOL, LPCWSTR name)
{
    std::string n = narrow_name(name);
    return open_mapping(name ? n.c_str() : nullptr);
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T size)
{
    std::shared_ptr<SectionHandle> handle = platform::find_handle_as<SectionHandle>(mapping);
    if (!handle)
        return fail_mapping(ERROR_INVALID_HANDLE);
    const std::shared_ptr<Section>& section = handle->section;
    const ULONGLONG offset = (static_cast<ULONGLONG>(offset_high) << 32) | offset_low;
    // Offsets must follow the Windows granularity, not the smaller page size mmap would accept:
    // 65536 passes, 4096 is refused.
    if (offset % k_allocation_granularity != 0)
        return fail_mapping(ERROR_MAPPED_ALIGNMENT);
    // This test comes first so that the subtractions below cannot wrap.
    if (offset >= section->size)
        return fail_mapping(ERROR_ACCESS_DENIED);
    // Zero maps the rest of the section. With a section of 100000 bytes and offset 65536 that is
    // 34464 bytes; asking for 40000 there is refused by the next test.
    const ULONGLONG length = size == 0 ? section->size - offset : size;
    if (length > section->size - offset)
        return fail_mapping(ERROR_ACCESS_DENIED);
    // A copy view is writable but mapped MAP_PRIVATE, so its changes stay in this process's pages.
    // That is why it needs no PAGE_READWRITE section, unlike a write view.
    const bool copy = access == FILE_MAP_COPY;
    const bool write = (access & FILE_MAP_WRITE) != 0;
    if (write && section->protect != PAGE_READWRITE)
        return fail_mapping(ERROR_ACCESS_DENIED);
    const int prot = PROT_READ | (write || copy ? PROT_WRITE : 0);
    void* address = ::mmap(nullptr, static_cast<std::size_t>(length), prot, copy ? MAP_PRIVATE : MAP_SHARED,
                           section->fd, static_cast<off_t>(offset));
    if (address == MAP_FAILED)
        return fail_mapping(platform::error_from_errno(errno));
    Mappings& m = mappings();
    std::lock_guard<std::mutex> guard(m.lock);
    m.views[reinterpret_cast<UINT_PTR>(address)] =
        View{section, static_cast<std::size_t>(length), !copy && !write && section->protect == PAGE_READONLY};
    SetLastError(ERROR_SUCCESS);
    return address;
}

BOOL UnmapViewOfFile(LPCVOID address)
{
    // Declared outside the locked block, so what may be the last reference to the section is
    // dropped, and its descriptor closed, after the lock is released.
    View view;
    {
        Mappings& m = mappings();
        std::lock_guard<std::mutex> guard(m.lock);
        // Only the exact address MapViewOfFile returned is accepted, not one inside the view.
        auto it = m.views.find(reinterpret_cast<UINT_PTR>(address));
        if (it == m.views.end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        view = std::move(it->second);
        // Erased before munmap: once the range is unmapped, another thread's MapViewOfFile may get
        // the same address, and its new entry must not be the one removed here.
        m.views.erase(it);
    }
    ::munmap(const_cast<void*>(address), view.length);
    return TRUE;
}

BOOL FlushViewOfFile(LPCVOID address, SIZE_T size)
{
    Mappings& m = mappings();
    std::lock_guard<std::mutex> guard(m.lock);
    const auto at = reinterpret_cast<UINT_PTR>(address);
    // Finds the first view above the address; the one before it is the only candidate. With views
    // at 0x10000 (length 0x3000) and 0x20000, address 0x12000 steps back from the second to the
    // first.
    auto it = m.views.upper_bound(at);
    if (it == m.views.begin()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    --it;
    if (at >= it->first + it->second.length) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    const UINT_PTR page = static_cast<UINT_PTR>(::sysconf(_SC_PAGESIZE));
    // msync wants a page-aligned start, so the address is rounded down: with 4096-byte pages
    // 0x12345 becomes 0x12000. Size 0 then means up to the view's end.
    const UINT_PTR start = at - at % page;
    const UINT_PTR end = size == 0 ? it->first + it->second.length : std::min(at + size, it->first + it->second.length);
    if (::msync(reinterpret_cast<void*>(start), end - start, MS_SYNC) != 0) {
        SetLastError(platform::error_from_errno(errno));
        return FALSE;
    }
    return TRUE;
}

bool platform::release_view_pages(const void* address, std::size_t length)
{
    Mappings& m = mappings();
    std::lock_guard<std::mutex> guard(m.lock);
    const auto at = reinterpret_cast<UINT_PTR>(address);
    auto it = m.views.upper_bound(at);
    if (it == m.views.begin())
        return false;
    --it;
    const UINT_PTR view_end = it->first + it->second.length;
    // The length is compared with what is left of the view rather than added to the address, so a
    // huge length cannot wrap past the test.
    if (!it->second.read_only_shared || length == 0 || at >= view_end || length > view_end - at)
        return false;
    const UINT_PTR page = static_cast<UINT_PTR>(::sysconf(_SC_PAGESIZE));
    const UINT_PTR start = at / page * page;
    // Both ends are rounded outwards to whole pages. With 4096-byte pages, address 0x10100 and
    // length 0x2000 drop 0x10000 up to 0x13000. The view's end is rounded up too, because its last
    // page is mapped whole.
    const UINT_PTR end = std::min((at + length + page - 1) / page * page, (view_end + page - 1) / page * page);
    return ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) == 0;
}
