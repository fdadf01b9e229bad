/*
 * Keeps the process-wide table of installed patches and archive hashes, carries out file changes
 * put off to the next start, and fetches the patch list and the patches themselves. A downloader
 * starts a thread that parses the list, queues the deletion of withdrawn patches and then
 * publishes the result through an atomic flag. A download is written under a name of its own and
 * checked against its MD5; it then either becomes an archive at once or, when it replaces an
 * installed one, waits as a queued move. The tables are shared between threads and reached under
 * one lock.
 */
#include "oxlin_kite/app/patches.h"
#include "oxlin_kite/app/patches_testing.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include <curl/curl.h>
#include <pugixml.hpp>

#include "appframework/app/kite_app_base.h"
#include "kite_base/files/application_paths.h"
#include "kite_base/files/guid_text.h"
#include "kite_base/files/stored_files.h"
#include "oxlin/core/log.h"
#include "oxlin/crypt/md5.h"
#include "oxlin/files/file_system.h"
#include "oxlin/io/stream.h"
#include "oxlin/utils/string_list.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/app/patch_store.h"
#include "oxlin_kite/app/web_statistics.h"
#include "oxlin_kite/app/web_transfer.h"
#include "platform/debug/crash_stack.h"
#include "platform/files/paths.h"
#include "platform/win32.h"

namespace oxlin::kite::patches {

namespace {

LogChannel patches_log("oxlin.patches", log_info, 0);

// Atomic because the list thread reads it while another thread may set it; only
// testing::allow_plain_http changes it.
std::atomic<bool> plain_http_allowed{false};

web::TransferLimits patch_limits()
{
    web::TransferLimits limits;
    limits.https_only = !plain_http_allowed.load();
    return limits;
}

// The lock guards both containers. Hashes are keyed by the exact path string, so a lookup must
// spell the path as record_archive_hash was given it.
struct Tables {
    std::mutex lock;
    std::vector<PatchRecord> installed;
    std::map<std::string, std::string> hashes;
};

// Built on first use, which the language makes thread-safe, so it does not depend on the order in
// which static objects are initialised.
Tables& tables()
{
    static Tables the_tables;
    return the_tables;
}

// A name the delayed actions may touch: a plain file name inside the patch folder.
bool is_plain_file_name(const std::string& name)
{
    // An empty name would make folder + name the folder itself, and the colon test also stops
    // drive-relative names such as "C:a.pak".
    return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos;
}

std::string product_name()
{
    Kite::KiteAppBase* app = Kite::GetKiteApp();
    return app != nullptr ? app->mProductName : std::string();
}

} // namespace

// Returns a copy, so callers can loop over it without the lock and call functions that take the
// lock themselves.
std::vector<PatchRecord> installed_patches()
{
    std::lock_guard<std::mutex> guard(tables().lock);
    return tables().installed;
}

void register_installed_patch(const PatchRecord& record)
{
    // Posted before the lock is taken, so the tables are not held during the statistics call.
    // Records are appended without a check for duplicates.
    if (!record.id.empty())
        WebStatistics::instance().post_once("patch_" + record.id);
    std::lock_guard<std::mutex> guard(tables().lock);
    tables().installed.push_back(record);
}

std::string archive_hash(const std::string& path)
{
    std::lock_guard<std::mutex> guard(tables().lock);
    auto it = tables().hashes.find(path);
    return it == tables().hashes.end() ? std::string() : it->second;
}

// Ids become file names ("<id>.download", "<id>.tmp", "<id>.pak"), hence the narrow character set.
// "a-1.2" passes; ".a", "a..b" and "a/b" do not.
bool is_valid_patch_id(const std::string& id)
{
    if (id.empty() || id.find("..") != std::string::npos)
        return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(id[i]);
        const bool word =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
        if (!word && !(i > 0 && c == '.'))
            return false;
    }
    return true;
}

// Callers append file names directly to the result, so the trailing slash in the argument matters.
std::string patch_folder() { return make_user_data_path("patches/"); }

std::string file_md5(const std::string& path)
{
    // Failure by return value and failure by exception both come out as an empty string, so
    // callers need no handler.
    try {
        crypt::Md5 md5;
        if (!crypt::calculate_hash(path.c_str(), md5, 0))
            return std::string();
        return crypt::hex_digest(md5);
    } catch (const std::exception&) {
        return std::string();
    }
}

