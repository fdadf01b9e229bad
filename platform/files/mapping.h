#pragma once
// What the program may do with a file mapping's view beyond the Windows calls: give back the pages of a range it
// has read through a read-only view of a file, which keeps the view whole and the bytes the same.
#include <cstddef>

namespace platform {

// Drops every page that [address, address + length) touches from the process's memory when the range lies
// inside a read-only shared view of a file (MapViewOfFile with FILE_MAP_READ): the next read of any byte on
// them, in the range or beside it, faults it back from the file unchanged. False (and nothing done) for any
// other memory and for a range that leaves its view.
bool release_view_pages(const void* address, std::size_t length);

} // namespace platform
