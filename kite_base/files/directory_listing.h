#pragma once
// The files or folders that match a wildcard pattern, walked once from begin() to end().
#include <cstdint>
#include <string>

#include "platform/win32.h"

class DirectoryListing {
public:
    enum : std::int32_t { folders = 1, files = 2 };

    class iterator {
    public:
        iterator() = default;
        iterator(HANDLE search, std::string folder, std::int32_t filter, const WIN32_FIND_DATAA& first);

        // Moves on to the next name that passes the filter; it shares the listing's search, so every iterator of
        // one listing walks the same sequence.
        iterator& operator++();
        // Iterators differ when one of them is at the end and the other is not.
        bool operator==(const iterator& other) const { return valid_ == other.valid_; }
        bool operator!=(const iterator& other) const { return !(*this == other); }

        const WIN32_FIND_DATAA& operator*() const { return record_; }
        const WIN32_FIND_DATAA* operator->() const { return &record_; }
        std::string name() const { return record_.cFileName; }
        // The folder part of the pattern ("" when it has none), to which the names are relative.
        const std::string& folder() const { return folder_; }
        bool is_folder() const { return (record_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

    private:
        bool passes() const { return (filter_ & (is_folder() ? folders : files)) != 0; }

        HANDLE search_ = INVALID_HANDLE_VALUE;
        std::string folder_;
        std::int32_t filter_ = 0;
        WIN32_FIND_DATAA record_{};
        bool valid_ = false;
    };

    // filter: bit 0 takes folders, bit 1 takes files.
    DirectoryListing(const char* pattern, std::int32_t filter);
    ~DirectoryListing();
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    iterator begin();
    iterator end() { return iterator(); }

private:
    std::string pattern_;
    std::int32_t filter_;
    HANDLE search_;
    WIN32_FIND_DATAA first_{};
};
