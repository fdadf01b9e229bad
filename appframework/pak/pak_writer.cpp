/*
 * Packs files into one scrambled archive held in memory and puts it on disk. collect_pak_entries
 * turns a folder tree into named entries, make_pak_archive checks them and lays out header,
 * directory and contents, and write_pak_archive calls it before saving the result. Nothing is
 * shared between calls. Failures come back as false, with a message if the caller passed a string
 * for it.
 */
#include "appframework/pak/pak_writer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "appframework/pak/pak_interface.h"

namespace fs = std::filesystem;

namespace {

// Each archive byte goes through here, signature and lengths included, so the whole file is XORed
// with one key.
void put_u8(std::string& out, std::uint8_t value) { out += static_cast<char>(value ^ pak_xor_key); }

// Lowest byte first whatever the host's byte order: 0x11223344 goes out as 44 33 22 11 before
// scrambling.
void put_u32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        put_u8(out, static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_u64(std::string& out, std::uint64_t value)
{
    put_u32(out, static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
    put_u32(out, static_cast<std::uint32_t>(value >> 32));
}

// Returns false so that callers can report and leave in one statement; a null error drops the
// message.
bool fail(std::string* error, const std::string& message)
{
    if (error != nullptr)
        *error = message;
    return false;
}

} // namespace

// Counts 100 ns ticks from 1601: 1 s and 250 ns after 1970 gives 116444736010000002. Times before
// 1601 become 0 instead of wrapping to huge unsigned values.
std::uint64_t unix_time_to_file_time(std::int64_t seconds, std::int64_t nanoseconds)
{
    constexpr std::int64_t seconds_1601_to_1970 = 11644473600;
    std::int64_t ticks = (seconds + seconds_1601_to_1970) * 10000000 + nanoseconds / 100;
    return ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks);
}

bool make_pak_archive(const std::vector<PakWriterEntry>& entries, std::string& bytes, std::string* error)
{
    // Signature and version take 8 bytes, the end marker 1. Each entry adds 14 bytes plus name and
    // data, so a 3-byte name with 5 bytes of data makes an archive of 31.
    std::uint64_t total = 8 + 1;
    for (const PakWriterEntry& entry : entries) {
        if (entry.name.empty())
            return fail(error, "an entry has an empty name");
        if (entry.name.size() > pak_max_name_length)
            return fail(error, "the name \"" + entry.name + "\" is longer than " + std::to_string(pak_max_name_length) +
                                   " bytes");
        total += 2 + entry.name.size() + 12 + entry.data.size();
    }
    // Readers keep positions in signed 32 bits.
    if (total > 0x7FFFFFFFu)
        return fail(error, "the archive would be larger than 2 GB");

    // All checks come before this, so a refused list leaves the caller's bytes untouched, and the
    // length casts below lose nothing.
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(total));
    put_u32(bytes, pak_signature);
    put_u32(bytes, pak_version);
    for (const PakWriterEntry& entry : entries) {
        put_u8(bytes, 0);
        put_u8(bytes, static_cast<std::uint8_t>(entry.name.size()));
        for (char c : entry.name)
            put_u8(bytes, static_cast<std::uint8_t>(c));
        put_u32(bytes, static_cast<std::uint32_t>(entry.data.size()));
        put_u64(bytes, entry.file_time);
    }
    put_u8(bytes, pak_end_of_directory);
    // The directory stores sizes but no offsets, so contents must follow in exactly the
    // directory's order.
    for (const PakWriterEntry& entry : entries)
        for (char c : entry.data)
            put_u8(bytes, static_cast<std::uint8_t>(c));
    return true;
}

bool write_pak_archive(const std::string& path, const std::vector<PakWriterEntry>& entries, std::string* error)
{
    std::string bytes;
    if (!make_pak_archive(entries, bytes, error))
        return false;
    const fs::path target(path);
    fs::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so the test below also catches a disk that fills at the last
        // moment, besides a failed open or write.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return fail(error, "cannot write \"" + temporary.string() + "\"");
        }
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) {
        // A separate code keeps ec intact for the message.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return fail(error, "cannot rename \"" + temporary.string() + "\" to \"" + path + "\": " + ec.message());
    }
    return true;
}

bool collect_pak_entries(const std::string& root, const std::vector<std::string>& subfolders, bool zero_times,
                         std::vector<PakWriterEntry>& entries, std::string* error)
{
    const fs::path base(root);
    std::vector<fs::path> starts;
    if (subfolders.empty())
        starts.push_back(base);
    for (const std::string& sub : subfolders)
        starts.push_back(base / sub);

    // Gathered apart so that a failure midway leaves entries unchanged.
    std::vector<PakWriterEntry> found;
    for (const fs::path& start : starts) {
        std::error_code ec;
        if (!fs::is_directory(start, ec))
            return fail(error, "\"" + start.string() + "\" is not a folder");
        fs::recursive_directory_iterator it(start, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec))
                continue;
            PakWriterEntry entry;
            // Relative to base even when walking a sub-folder, so the sub-folder stays part of the
            // name.
            std::string relative = fs::relative(it->path(), base, ec).generic_string();
            if (ec)
                break;
            std::replace(relative.begin(), relative.end(), '/', '\\');
            entry.name = relative;
            std::ifstream in(it->path(), std::ios::binary);
            entry.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (in.bad())
                return fail(error, "cannot read \"" + it->path().string() + "\"");
            if (!zero_times) {
                auto written = fs::last_write_time(it->path(), ec);
                if (ec)
                    break;
                auto since_epoch = std::chrono::file_clock::to_sys(written).time_since_epoch();
                // Floor keeps the remainder non-negative before 1970: -0.25 s becomes -1 s plus
                // 750000000 ns.
                auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
                auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
                entry.file_time = unix_time_to_file_time(seconds.count(), nanoseconds.count());
            }
            found.push_back(std::move(entry));
        }
        if (ec)
            return fail(error, "cannot list \"" + start.string() + "\": " + ec.message());
    }
    // Directory iteration order is unspecified; sorting makes the archive's layout repeatable.
    // Entries the caller already had stay in front, unsorted.
    std::sort(found.begin(), found.end(),
              [](const PakWriterEntry& a, const PakWriterEntry& b) { return a.name < b.name; });
    entries.insert(entries.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}
