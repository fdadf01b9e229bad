/*
 * Walks a Win32 file search and yields the entries its filter takes. The constructor fetches the
 * first record, begin() hands it to an iterator, and ++ draws further ones from the shared handle,
 * which the listing closes, so no iterator may be advanced after the listing is gone.
 */
#include "kite_base/files/directory_listing.h"

#include <utility>

#include "oxlin/core/module_names.h"

DirectoryListing::iterator::iterator(HANDLE search, std::string folder, std::int32_t filter,
                                     const WIN32_FIND_DATAA& first)
    : search_(search), folder_(std::move(folder)), filter_(filter), record_(first), valid_(true)
{
    // The first record is unfiltered; a folder in a files-only listing is skipped here.
    if (!passes())
        ++*this;
}

DirectoryListing::iterator& DirectoryListing::iterator::operator++()
{
    do {
        // Cleared first, so an exhausted search leaves the iterator equal to end().
        valid_ = false;
        if (search_ == INVALID_HANDLE_VALUE || !FindNextFileA(search_, &record_))
            break;
        valid_ = passes();
    } while (!valid_);
    return *this;
}

DirectoryListing::DirectoryListing(const char* pattern, std::int32_t filter)
    : pattern_(pattern != nullptr ? pattern : ""), filter_(filter)
{
    search_ = FindFirstFileA(pattern_.c_str(), &first_);
}

DirectoryListing::~DirectoryListing()
{
    if (search_ != INVALID_HANDLE_VALUE)
        FindClose(search_);
}

DirectoryListing::iterator DirectoryListing::begin()
{
    if (search_ == INVALID_HANDLE_VALUE)
        return end();
    oxlin::CharRange folder;
    oxlin::CharRange name;
    oxlin::CharRange extension;
    oxlin::split_file_path(oxlin::CharRange(pattern_), folder, name, extension);
    return iterator(search_, std::string(folder.view()), filter_, first_);
}
