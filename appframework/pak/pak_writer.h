#pragma once
// Writes pak archives in the layout PakInterface reads: the data build packs "main.pak" and "xml.pak" with it,
// and tests make their archives with it.
#include <cstdint>
#include <string>
#include <vector>

struct PakWriterEntry {
    std::string name; // relative path as readers name it, with backslash separators
    std::string data;
    std::uint64_t file_time = 0; // Windows FILETIME
};

// The archive's bytes, scrambled. False with a message when an entry cannot be stored (an empty name, a name
// longer than 255 bytes, or more than 2 GB in all).
bool make_pak_archive(const std::vector<PakWriterEntry>& entries, std::string& bytes, std::string* error = nullptr);

// Writes the archive to a temporary file beside path and renames it into place, so a failed write never leaves
// a half-written archive under the final name.
bool write_pak_archive(const std::string& path, const std::vector<PakWriterEntry>& entries,
                       std::string* error = nullptr);

// Collects the regular files under root (or only under the given sub-folders of root), named relative to root
// with backslash separators and ordered by name. Their file times are kept unless zero_times is set, which makes
// the archive depend on the contents alone.
bool collect_pak_entries(const std::string& root, const std::vector<std::string>& subfolders, bool zero_times,
                         std::vector<PakWriterEntry>& entries, std::string* error = nullptr);

// FILETIME of a time in seconds and nanoseconds since 1970-01-01 UTC.
std::uint64_t unix_time_to_file_time(std::int64_t seconds, std::int64_t nanoseconds);
