/*
 * Keeps the Windows registry as an XML tree in memory, read from one file on first use and written
 * back whole when a change alters it. The Reg functions turn names into UTF-8 and pass them to
 * shared helpers, which take the lock, load the tree, look up the handle and find the node.
 * Changes run inside change_tree, which saves them or takes them back. A handle stores a path of
 * names and no node, so it survives the tree being replaced. RegistryWriteHold puts off the writes
 * of a group of changes until the last hold ends.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <fcntl.h>
#include <signal.h>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "platform/files/paths.h"
#include "platform/registry/registry_file.h"
#include "platform/registry/registry_file_testing.h"
#include "platform/registry/registry_values.h"
#include "platform/core/encoding.h"
#include "platform/win32/registry.h"

namespace fs = std::filesystem;

namespace platform {

std::string registry_file_path() { return config_root() + "/Oxlinworks/registry.xml"; }

namespace {

using namespace registry_values;

// ---- names ----

bool same_name(const char* stored, const std::string& wanted) { return same_name_ignoring_case(stored, wanted); }

// Empty parts are dropped, so leading, trailing and doubled backslashes do not matter:
// \Software\\App gives "Software" and "App". An empty path gives no parts, which callers take as
// the key itself.
std::vector<std::string> split_path(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// Matching the element as well as the name lets a key and a value of the same name live under one
// parent. Without a match the null node returned tests as false.
pugi::xml_node find_child(pugi::xml_node parent, const char* element, const std::string& name)
{
    for (pugi::xml_node child : parent.children(element))
        if (same_name(child.attribute("name").value(), name))
            return child;
    return {};
}

// ---- the cached tree and its file ----

// Text values keep their line ends and whitespace exactly as written.
constexpr unsigned kParseOptions = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;

// The lock guards these fields and also the handle table, the next handle number and the midway
// hook, which are kept outside the structure.
struct Registry {
    std::mutex lock;
    bool loaded = false;
    // While writes are held, changes only mark the tree; the last hold's end writes it once.
    int held = 0;
    // True while the tree holds changes that the file does not have yet.
    bool dirty = false;
    int writes = 0;
    std::string path;
    pugi::xml_document doc;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Keeps the unreadable file, which the next save would otherwise replace. The first free name is
// taken: ".bad", then ".bad.2", ".bad.3" and so on up to ".bad.999".
void move_aside(const std::string& path)
{
    std::error_code ec;
    std::string target = path + ".bad";
    for (int n = 2; fs::exists(target, ec) && n < 1000; ++n)
        target = path + ".bad." + std::to_string(n);
    fs::rename(path, target, ec);
    std::fprintf(stderr, "registry: %s could not be read and was moved to %s; starting empty\n", path.c_str(),
                 target.c_str());
}

// The temporaries of processes that were killed while writing ("registry.xml.tmp" + their id) would pile up:
// those of processes no longer running go when the file is first read. Only plain files are removed.
void remove_stale_temporaries(const std::string& path)
{
    const fs::path file(path);
    const std::string prefix = file.filename().string() + ".tmp";
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        // Only a pure number of at most nine digits is taken for a process id, which also keeps
        // std::stol and pid_t within range; a name ending in ".tmp12ab" is left alone.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
            continue;
        const pid_t owner = static_cast<pid_t>(std::stol(digits));
        std::error_code status_error;
        // symlink_status looks at the link itself, so a link to a plain file is not taken for one.
        if (owner == getpid() || !fs::is_regular_file(it->symlink_status(status_error)))
            continue;
        // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone proves
        // it gone; EPERM, for instance, means it runs under another user, so its temporary stays.
        if (::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        std::error_code gone;
        fs::remove(it->path(), gone);
    }
}

// Called with the lock held.
void ensure_loaded(Registry& r)
{
    if (r.loaded)
        return;
    // Set before the reading, so a file that cannot be read is tried once and the run goes on with
    // an empty tree.
    r.loaded = true;
    r.path = registry_file_path();
    remove_stale_temporaries(r.path);
    r.doc.reset();
    std::error_code ec;
    if (fs::exists(r.path, ec)) {
        pugi::xml_parse_result result = r.doc.load_file(r.path.c_str(), kParseOptions);
        // Well-formed XML with another root element is treated like a broken file. The reset drops
        // whatever the parser had built, so that the check below finds no root and adds a fresh
        // one.
        if (!result || std::strcmp(r.doc.document_element().name(), "registry") != 0) {
            r.doc.reset();
            move_aside(r.path);
        }
    }
    if (!r.doc.document_element())
        r.doc.append_child("registry");
}

// Gives both the file's content and the measure by which change_tree compares two trees.
std::string text_of(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

// save runs this between the two halves of the file. It is read and replaced with the registry's
// lock held, so a hook that calls a Reg function would wait for itself.
std::function<void()>& write_midway_hook()
{
    static std::function<void()> hook;
    return hook;
}

LSTATUS error_from(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    default:
        return ERROR_WRITE_FAULT;
    }
}

// Writes the whole tree next to the file and renames it into place.
LSTATUS save(Registry& r)
{
    std::error_code ec;
    fs::create_directories(fs::path(r.path).parent_path(), ec);
    // The temporary lies in the same folder because a rename replaces a file in one step only
    // within a file system. The process id keeps two running programs off each other's temporary.
    const std::string temp = r.path + ".tmp" + std::to_string(getpid());
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return error_from(errno);
    const std::string text = text_of(r.doc);
    // The text goes out in two halves, the first one flushed, so that the hook sees a half-written
    // temporary while the real file is still whole.
    const std::size_t half = text.size() / 2;
    bool written = std::fwrite(text.data(), 1, half, f) == half && std::fflush(f) == 0;
    if (write_midway_hook())
        write_midway_hook()();
    written = written && std::fwrite(text.data() + half, 1, text.size() - half, f) == text.size() - half;
    int err = 0;
    // The data has to be on the disk before the rename; otherwise a power cut could leave the real
    // name on an incomplete file. An errno of 0 is turned into EIO, so that a failure is not taken
    // for success.
    if (!written || std::fflush(f) != 0 || fsync(fileno(f)) != 0)
        err = errno ? errno : EIO;
    // fclose runs whatever went wrong before, so the stream is released; its own error counts only
    // when there was none earlier.
    if (std::fclose(f) != 0 && !err)
        err = errno ? errno : EIO;
    if (!err && std::rename(temp.c_str(), r.path.c_str()) != 0)
        err = errno ? errno : EIO;
    // Until the rename succeeds the old file is untouched, so removing the temporary undoes
    // everything.
    if (err) {
        std::remove(temp.c_str());
        return error_from(err);
    }
    ++r.writes;
    // The rename is on the disk only once the folder is.
    const int folder = ::open(fs::path(r.path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return ERROR_SUCCESS;
}

// Runs a change of the tree and saves it; when the change or the save fails the tree is left as it was.
template <class Change>
LSTATUS change_tree(Registry& r, Change change)
{
    // The copy serves twice: to tell whether the change altered anything, and to restore the tree
    // after a failure. Restoring rebuilds the document, so nodes found before the call must not be
    // used after a failed one.
    pugi::xml_document backup;
    backup.reset(r.doc);
    LSTATUS status = change();
    // Setting a value to what it holds already changes nothing on the disk: the file is written only when the
    // tree differs, not on every start that writes its settings back.
    const bool changed = status == ERROR_SUCCESS && text_of(r.doc) != text_of(backup);
    // Under a hold the change stays in memory and counts as done; a write that fails shows only
    // when the hold ends. An earlier change keeps dirty set even when this one altered nothing.
    if (status == ERROR_SUCCESS && r.held > 0) {
        r.dirty = r.dirty || changed;
        return ERROR_SUCCESS;
    }
    // A tree left dirty is saved even when this change altered nothing. Say A was set under a hold
    // whose write failed, and B is set later: this save writes both. If it fails too, B is taken
    // back, while A stays in memory and dirty stays true.
    if (changed || (status == ERROR_SUCCESS && r.dirty))
        status = save(r);
    if (status == ERROR_SUCCESS)
        r.dirty = false;
    else
        r.doc.reset(backup);
    return status;
}

// ---- key handles ----

struct OpenKey {
    // The root's name as hive_of spells it; together with the path it finds the key anew on each
    // use.
    std::string hive;
    std::vector<std::string> path; // names as stored
    // The rights given on opening, which open_key_node compares with what a call needs.
    REGSAM access = 0;
};

std::map<UINT_PTR, OpenKey>& open_keys()
{
    static std::map<UINT_PTR, OpenKey> keys;
    return keys;
}
// Handle numbers rise by 4 and are not handed out again after closing, so a stale handle is
// refused and does not name a newer key.
UINT_PTR g_next_key = 0x2000;

// Root keys are constants and never enter the handle table, so key_of and RegCloseKey ask here
// before looking there. Null means the key is not one of these four.
const char* hive_of(HKEY key)
{
    if (key == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    if (key == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    if (key == HKEY_USERS)
        return "HKEY_USERS";
    return nullptr;
}

// The key a handle names, or nothing when the handle is not open.
std::optional<OpenKey> key_of(HKEY key)
{
    if (const char* hive = hive_of(key))
        return OpenKey{hive, {}, KEY_ALL_ACCESS};
    auto& keys = open_keys();
    auto it = keys.find(reinterpret_cast<UINT_PTR>(key));
    if (it == keys.end())
        return std::nullopt;
    return it->second;
}

HKEY add_key(OpenKey key)
{
    const UINT_PTR value = g_next_key;
    g_next_key += 4;
    open_keys().emplace(value, std::move(key));
    return reinterpret_cast<HKEY>(value);
}

REGSAM effective_access(REGSAM access)
{
    // The two WOW64 flags choose a view of the registry and are no rights; there is one tree here,
    // so they are dropped.
    access &= ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    return (access & MAXIMUM_ALLOWED) ? KEY_ALL_ACCESS : access;
}

// The element of a key; with create, missing elements are made (the hive's included). Null when absent.
pugi::xml_node locate(Registry& r, const OpenKey& key, bool create)
{
    pugi::xml_node root = r.doc.document_element();
    pugi::xml_node node = find_child(root, "hive", key.hive);
    if (!node) {
        if (!create)
            return {};
        node = root.append_child("hive");
        node.append_attribute("name") = key.hive.c_str();
    }
    for (const std::string& part : key.path) {
        pugi::xml_node child = find_child(node, "key", part);
        if (!child) {
            if (!create)
                return {};
            // The first creation fixes the spelling of a name; later lookups ignore case and find
            // this element.
            child = node.append_child("key");
            child.append_attribute("name") = part.c_str();
        }
        node = child;
    }
    return node;
}

// The key element of an open handle: ERROR_KEY_DELETED when its key has gone since it was opened. The hive
// itself always exists, even before anything is written under it.
LSTATUS resolve(Registry& r, const OpenKey& key, pugi::xml_node& node)
{
    node = locate(r, key, false);
    // Success with a null node means a root key under which nothing has been written yet, so
    // callers that only read have to test the node.
    if (node || key.path.empty())
        return ERROR_SUCCESS;
    return ERROR_KEY_DELETED;
}

// ---- operations on UTF-8 names ----

LSTATUS open_or_create(HKEY parent, const char* sub_key, REGSAM access, bool create, PHKEY result, LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    ensure_loaded(r);
    std::optional<OpenKey> base = key_of(parent);
    if (!base)
        return ERROR_INVALID_HANDLE;
    pugi::xml_node node;
    if (LSTATUS status = resolve(r, *base, node); status != ERROR_SUCCESS)
        return status;

    // The new handle starts from the parent's stored path, but its rights are those asked for now
    // and not the parent's.
    OpenKey key{base->hive, base->path, effective_access(access)};
    bool created = false;
    const std::vector<std::string> parts = split_path(sub_key ? sub_key : "");
    std::vector<std::string> missing;
    // Follows the path as far as it exists and takes over the stored spelling. The first missing
    // part ends the walk and is added with all that follow it: with only Software stored, creating
    // software\App\Main gives Software, App, Main. Under an unwritten root key the node is null,
    // so the first part is already missing.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        pugi::xml_node child = node ? find_child(node, "key", parts[i]) : pugi::xml_node();
        if (child) {
            key.path.push_back(child.attribute("name").value());
            node = child;
        } else {
            if (!create)
                return ERROR_FILE_NOT_FOUND;
            key.path.insert(key.path.end(), parts.begin() + static_cast<std::ptrdiff_t>(i), parts.end());
            created = true;
            break;
        }
    }
    if (created) {
        // The handle is made only after this succeeds, so a failed save leaves neither a new key
        // nor an open handle. Outside a hold the key is in the file before the caller gets it.
        LSTATUS status = change_tree(r, [&] {
            locate(r, key, true);
            return static_cast<LSTATUS>(ERROR_SUCCESS);
        });
        if (status != ERROR_SUCCESS)
            return status;
    }
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = add_key(std::move(key));
    return ERROR_SUCCESS;
}

// Checks that an open key allows the access asked for and finds its node (null when the key is not in the tree).
// The caller holds the registry's lock.
LSTATUS open_key_node(Registry& r, HKEY key_handle, REGSAM access, std::optional<OpenKey>& key, pugi::xml_node& node)
{
    ensure_loaded(r);
    key = key_of(key_handle);
    if (!key)
        return ERROR_INVALID_HANDLE;
    // One shared bit is enough to pass; find_value, set_value and delete_value each ask for a
    // single right.
    if (!(key->access & access))
        return ERROR_ACCESS_DENIED;
    return resolve(r, *key, node);
}

// Finds a value of an open key for reading.
LSTATUS find_value(HKEY key_handle, const char* name, Value& out)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    std::optional<OpenKey> key;
    pugi::xml_node node;
    if (LSTATUS status = open_key_node(r, key_handle, KEY_QUERY_VALUE, key, node); status != ERROR_SUCCESS)
        return status;
    // A null name and an empty one both mean the key's default value, which is stored under the
    // empty name.
    pugi::xml_node value = node ? find_child(node, "value", name ? name : "") : pugi::xml_node();
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    std::optional<Value> v = read_value(value);
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    out = std::move(*v);
    return ERROR_SUCCESS;
}

LSTATUS set_value(HKEY key_handle, const char* name, const Value& v)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    std::optional<OpenKey> key;
    pugi::xml_node node;
    if (LSTATUS status = open_key_node(r, key_handle, KEY_SET_VALUE, key, node); status != ERROR_SUCCESS)
        return status;
    const std::string value_name = name ? name : "";
    return change_tree(r, [&] {
        // The handle's own key is known to exist, as a deleted one was refused above; creating
        // matters for a root key whose element has not been made yet.
        pugi::xml_node parent = locate(r, *key, true);
        pugi::xml_node value = find_child(parent, "value", value_name);
        if (!value) {
            value = parent.append_child("value");
            value.append_attribute("name") = value_name.c_str();
        }
        write_value(value, v);
        return static_cast<LSTATUS>(ERROR_SUCCESS);
    });
}

LSTATUS delete_value(HKEY key_handle, const char* name)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    std::optional<OpenKey> key;
    pugi::xml_node node;
    if (LSTATUS status = open_key_node(r, key_handle, KEY_SET_VALUE, key, node); status != ERROR_SUCCESS)
        return status;
    pugi::xml_node value = node ? find_child(node, "value", name ? name : "") : pugi::xml_node();
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    return change_tree(r, [&] {
        // The backup copy made by change_tree leaves this node valid: it belongs to the live tree.
        value.parent().remove_child(value);
        return static_cast<LSTATUS>(ERROR_SUCCESS);
    });
}

LSTATUS delete_key(HKEY parent, const char* sub_key)
{
    if (!sub_key)
        return ERROR_INVALID_PARAMETER;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    ensure_loaded(r);
    std::optional<OpenKey> base = key_of(parent);
    if (!base)
        return ERROR_INVALID_HANDLE;
    OpenKey key = *base;
    for (const std::string& part : split_path(sub_key))
        key.path.push_back(part);
    // An empty sub-key names the parent handle's own key, which may be deleted that way. The path
    // stays empty only when that handle is a root key.
    if (key.path.empty())
        return ERROR_ACCESS_DENIED; // a root key cannot be deleted
    pugi::xml_node node = locate(r, key, false);
    if (!node)
        return ERROR_FILE_NOT_FOUND;
    // A key goes only when it has no sub-keys; its values go with it. Handles still open on it
    // then get ERROR_KEY_DELETED from resolve, until a key of that path is made again.
    if (node.child("key"))
        return ERROR_ACCESS_DENIED;
    return change_tree(r, [&] {
        node.parent().remove_child(node);
        return static_cast<LSTATUS>(ERROR_SUCCESS);
    });
}

std::string narrow_key(LPCWSTR text) { return text ? wide_to_utf8(text) : std::string(); }

// Wide sub-key and value names: null stays null.
struct NarrowName {
    explicit NarrowName(LPCWSTR w) : is_null(!w), text(narrow_key(w)) {}
    // The pointer is good as long as the object lives. In a call such as open_or_create(key,
    // NarrowName(sub_key).get(), ...) the temporary lasts until the call has returned.
    const char* get() const { return is_null ? nullptr : text.c_str(); }
    bool is_null;
    std::string text;
};

} // namespace

// Holds may nest or overlap, since only their number matters; the end of an inner one writes
// nothing.
RegistryWriteHold::RegistryWriteHold()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    ++r.held;
}

RegistryWriteHold::~RegistryWriteHold()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    // Lowers the count first, so the last hold finds 0 here and writes, provided something changed
    // in the meantime.
    if (--r.held > 0 || !r.dirty)
        return;
    const LSTATUS status = save(r);
    if (status == ERROR_SUCCESS) {
        r.dirty = false;
        return;
    }
    // The values stay in memory for the run and go with the next write that succeeds.
    std::fprintf(stderr, "registry: the settings could not be written to %s (error %ld)\n", r.path.c_str(),
                 static_cast<long>(status));
}

namespace testing {
// Drops the tree together with its unsaved changes, so the next access reads the file as a new run
// would. Open handles stay usable because they hold names and no nodes.
void reload_registry()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    r.loaded = false;
    r.dirty = false;
    r.doc.reset();
}

void set_write_midway_hook(std::function<void()> hook)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    write_midway_hook() = std::move(hook);
}

int registry_writes()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    return r.writes;
}
} // namespace testing

} // namespace platform

using namespace platform;

// The unnamed parameters (class, options and security attributes) are accepted and have no effect.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                        PHKEY result, LPDWORD disposition)
{
    if (reserved != 0)
        return ERROR_INVALID_PARAMETER;
    return open_or_create(key, sub_key, access, true, result, disposition);
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                        PHKEY result, LPDWORD disposition)
{
    if (reserved != 0)
        return ERROR_INVALID_PARAMETER;
    return open_or_create(key, NarrowName(sub_key).get(), access, true, result, disposition);
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD, REGSAM access, PHKEY result)
{
    return open_or_create(key, sub_key, access, false, result, nullptr);
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD, REGSAM access, PHKEY result)
{
    return open_or_create(key, NarrowName(sub_key).get(), access, false, result, nullptr);
}

LSTATUS RegCloseKey(HKEY key)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    // Closing a root key succeeds and changes nothing. A handle closed before is no longer in the
    // table, so erase returns 0 and the second close fails.
    if (hive_of(key))
        return ERROR_SUCCESS;
    return open_keys().erase(reinterpret_cast<UINT_PTR>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (reserved || (data && !size))
        return ERROR_INVALID_PARAMETER;
    Value v;
    if (LSTATUS status = find_value(key, name, v); status != ERROR_SUCCESS)
        return status;
    // The terminator is added before the value is delivered, so that the size counts it: stored
    // bytes "abc" go out as 4.
    if (is_string(v.type))
        v.bytes.push_back('\0');
    return deliver(v.bytes, v.type, type, data, size);
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (reserved || (data && !size))
        return ERROR_INVALID_PARAMETER;
    Value v;
    if (LSTATUS status = find_value(key, NarrowName(name).get(), v); status != ERROR_SUCCESS)
        return status;
    if (is_string(v.type)) {
        // Stored text is UTF-8, so the size has to be taken from the converted text: "abc" with
        // its terminator makes 4 * sizeof(wchar_t), which is 16 bytes where wchar_t is four bytes
        // wide.
        std::wstring text = utf8_to_wide(v.bytes);
        text.push_back(L'\0');
        v.bytes.assign(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    }
    return deliver(v.bytes, v.type, type, data, size);
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    if (reserved != 0)
        return ERROR_INVALID_PARAMETER;
    std::optional<Value> v = value_from(type, data, size, false);
    if (!v)
        return ERROR_INVALID_PARAMETER;
    return set_value(key, name, *v);
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    if (reserved != 0)
        return ERROR_INVALID_PARAMETER;
    std::optional<Value> v = value_from(type, data, size, true);
    if (!v)
        return ERROR_INVALID_PARAMETER;
    return set_value(key, NarrowName(name).get(), *v);
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) { return delete_value(key, name); }
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name) { return delete_value(key, NarrowName(name).get()); }
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR sub_key) { return delete_key(key, sub_key); }
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR sub_key) { return delete_key(key, NarrowName(sub_key).get()); }

namespace {

// Opens (or, for writing, creates) the sub-key of RegSetValue and RegQueryValue; the key itself when the
// sub-key is null or empty.
LSTATUS with_sub_key(HKEY key, const char* sub_key, bool create, HKEY& opened, bool& close)
{
    // close tells the caller whether the handle was made here. It stays false when the caller's
    // own key is used, which must be left open, and when opening fails.
    close = false;
    opened = key;
    if (!sub_key || !*sub_key)
        return ERROR_SUCCESS;
    LSTATUS status = create ? open_or_create(key, sub_key, KEY_ALL_ACCESS, true, &opened, nullptr)
                            : open_or_create(key, sub_key, KEY_READ, false, &opened, nullptr);
    close = status == ERROR_SUCCESS;
    return status;
}

} // namespace

LSTATUS RegSetValueA(HKEY key, LPCSTR sub_key, DWORD type, LPCSTR data, DWORD)
{
    if (type != REG_SZ || !data)
        return ERROR_INVALID_PARAMETER;
    HKEY target;
    bool close;
    if (LSTATUS status = with_sub_key(key, sub_key, true, target, close); status != ERROR_SUCCESS)
        return status;
    // The length comes from the string itself, so the size passed to RegSetValueA is ignored. The
    // null name selects the default value.
    const LSTATUS status = RegSetValueExA(target, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                                          static_cast<DWORD>(std::strlen(data)));
    // Without this, the handle opened for the sub-key would stay in the table for the rest of the
    // run.
    if (close)
        RegCloseKey(target);
    return status;
}

LSTATUS RegSetValueW(HKEY key, LPCWSTR sub_key, DWORD type, LPCWSTR data, DWORD)
{
    if (type != REG_SZ || !data)
        return ERROR_INVALID_PARAMETER;
    // The narrow function does the work, so the text is converted first; the 0 at the end is the
    // size it ignores.
    const std::string text = wide_to_utf8(data);
    return RegSetValueA(key, NarrowName(sub_key).get(), REG_SZ, text.c_str(), 0);
}

namespace {

// Shared body of RegQueryValueA and RegQueryValueW: opens the sub-key, lets query read the default
// value in the caller's character type, closes what it opened and hands back the size.
template <class Char, class Query>
LSTATUS query_default(HKEY key, const char* sub_key, Char* data, PLONG size, Query query)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    if (size && *size < 0)
        return ERROR_INVALID_PARAMETER;
    HKEY target;
    bool close;
    if (LSTATUS status = with_sub_key(key, sub_key, false, target, close); status != ERROR_SUCCESS)
        return status;
    DWORD type = 0;
    // These functions take a signed size while the query wants a DWORD, so the count passes
    // through a local, and negative sizes were refused above because they would turn into huge
    // ones.
    DWORD bytes = size ? static_cast<DWORD>(*size) : 0;
    LSTATUS status = query(target, &type, reinterpret_cast<LPBYTE>(data), size ? &bytes : nullptr);
    if (close)
        RegCloseKey(target);
    if ((status == ERROR_SUCCESS || status == ERROR_MORE_DATA) && !is_string(type))
        return ERROR_FILE_NOT_FOUND; // the default value of these functions is always a string
    // The size is also handed back with ERROR_MORE_DATA, while after other errors the caller's
    // variable keeps its value.
    if (size && (status == ERROR_SUCCESS || status == ERROR_MORE_DATA))
        *size = static_cast<LONG>(bytes);
    return status;
}

} // namespace

LSTATUS RegQueryValueA(HKEY key, LPCSTR sub_key, LPSTR data, PLONG size)
{
    return query_default(key, sub_key, data, size, [](HKEY k, LPDWORD type, LPBYTE d, LPDWORD n) {
        return RegQueryValueExA(k, nullptr, nullptr, type, d, n);
    });
}

LSTATUS RegQueryValueW(HKEY key, LPCWSTR sub_key, LPWSTR data, PLONG size)
{
    return query_default(key, NarrowName(sub_key).get(), data, size, [](HKEY k, LPDWORD type, LPBYTE d, LPDWORD n) {
        return RegQueryValueExW(k, nullptr, nullptr, type, d, n);
    });
}