std::vector<DelayedAction> read_delayed_actions()
{
    std::vector<DelayedAction> actions;
    const bool ok = read_object_file(patch_folder() + "delayed_actions.bin", [&actions](io::IStream& stream) {
        io::read_list(stream, actions, [](io::IStream& s, DelayedAction& action) {
            s.read_pod<std::uint32_t>();
            io::read_string(s, action.source);
            io::read_string(s, action.target);
            s.read_pod(action.kind);
        });
    });
    // Actions read before the failure are dropped too: half a list could delete an old archive
    // without moving its replacement in.
    if (!ok)
        actions.clear();
    return actions;
}

// Replaces the whole list, so a caller that adds an action must read the list first and write it
// back with the addition.
bool write_delayed_actions(const std::vector<DelayedAction>& actions)
{
    return write_object_file(patch_folder() + "delayed_actions.bin", [&actions](io::OStream& stream) {
        io::write_list(stream, actions, [](io::OStream& s, const DelayedAction& action) {
            s.write_pod(std::uint32_t{0});
            io::write_chars(s, action.source);
            io::write_chars(s, action.target);
            s.write_pod(action.kind);
        });
    });
}

// Runs the queued actions in order, kind 0 deleting the source and kind 1 moving it over the
// target; other kinds do nothing. It belongs before the archives are loaded, while none of them is
// open yet.
void apply_delayed_actions()
{
    const std::string folder = patch_folder();
    const std::string file = folder + "delayed_actions.bin";
    if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    for (const DelayedAction& action : read_delayed_actions()) {
        // The target is checked only for a move, because a queued deletion leaves it empty.
        if (!is_plain_file_name(action.source) || (action.kind == 1 && !is_plain_file_name(action.target))) {
            patches_log << "Delayed action skipped: \"" << action.source << "\" -> \"" << action.target << "\""
                        << std::endl;
            continue;
        }
        if (action.kind == 0) {
            DeleteFileA((folder + action.source).c_str());
        } else if (action.kind == 1) {
            const std::string target = folder + action.target;
            create_parent_directories(target.c_str());
            MoveFileExA((folder + action.source).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
        }
    }
    // The list must go once it has been run, even if an action failed. Replacing "a.pak" queues a
    // deletion of "a.pak" and a move of "a.tmp" to it; a second run would delete the new archive
    // and find no "a.tmp" to move.
    DeleteFileA(file.c_str());
}

namespace {

struct FolderFile {
    std::string name;
    std::uint64_t size = 0;
};

// The plain files of the patch folder that match the pattern ("*.pak").
std::vector<FolderFile> patch_folder_files(const std::string& pattern)
{
    std::vector<FolderFile> files;
    WIN32_FIND_DATAA data{};
    HANDLE search = FindFirstFileA((patch_folder() + pattern).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    do {
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. High 1 and low 0 give 4294967296 bytes.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            files.push_back({data.cFileName, (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow});
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return files;
}

} // namespace

// Belongs after apply_delayed_actions, which still needs the queued ".tmp" files, and before any
// download starts, whose ".download" file would pass for a leftover.
void remove_unfinished_downloads()
{
    // Nothing moves a ".tmp" once the delayed actions ran: it is a replacement whose actions were lost, or a
    // whole-file write cut short.
    for (const char* pattern : {"*.download", "*.tmp"}) {
        for (const FolderFile& file : patch_folder_files(pattern)) {
            patches_log << "Unfinished download removed: " << file.name << std::endl;
            DeleteFileA((patch_folder() + file.name).c_str());
        }
    }
}

// An installed patch without a hash counts as current whatever the server offers. With a hash it
// blocks only the same hash, so id "a" installed with another MD5 is wanted as a replacement.
bool is_wanted(const PatchRecord& offered)
{
    for (const PatchRecord& installed : installed_patches())
        if (installed.id == offered.id && (installed.md5.empty() || installed.md5 == offered.md5))
            return false;
    return !is_refused_download(offered.id, offered.md5);
}

std::string read_or_make_install_id()
{
    const std::string path = make_user_data_path("guid_path/guid.bin");
    std::string id;
    const bool ok = read_object_file(path, [&id](io::IStream& stream) {
        stream.read_pod<std::uint32_t>();
        io::read_string(stream, id);
    });
    // An empty stored id counts as missing. The write below is not checked: if it fails, the new
    // id still serves this run and the next start makes another.
    if (ok && !id.empty())
        return id;
    id = new_guid_text();
    write_object_file(path, [&id](io::OStream& stream) {
        stream.write_pod(std::uint32_t{0});
        io::write_chars(stream, id);
    });
    return id;
}

PatchesDownloader::PatchesDownloader(const std::string& url_list, const std::string& publisher,
                                     const std::string& edition, const std::string& language)
    : url_list_(url_list), language_(language), edition_(edition), publisher_(publisher),
      install_id_(read_or_make_install_id())
{
    // Started in the body, after the initialiser list, because the thread reads the members set
    // there, including the install id.
    thread_ = std::thread([this] {
        platform::debug::prepare_thread_for_crash();
        fetch_patch_list();
    });
}

PatchesDownloader::~PatchesDownloader()
{
    // The flag is set before the join because the list transfer holds its address. The join is
    // required: the thread uses this object, and destroying a joinable std::thread terminates the
    // program.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
}

// The list thread fills offered_ without a lock, so an index is meaningful only once
// list_received_ has been seen as true.
const PatchRecord& PatchesDownloader::patch_at(std::size_t index) const
{
    if (index >= offered_.size())
        throw std::out_of_range("invalid vector<T> subscript");
    return offered_[index];
}

// Eight fields joined by semicolons. A missing application object leaves its field empty but keeps
// the separator, so the later fields hold their positions.
std::string PatchesDownloader::user_agent() const
{
    return install_id_ + ";" + product_name() + ";" + publisher_ + ";" + App::patch_protocol_version + ";" +
           App::build_text + ";" + App::revision_text() + ";" + edition_ + ";" + language_;
}

void PatchesDownloader::fetch_patch_list()
{
    std::vector<std::string> urls;
    split_list(url_list_, urls);
    // Empty pieces are dropped first, so that the random choice below cannot land on one and the
    // emptiness test guards the modulo against zero.
    urls.erase(std::remove(urls.begin(), urls.end(), std::string()), urls.end());
    // Without an address there is nothing to ask: the list is invalid, and received all the same.
    web::TransferLimits limits = patch_limits();
    limits.max_body_bytes = max_patch_list_bytes;
    const std::string body =
        urls.empty() ? std::string() : web::get_text(urls[std::rand() % urls.size()], user_agent(), &stopping_, limits);
    on_patch_list(body);
}

void PatchesDownloader::on_patch_list(const std::string& body)
{
    list_valid_ = parse_patch_list(body);
    // Only a valid list may withdraw patches: after a failed transfer nothing is offered, and
    // every installed patch with a hash would be queued for deletion.
    if (list_valid_)
        queue_withdrawn_patches();
    // Stored last with release order, so a reader that loads true with acquire also sees
    // list_valid_ and offered_ complete.
    list_received_.store(true, std::memory_order_release);
}

bool PatchesDownloader::parse_patch_list(const std::string& body)
{
    if (body.empty())
        return false;
    pugi::xml_document document;
    if (!document.load_buffer(body.data(), body.size()))
        return false;
    const double version = std::atof(App::patch_protocol_version);
    for (const pugi::xpath_node& selected : document.select_nodes("root/patches")) {
        const pugi::xml_node patch = selected.node();
        std::vector<std::string> languages;
        split_list(patch.attribute("languages").value(), languages);
        if (std::find(languages.begin(), languages.end(), language_) == languages.end())
            continue;
        // Versions compare as decimal numbers: at 1.5 an entry for 1.4 passes and one for 1.6 is
        // skipped. A missing attribute reads as 0.
        if (!(version >= std::atof(patch.attribute("game_version").value())))
            continue;
        PatchRecord record;
        record.id = patch.attribute("id").value();
        if (!is_valid_patch_id(record.id)) {
            patches_log << "Patch id refused: \"" << record.id << "\"" << std::endl;
            continue;
        }
        // Missing or non-numeric text gives 0, which download_patch later refuses.
        record.patch_size =
            static_cast<std::uint32_t>(std::strtoul(patch.attribute("patch_size").value(), nullptr, 10));
        record.url = patch.attribute("url").value();
        record.md5 = patch.attribute("md5").value();
        offered_.push_back(record);
    }
    // Valid means well-formed: a document from which no patch was selected still counts, with
    // nothing offered.
    return true;
}

void PatchesDownloader::queue_withdrawn_patches()
{
    create_directories(patch_folder().c_str());
    for (const PatchRecord& installed : installed_patches()) {
        // The loader sets the file name only together with the hash, so a record without a hash
        // names nothing to delete.
        if (installed.md5.empty())
            continue;
        // offered_ holds only entries that passed the language, version and id checks, so a patch
        // now listed for other languages alone counts as withdrawn.
        const bool offered = std::any_of(offered_.begin(), offered_.end(),
                                         [&installed](const PatchRecord& r) { return r.id == installed.id; });
        if (offered)
            continue;
        // Deletion waits for the next start because the archive may be open now. The list is read
        // back each time so that actions queued earlier are kept.
        std::vector<DelayedAction> actions = read_delayed_actions();
        actions.push_back({installed.file, std::string(), 0});
        write_delayed_actions(actions);
    }
}

namespace {

// State shared with the curl write callback. The file is opened when the first bytes arrive, so a
// response without a body creates none.
struct DownloadFile {
    std::string path;
    std::FILE* file = nullptr;
    bool failed = false;
    std::uint64_t received = 0;
    std::uint64_t limit = 0;
};

std::size_t write_download(char* data, std::size_t size, std::size_t count, void* target)
{
    auto* out = static_cast<DownloadFile*>(target);
    // The room left is limit - min(limit, received), which cannot wrap below zero: with a limit of
    // 1000 and 900 received, a block of 100 passes and one of 101 fails.
    const std::size_t n = size * count;
    // Counted as the bytes arrive, before they reach the disk: a server that sends more than the list declared is
    // cut off at once.
    if (n > out->limit - std::min(out->limit, out->received)) {
        out->failed = true;
        // Returning a count other than the one offered makes curl abort the transfer; a short
        // fwrite below has the same effect.
        return 0;
    }
    if (out->file == nullptr) {
        out->file = std::fopen(platform::native_path(out->path).c_str(), "wb");
        if (out->file == nullptr) {
            out->failed = true;
            return 0;
        }
    }
    out->received += n;
    return std::fwrite(data, 1, n, out->file);
}

} // namespace

// Returns true when the archive is in place or its replacement is queued. The size, refusal and
// total checks come before the transfer, so a patch that fails them costs no traffic.
bool PatchesDownloader::download_patch(std::size_t index, const boost::function<bool(float)>& progress)
{
    const PatchRecord record = patch_at(index);
    if (record.patch_size == 0 || record.patch_size > max_patch_bytes) {
        patches_log << "Patch \"" << record.id << "\" refused: its size " << record.patch_size
                    << " is missing or past the limit" << std::endl;
        return false;
    }
    if (is_refused_download(record.id, record.md5)) {
        patches_log << "Patch \"" << record.id << "\" not asked for: the same download was refused before" << std::endl;
        return false;
    }
    const std::vector<PatchRecord> installed = installed_patches();
    // Only an installed patch with a hash is replaced; one without is not taken as a file in the
    // patch folder.
    auto same = std::find_if(installed.begin(), installed.end(),
                             [&record](const PatchRecord& r) { return r.id == record.id && !r.md5.empty(); });
    // What the folder holds but the archive this one replaces, with this one at its declared size.
    std::size_t archives = 1;
    std::uint64_t bytes = record.patch_size;
    for (const FolderFile& file : patch_folder_files("*.pak")) {
        // With "a.pak" of 10 MB and "b.pak" of 20 MB, replacing "a" by 15 MB counts 2 archives and
        // 35 MB, not 3 and 45.
        if (same != installed.end() && file.name == same->file)
            continue;
        ++archives;
        bytes += file.size;
    }
    if (archives > max_patch_count || bytes > max_total_patch_bytes) {
        patches_log << "Patch \"" << record.id << "\" not asked for: with it the patches would be " << archives
                    << " archives of " << bytes << " bytes, past " << max_patch_count << " of " << max_total_patch_bytes
                    << std::endl;
        return false;
    }
    const std::string folder = patch_folder();
    // A file of its own: a failed download must not touch "<id>.tmp", which a replacement queued earlier may be.
    DownloadFile download;
    download.path = folder + record.id + ".download";
    download.limit = record.patch_size;
    create_parent_directories(download.path.c_str());

    bool ok = false;
    {
        web::Transfer transfer(&stopping_, patch_limits());
        if (transfer.handle() != nullptr) {
            curl_easy_setopt(transfer.handle(), CURLOPT_URL, record.url.c_str());
            // Makes a status of 400 or above a failure, so that an error page is not saved as the
            // patch.
            curl_easy_setopt(transfer.handle(), CURLOPT_FAILONERROR, 1L);
            // Stops early when the server announces too large a length; the count in
            // write_download covers a server that announces none.
            curl_easy_setopt(transfer.handle(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(download.limit));
            curl_easy_setopt(transfer.handle(), CURLOPT_WRITEFUNCTION, &write_download);
            curl_easy_setopt(transfer.handle(), CURLOPT_WRITEDATA, &download);
            if (progress)
                transfer.set_progress(progress);
            ok = transfer.perform();
        }
        // Closing flushes the last buffered bytes, so a full disk may show only here. It must also
        // come before the file is hashed and moved.
        if (download.file != nullptr && std::fclose(download.file) != 0)
            ok = false;
    }
    const auto refuse = [&download] {
        DeleteFileA(download.path.c_str());
        return false;
    };
    // The hash is computed only after a complete transfer and compared as text, so the case of its
    // letters counts.
    if (!ok || download.failed || file_md5(download.path) != record.md5)
        return refuse();

    // Records the bytes received, not the declared size, because the start compares the record
    // with the real file. The cast loses nothing: the limit came from a 32-bit size.
    const auto stored = [&record, &download](const std::string& file) {
        return StoredPatch{record.id, file, static_cast<std::uint32_t>(download.received), record.md5, false};
    };
    if (same != installed.end()) {
        // The installed archive may be open: the new one replaces it at the next start.
        const std::string tmp = folder + record.id + ".tmp";
        if (!MoveFileExA(download.path.c_str(), tmp.c_str(), MOVEFILE_REPLACE_EXISTING))
            return refuse();
        std::vector<DelayedAction> actions = read_delayed_actions();
        // The order matters: the old archive is deleted first, then the ".tmp" takes its name.
        // Reversed, the deletion would remove the new archive.
        actions.push_back({same->file, std::string(), 0});
        actions.push_back({record.id + ".tmp", same->file, 1});
        if (!write_delayed_actions(actions)) {
            // Without the queued actions nothing would ever move this file, so it goes now.
            DeleteFileA(tmp.c_str());
            return false;
        }
        // The record holds once the move is done; until then the start finds the old bytes under the name and
        // removes them as not what was downloaded, and the patch is downloaded again.
        store_patch_record(stored(same->file));
        // The installed table is left alone, since the old archive stays in use until the next
        // start.
        WebStatistics::instance().post("patch_" + record.id + "&action=replaced");
        return true;
    }
    const std::string pak = folder + record.id + ".pak";
    if (!MoveFileExA(download.path.c_str(), pak.c_str(), MOVEFILE_REPLACE_EXISTING))
        return refuse();
    store_patch_record(stored(record.id + ".pak"));
    if (!record.id.empty())
        WebStatistics::instance().post_once("patch_" + record.id);
    {
        // Listed at once, so is_wanted turns down the same download for the rest of this run. The
        // pak layer is not touched here.
        std::lock_guard<std::mutex> guard(tables().lock);
        tables().installed.push_back(record);
    }
    WebStatistics::instance().post("patch_" + record.id + "&action=installed");
    return true;
}

// Must precede load_archive for the same path, which fills the installed record from this table;
// without a hash the patch could be neither withdrawn nor replaced.
void record_archive_hash(const std::string& path, const std::string& md5)
{
    std::lock_guard<std::mutex> guard(tables().lock);
    tables().hashes[path] = md5;
}

namespace testing {

// Leaves the plain HTTP flag as it is, so a test that allowed it must reset it separately.
void reset_patch_tables()
{
    std::lock_guard<std::mutex> guard(tables().lock);
    tables().installed.clear();
    tables().hashes.clear();
}

// Applies to transfers begun afterwards, since each one takes its limits when it is set up.
void allow_plain_http(bool allowed) { plain_http_allowed.store(allowed); }

} // namespace testing

} // namespace oxlin::kite::patches
