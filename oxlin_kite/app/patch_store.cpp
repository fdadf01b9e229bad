/*
 * Keeps the patch records in one object-stream file that is read and written whole. The public
 * functions take a single lock and leave the file work to two unlocked helpers, so an update can
 * read, change and write within one hold of the lock. Unsound records are dropped on reading,
 * while writing stores what it is given.
 */
#include "oxlin_kite/app/patch_store.h"

#include <algorithm>
#include <mutex>

#include "kite_base/files/stored_files.h"
#include "oxlin/files/file_system.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/app/patches.h"

namespace oxlin::kite::patches {

namespace {

// Not recursive: code that holds it must use the unlocked helpers, not read_patch_store or
// write_patch_store, which lock it again.
std::mutex store_lock;

std::string store_path() { return patch_folder() + "patch_store.bin"; }

bool is_sound(const StoredPatch& record)
{
    if (!is_valid_patch_id(record.id) || record.md5.size() != 16)
        return false;
    if (record.refused)
        return record.file.empty();
    // The patch id rule serves for file names too: it admits no separator, colon or leading dot,
    // so the name stays inside the patch folder.
    const std::string& file = record.file;
    return is_valid_patch_id(file) && file.size() > 4 && file.compare(file.size() - 4, 4, ".pak") == 0;
}

std::vector<StoredPatch> read_unlocked()
{
    std::vector<StoredPatch> records;
    const bool ok = read_object_file(store_path(), [&records](io::IStream& stream) {
        io::read_list(stream, records, [](io::IStream& s, StoredPatch& record) {
            // The value of this leading word is ignored, but it must be consumed or the following
            // fields are read four bytes early.
            s.read_pod<std::uint32_t>();
            io::read_string(s, record.id);
            io::read_string(s, record.file);
            s.read_pod(record.size);
            io::read_string(s, record.md5);
            record.refused = s.read_pod<std::uint32_t>() != 0;
        });
    });
    // A failed read may have filled part of the list; none of it is used.
    if (!ok)
        records.clear();
    std::erase_if(records, [](const StoredPatch& record) { return !is_sound(record); });
    return records;
}

bool write_unlocked(const std::vector<StoredPatch>& records)
{
    create_directories(patch_folder().c_str());
    return write_object_file(store_path(), [&records](io::OStream& stream) {
        io::write_list(stream, records, [](io::OStream& s, const StoredPatch& record) {
            s.write_pod(std::uint32_t{0});
            io::write_chars(s, record.id);
            io::write_chars(s, record.file);
            s.write_pod(record.size);
            io::write_chars(s, record.md5);
            s.write_pod(std::uint32_t{record.refused ? 1u : 0u});
        });
    });
}

} // namespace

std::vector<StoredPatch> read_patch_store()
{
    std::lock_guard<std::mutex> guard(store_lock);
    return read_unlocked();
}

bool write_patch_store(const std::vector<StoredPatch>& records)
{
    std::lock_guard<std::mutex> guard(store_lock);
    return write_unlocked(records);
}

bool store_patch_record(const StoredPatch& record)
{
    std::lock_guard<std::mutex> guard(store_lock);
    std::vector<StoredPatch> records = read_unlocked();
    // An archive takes the place of the one stored under its file name and of an earlier refusal of its id; a
    // refusal takes the place of whatever its id had.
    std::erase_if(records, [&record](const StoredPatch& r) {
        if (record.refused)
            return r.id == record.id;
        return r.file == record.file || (r.refused && r.id == record.id);
    });
    records.push_back(record);
    // Surplus refusals go from the front, so the record just appended survives: 65 against a limit
    // of 64 give extra = 1. The signed cast lets 3 refusals give -61 and skip the loop.
    const auto refusals = std::count_if(records.begin(), records.end(), [](const StoredPatch& r) { return r.refused; });
    for (auto extra = refusals - static_cast<std::ptrdiff_t>(max_refused_records); extra > 0; --extra)
        records.erase(std::find_if(records.begin(), records.end(), [](const StoredPatch& r) { return r.refused; }));
    return write_unlocked(records);
}

bool is_refused_download(const std::string& id, const std::string& md5)
{
    const std::vector<StoredPatch> records = read_patch_store();
    return std::any_of(records.begin(), records.end(),
                       [&](const StoredPatch& r) { return r.refused && r.id == id && r.md5 == md5; });
}

} // namespace oxlin::kite::patches
