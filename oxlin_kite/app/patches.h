#pragma once
// Content patches: pak archives of replacement data and XML documents. The downloader asks a patch server which
// patches exist for this language and game version and downloads single patches into the per-user folder,
// checking each by its MD5 text; a patch that replaces an archive in use, or one the server withdrew, is moved or
// deleted by the delayed actions at the next start; load_patches adds every patch archive to the pak layer at
// start-up and makes the XML documents a patch carries overlays of the base documents.
//
// Names from the server never become paths unchecked: a patch id must be a plain file name, and the delayed
// actions touch nothing outside the patch folder. The list and the patches come only over https with the
// server's certificate verified, and nothing is redirected; the list is at most max_patch_list_bytes, and a patch
// at most the size its list declares and never more than max_patch_bytes, counted as the bytes arrive. A patch
// arrives in a file of its own ("<id>.download") and replaces nothing until every check has passed; a patch that
// fails one leaves nothing behind. Transfers give up on a stalled server; the downloader's destructor stops a
// transfer still running.
//
// The patches together are bounded in number and in bytes (max_patch_count, max_total_patch_bytes): a download
// that would take them past either is not asked for, and at the start the archives past either are removed, as
// are those that differ from what was downloaded (patch_store.h) and those the pak layer refuses, so that none
// stays to be read again at every start. A download cut short ("<id>.download") and a replacement that no delayed
// action moved ("<id>.tmp") are removed at the next start too.
//
// The MD5 text comes from the same server in the same list: it finds a patch cut short or damaged on the way, but
// it proves nothing about who made the patch. That rests on https alone (and on the server not being taken over).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <boost/function.hpp>

namespace oxlin::kite::patches {

// The largest patch list and the largest patch archive the downloader accepts.
constexpr std::size_t max_patch_list_bytes = 1u << 20;
constexpr std::uint32_t max_patch_bytes = 256u << 20;
// Every archive is hashed whole and opened at every start and holds its mapping and its entries for the whole
// run: the bytes bound what a start reads, the count what it keeps open. A server offers a handful of patches
// for a language; 32 leaves room for years of them.
constexpr std::size_t max_patch_count = 32;
constexpr std::uint64_t max_total_patch_bytes = 512ull << 20;

struct PatchRecord {
    std::string id;
    std::wstring name;
    std::wstring desc;
    std::uint32_t patch_size = 0;
    std::string url;
    // The server's MD5 text, or the installed archive's; may be empty.
    std::string md5;
    // The installed archive's file name without folder; may be empty.
    std::string file;
};

// kind 0 deletes the source, 1 moves the source to the target; both relative to the patch folder.
struct DelayedAction {
    std::string source;
    std::string target;
    std::uint32_t kind = 0;
};

// A snapshot of the installed patches (the table is shared with the background downloader's thread).
std::vector<PatchRecord> installed_patches();
// The once-only statistics event "patch_<id>" (for an id), then the record joins the table.
void register_installed_patch(const PatchRecord& record);
// The MD5 texts of the archives load_patches met, by the path it added them under; empty when none.
std::string archive_hash(const std::string& path);
void record_archive_hash(const std::string& path, const std::string& md5);

// An id from the server that may name a file: [A-Za-z0-9_-][A-Za-z0-9._-]* without "..".
bool is_valid_patch_id(const std::string& id);
// The per-user patch folder ("patches/" under it), with a trailing separator.
std::string patch_folder();
// The delayed-actions file of the patch folder; an unreadable file reads as empty.
std::vector<DelayedAction> read_delayed_actions();
bool write_delayed_actions(const std::vector<DelayedAction>& actions);
// Carries out and deletes the delayed actions; actions whose names would leave the patch folder are skipped.
void apply_delayed_actions();
// After the delayed actions at the start: removes the downloads cut short and the replacements left unmoved.
void remove_unfinished_downloads();

// Whether an offered patch is still to be downloaded: not when an installed patch has its id and either no hash
// or the same one, nor when the same download (id and hash) was refused as no archive before.
bool is_wanted(const PatchRecord& offered);

// The 16-character MD5 text of a file; empty when it cannot be read.
std::string file_md5(const std::string& path);

// At start-up: adds every patch archive to the pak layer, registers the patches whose game version fits and
// makes their XML documents overlays of the base documents.
void load_patches(const std::string& language);

class PatchesDownloader {
public:
    // Reads or makes the install id and starts the worker, which asks one server of the ";"-separated list.
    PatchesDownloader(const std::string& url_list, const std::string& publisher, const std::string& edition,
                      const std::string& language);
    // Stops a transfer still running and waits for the worker.
    virtual ~PatchesDownloader();
    PatchesDownloader(const PatchesDownloader&) = delete;
    PatchesDownloader& operator=(const PatchesDownloader&) = delete;

    bool is_list_received() const { return list_received_.load(std::memory_order_acquire); }
    bool is_list_valid() const { return list_valid_; }
    // Only once the list is received.
    std::size_t patch_count() const { return offered_.size(); }
    // Beyond the list: std::out_of_range "invalid vector<T> subscript".
    const PatchRecord& patch_at(std::size_t index) const;
    // Downloads one offered patch (on the caller's thread); progress (may be empty) is told downloaded / total
    // and stops the download by answering true. True when the patch was stored. A patch whose list gives no size,
    // one past max_patch_bytes, or one that would take the patches past their bounds is not asked for.
    bool download_patch(std::size_t index, const boost::function<bool(float)>& progress);

    const std::string& install_id() const { return install_id_; }
    // The User-Agent of the list request.
    std::string user_agent() const;

protected:
    // Parses a reply into offered; false for an empty or malformed one.
    bool parse_patch_list(const std::string& body);
    void on_patch_list(const std::string& body);

private:
    void fetch_patch_list();
    void queue_withdrawn_patches();

    std::vector<PatchRecord> offered_;
    std::string url_list_;
    bool list_valid_ = false;
    std::string language_;
    std::string edition_;
    std::string publisher_;
    std::string install_id_;
    std::atomic<bool> list_received_{false};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// The install id of "guid_path/guid.bin" in the per-user folder, made (and written) when missing or unreadable.
std::string read_or_make_install_id();

} // namespace oxlin::kite::patches
