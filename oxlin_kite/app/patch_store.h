#pragma once
// What the downloader keeps of the patches it stored: one record per archive (the server's id, the file name in
// the patch folder, its size and its MD5 text), and one per download that arrived whole and true to its MD5 but
// was then refused as no archive of this game. The start checks each stored archive against its record (size
// first, then the hash) before the pak layer sees it, and so knows a patch by the id the server gives it even
// when the archive's own description names another or none; the background download then asks for neither an
// installed patch nor a refused one again, but for either once the server lists it with another hash.
//
// The records live in "patch_store.bin" of the patch folder, an object-stream file written whole. Records that
// name no plain file, no valid id or a hash of another length are dropped when read: the file is in the player's
// folder and may be damaged like any other.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace oxlin::kite::patches {

struct StoredPatch {
    std::string id;
    // The archive's file name in the patch folder; empty for a refused download.
    std::string file;
    std::uint32_t size = 0;
    std::string md5;
    bool refused = false;
};

// The refused downloads remembered, the newest kept: a server that offers ever new broken patches cannot grow
// the file without end.
constexpr std::size_t max_refused_records = 64;

// An unreadable or missing store reads as empty.
std::vector<StoredPatch> read_patch_store();
bool write_patch_store(const std::vector<StoredPatch>& records);

// Replaces the record of the same file (an archive) or of the same id (a refusal) and writes the store; the
// downloader's thread and the start both come here, one at a time.
bool store_patch_record(const StoredPatch& record);

// Whether the store remembers this id with this hash as refused.
bool is_refused_download(const std::string& id, const std::string& md5);

} // namespace oxlin::kite::patches
