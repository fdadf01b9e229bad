/*
 * Serves the game's files from archives mapped into memory, with loose files on disk as the
 * fallback. AddPakFile checks an archive whole before it enters the names into entries_, an
 * ordered table keyed by upper-case name; FOpen, the existence tests and the searches look there
 * first. A handle has either an entry, read by unscrambling bytes of the archive's view, or a
 * stdio file, and the read methods branch on that. The interface is reached through an atomic
 * pointer, but the table and the start-up list take no lock here, so both are to be set up before
 * other threads read.
 */
#include "appframework/pak/pak_interface.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>

#include "appframework/pak/pak_pages.h"
#include "oxlin/core/log.h"
#include "oxlin/crypt/md5.h"
#include "platform/core/case_folding.h"
#include "platform/files/paths.h"
#include "platform/module/program_folders.h"

namespace {

// Null until the first instance is constructed. Writers release and readers acquire, so a thread
// that sees the pointer also sees the members behind it constructed.
std::atomic<PakInterface*> published_instance{nullptr};

// The instance every reader reaches, made before main and kept until the process ends.
PakInterface& process_instance()
{
    static PakInterface instance;
    return instance;
}
// This initialiser is what runs the constructor, and with it the publication, during start-up; the
// flag only gives it a place to stand.
[[maybe_unused]] const bool process_instance_made = (process_instance(), true);

// Normalised names of the loose files that may be read. Held in a function so that the set exists
// whenever a static initialiser elsewhere asks for it. An empty set means that no check is made.
std::set<std::string>& startup_files()
{
    static std::set<std::string> files;
    return files;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Entry keys are upper-cased in the "C" locale, ASCII letters only, as the archives' own tables key them: a name
// with other letters must find the entry stored under its bytes, not under a wider folding.
std::string upper_key(const std::string& name) { return platform::ascii_upper(name); }

// The checksum the data build wrote for the archive's file name into paks.md5 beside it (lines of md5sum's
// form: 32 hex digits, two spaces, the name); empty when there is no such list or no line for the name.
std::string built_checksum(const std::string& path)
{
    const std::size_t separator = path.find_last_of("/\\");
    const std::string folder = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    std::ifstream list(platform::native_path(folder + pak_checksum_list), std::ios::binary);
    std::string line;
    while (std::getline(list, line)) {
        // The list is opened in binary, so a line written with CR LF keeps its CR, which would
        // break the exact length test below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The length is tested before any position is used: for main.pak the line must have 34 + 8
        // = 42 characters. Names compare without regard to case, and the digest comes back in
        // lower case, the form md5_of writes.
        if (line.size() == 34 + name.size() && line.compare(32, 2, "  ") == 0 &&
            platform::ascii_upper(line.substr(34)) == platform::ascii_upper(name))
            return platform::ascii_lower(line.substr(0, 32));
    }
    return {};
}

// Lower-case hex text of the digest, two digits a byte with the high half first: the byte 0x3F
// gives "3f". AddPakFile compares it as text with built_checksum.
std::string md5_of(const std::uint8_t* bytes, std::size_t size)
{
    oxlin::crypt::Md5 md5;
    md5.init();
    md5.update(bytes, size);
    const unsigned char* digest = md5.finish();
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint32_t i = 0; i < oxlin::crypt::Md5::digest_size; ++i) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 15];
    }
    return text;
}

std::string current_directory()
{
    char small[512];
    DWORD length = GetCurrentDirectoryA(sizeof small, small);
    if (length == 0)
        return std::string();
    // On success the call returns the length without the terminator; when the buffer is too small
    // it returns the size needed with it. A length below 512 is therefore a whole path, and
    // anything else needs the second call.
    if (length < sizeof small)
        return std::string(small, length);
    std::string text(length, '\0');
    DWORD got = GetCurrentDirectoryA(length, text.data());
    // The folder may have changed between the two calls; a result that no longer fits counts as
    // unknown.
    if (got == 0 || got >= length)
        return std::string();
    text.resize(got);
    return text;
}

// Length of the current folder (with one separator after it) at the start of an absolute name, compared without
// regard to case or to the kind of separator; 0 when the name does not lie inside it.
std::size_t current_directory_prefix(const char* name)
{
    std::string folder = current_directory();
    while (!folder.empty() && is_separator(folder.back()))
        folder.pop_back();
    if (folder.empty())
        return 0;
    // A drive on one side only is not part of the comparison (this system has no drives).
    if (folder.size() >= 2 && folder[1] == ':')
        folder.erase(0, 2);
    const char* text = name;
    if (text[0] != '\0' && text[1] == ':')
        text += 2;
    std::size_t i = 0;
    for (; i < folder.size(); ++i) {
        char a = text[i];
        char b = folder[i];
        if (a == '\0')
            return 0;
        if (is_separator(a) && is_separator(b))
            continue;
        if (platform::ascii_upper(a) != platform::ascii_upper(b))
            return 0;
    }
    // The match must end at a component: with the folder /home/kite, /home/kite/a.png gives 10 + 1
    // = 11, while /home/kite2/a.png and /home/kite itself give 0.
    if (!is_separator(text[i]))
        return 0;
    // A skipped drive counts into the length, since the caller advances the name as it was given.
    return static_cast<std::size_t>(text - name) + i + 1;
}

// The modes an archive can serve, in either case. Others, such as "r+" or "w", make FOpen go
// straight to the disk.
bool is_read_mode(const char* mode)
{
    std::string m = upper_key(mode);
    return m == "R" || m == "RB" || m == "RT";
}

// Names that leave the program's folder: absolute, on a drive, or climbing above it.
bool outside_program_folder(const std::string& key)
{
    if (!key.empty() && key[0] == '\\')
        return true;
    if (key.size() >= 2 && key[1] == ':')
        return true;
    // A leading ".." survives normalisation, which takes only a ".." after a separator as a step,
    // so a climbing name can be told by its start.
    return key.compare(0, 3, "..\\") == 0 || key == "..";
}

// True for a name inside the program's folder that is not in the start-up list. An empty list
// blocks nothing, and names outside the folder are left to the disk.
bool blocked_by_startup_list(const std::string& key)
{
    const std::set<std::string>& files = startup_files();
    return !files.empty() && !outside_program_folder(key) && files.find(key) == files.end();
}

std::string drop_extension(const std::string& name)
{
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return name;
    std::size_t separator = name.find_last_of("/\\");
    // A dot in a folder's name is no extension: maps.v2/level stays whole, while maps.v2/level.txt
    // loses .txt.
    if (separator != std::string::npos && separator > dot)
        return name;
    return name.substr(0, dot);
}

FILETIME to_file_time(std::uint64_t value)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

// Cuts a name longer than MAX_PATH - 1 bytes, so that the terminator fits.
void copy_name(char (&target)[MAX_PATH], const std::string& name)
{
    std::size_t n = std::min(name.size(), static_cast<std::size_t>(MAX_PATH - 1));
    std::memcpy(target, name.data(), n);
    target[n] = '\0';
}

// Reads little-endian numbers out of a scrambled view, never past its end.
class ScrambledReader {
public:
    ScrambledReader(const std::uint8_t* data, std::uint32_t size) : data_(data), size_(size) {}

    std::uint32_t position() const { return position_; }
    bool read(void* out, std::uint32_t n)
    {
        // position_ never passes size_, so the subtraction cannot wrap, whereas position_ + n
        // could. A read that does not fit copies nothing and leaves the position where it was.
        if (n > size_ - position_)
            return false;
        auto* bytes = static_cast<std::uint8_t*>(out);
        for (std::uint32_t i = 0; i < n; ++i)
            bytes[i] = static_cast<std::uint8_t>(data_[position_ + i] ^ pak_xor_key);
        position_ += n;
        return true;
    }
    bool read_u8(std::uint8_t& value) { return read(&value, 1); }
    bool read_u32(std::uint32_t& value)
    {
        std::uint8_t b[4];
        if (!read(b, 4))
            return false;
        // Assembled byte by byte, so the value does not depend on the machine's byte order: the
        // unscrambled bytes 10 02 00 00 give 0x210 = 528.
        value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
        return true;
    }
    bool read_u64(std::uint64_t& value)
    {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        if (!read_u32(low) || !read_u32(high))
            return false;
        value = static_cast<std::uint64_t>(high) << 32 | low;
        return true;
    }

private:
    const std::uint8_t* data_;
    std::uint32_t size_;
    std::uint32_t position_ = 0;
};

// One directory entry as read, held back until the whole archive has passed its checks; only then
// is start turned into a position in the file.
struct DirectoryRecord {
    std::string name;
    std::uint64_t file_time;
    std::uint64_t start; // relative to the end of the directory
    std::uint32_t size;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Names

std::string normalise_pak_name(const char* name)
{
    std::string out;
    if (name == nullptr)
        return out;
    const char* text = name;
    // Only a rooted name or one with a drive can spell out the current folder; a relative one is
    // already taken from there.
    if (text[0] != '\0' && (text[1] == ':' || is_separator(text[0])))
        text += current_directory_prefix(text);

    bool after_separator = false; // the last character written closed a component (a separator or a ".." step)
    char previous = '\0';         // the previous input character
    for (const char* p = text; *p != '\0'; ++p) {
        char c = *p;
        if (is_separator(c)) {
            if (!after_separator)
                out += '\\';
            after_separator = true;
        } else if (c == '.' && is_separator(previous) && p[1] == '.' && (p[2] == '\0' || is_separator(p[2]))) {
            // A ".." step takes back the component written last; a root separator stays. Only a whole ".."
            // component is a step (a name that begins with two dots is a name), and a step out of the first
            // component leaves nothing of it: keeping its first character, as a floor at the second character of
            // the output would, would join two names into a third.
            std::size_t end = out.size();
            // The separator that closes the last component is passed over, so that the search
            // below finds the one before it.
            if (end > 0 && out[end - 1] == '\\')
                --end;
            // Nothing but the root separator is left, and it stays: /../a becomes \A.
            if (end == 0 && !out.empty()) {
                out.resize(1);
            } else {
                std::size_t back = end == 0 ? std::string::npos : out.rfind('\\', end - 1);
                out.resize(back == std::string::npos ? 0 : back + 1);
            }
            ++p; // the second dot
            c = '.';
            after_separator = true;
        } else {
            out += platform::ascii_upper(c);
            after_separator = false;
        }
        previous = c;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Publication

PakInterface* get_pak_interface() { return published_instance.load(std::memory_order_acquire); }

// Returns the instance it replaces, so that a caller can put it back. Ownership does not move with
// the pointer: nothing here deletes a published instance.
PakInterface* publish_pak_interface(PakInterface* instance)
{
    return published_instance.exchange(instance, std::memory_order_acq_rel);
}

PakFile* p_fopen(const char* name, const char* mode)
{
    if (PakInterface* pak = get_pak_interface())
        return pak->FOpen(name, mode);
    if (name == nullptr || mode == nullptr)
        return nullptr;
    // Without an interface there are no archives and no start-up list, so the disk alone answers.
    // The handle gets no entry, just like one that FOpen makes for a loose file.
    std::FILE* file = platform::open_file(name, mode);
    if (file == nullptr)
        return nullptr;
    PakFile* handle = new PakFile;
    handle->file = file;
    return handle;
}

// ---------------------------------------------------------------------------------------------------------------
// Base

PakFile* PakInterfaceBase::FOpenW(const wchar_t*, const wchar_t*) { return nullptr; }

wchar_t* PakInterfaceBase::FGetSW(wchar_t* buffer, int, PakFile*) { return buffer; }

// ---------------------------------------------------------------------------------------------------------------
// Archives

PakInterface::PakInterface()
{
    PakInterface* expected = nullptr;
    // Only an instance that finds the pointer empty publishes itself. A later one leaves it alone
    // and is reached by p_fopen only after publish_pak_interface.
    published_instance.compare_exchange_strong(expected, this, std::memory_order_acq_rel);
}

PakInterface::~PakInterface()
{
    // A reader must never reach an instance that is gone.
    PakInterface* expected = this;
    // Withdraws the pointer only if it still names this instance, so another one published in the
    // meantime stays.
    published_instance.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    // Entries point to the archives, so they go first. Handles opened on an entry must be closed
    // before this, as they point into the table.
    entries_.clear();
    for (auto& archive : archives_)
        close_archive(*archive);
    archives_.clear();
}

// Releases view, mapping and file in the reverse order of their making. Each step is taken only if
// its handle was made, so a half-opened archive is accepted, and the reset fields make a second
// call harmless.
void PakInterface::close_archive(PakArchive& archive)
{
    if (archive.view != nullptr)
        UnmapViewOfFile(archive.view);
    if (archive.mapping != nullptr)
        CloseHandle(archive.mapping);
    if (archive.file != INVALID_HANDLE_VALUE)
        CloseHandle(archive.file);
    archive.file = INVALID_HANDLE_VALUE;
    archive.mapping = nullptr;
    archive.view = nullptr;
    archive.size = 0;
    archive.path.clear();
    archive.open_files = 0;
}

// The result is false in every case, so AddPakFile can return it directly. The reason is worded to
// follow the archive's name in a sentence, in the log as well as in the messages for the player.
bool PakInterface::refuse(PakArchive& archive, const std::string& path, const std::string& reason)
{
    const std::string full = archive.path.empty() ? path : archive.path;
    oxlin::error_log << "The game data archive \"" << full << "\" " << reason << "; the archive is not used"
                     << std::endl;
    refused_.push_back({full, reason});
    close_archive(archive);
    return false;
}

// Takes an archive whole or not at all: it opens and maps the file, reads the directory, checks
// ranges and checksum, and only then enters the names, so a failure leaves the table as it was. An
// absent archive that no checksum list names also gives false, but is not recorded as refused.
bool PakInterface::AddPakFile(const std::string& path)
{
    auto archive = std::make_unique<PakArchive>();
    const std::string folder = current_directory();
    // The full path is kept for the messages, so they still name the right file if the current
    // folder changes later.
    archive->path = path.empty() || is_separator(path[0]) || folder.empty() ? path : folder + "/" + path;
    // A missing archive is no damage: the data may be in loose folders instead. Unless the build's checksum list
    // beside it names it: then the installation has lost it, and the player is told which one.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return built_checksum(path).empty() ? false : refuse(*archive, path, "is missing");
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return refuse(*archive, path, "is a folder, not a file");
    archive->file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (archive->file == INVALID_HANDLE_VALUE)
        return refuse(*archive, path, "cannot be opened");

    DWORD size_high = 0;
    DWORD size = GetFileSize(archive->file, &size_high);
    // Positions are signed 32-bit; an archive that is not even a header long is not an archive.
    if (size == INVALID_FILE_SIZE || size_high != 0 || size > 0x7FFFFFFFu)
        return refuse(*archive, path, "is larger than 2 GB");
    if (size < 8)
        return refuse(*archive, path, size == 0 ? "is empty" : "is cut short before the end of its header");
    archive->size = size;
    archive->mapping = CreateFileMappingA(archive->file, nullptr, PAGE_READONLY, 0, size, nullptr);
    if (archive->mapping != nullptr)
        archive->view = static_cast<const std::uint8_t*>(MapViewOfFile(archive->mapping, FILE_MAP_READ, 0, 0, 0));
    if (archive->view == nullptr)
        return refuse(*archive, path, "cannot be read");

    // Read the whole directory first: nothing of the archive is entered unless all of it is sound.
    ScrambledReader reader(archive->view, size);
    std::uint32_t signature = 0;
    std::uint32_t version = 0;
    if (!reader.read_u32(signature) || !reader.read_u32(version) || signature != pak_signature ||
        version != pak_version)
        return refuse(*archive, path, "is not an archive of this game (its header is wrong)");
    std::vector<DirectoryRecord> records;
    // The data of the entries lies in directory order without gaps, so each start is the sum of
    // the sizes before it: sizes 100, 50 and 30 give 0, 100 and 150. The sum is 64-bit because the
    // sizes have not been checked yet.
    std::uint64_t data_offset = 0;
    for (;;) {
        std::uint8_t flags = 0;
        if (!reader.read_u8(flags) || (flags & pak_end_of_directory) != 0)
            break;
        std::uint8_t length = 0;
        // The length is a single byte and can be 255, so pak_max_name_length must not be less than
        // that.
        char name[pak_max_name_length];
        DirectoryRecord record;
        // A record cut short by the end of the file ends the directory.
        if (!reader.read_u8(length) || !reader.read(name, length) || !reader.read_u32(record.size) ||
            !reader.read_u64(record.file_time))
            break;
        record.name.assign(name, length);
        record.start = data_offset;
        data_offset += record.size;
        records.push_back(std::move(record));
    }
    // The data begins where the reading of the directory stopped, and starts are counted from
    // here.
    const std::uint64_t directory_end = reader.position();
    for (const DirectoryRecord& record : records) {
        // With a directory that ends at 60, the third entry above starts at 210 and needs a file
        // of at least 240 bytes. Passing this test also means that each start and size fits the
        // signed 32-bit fields they are cast to below.
        if (directory_end + record.start + record.size > size)
            return refuse(*archive, path,
                          "is cut short or damaged: its entry \"" + record.name + "\" lies beyond the end of the file");
    }

    // Bytes flipped inside an entry leave the directory sound; the build's checksum finds them before anything
    // of the archive is read, and so before a picture or document they changed can be taken for the player's fault.
    const std::string expected = built_checksum(path);
    // The checksum covers the file as stored, still scrambled. Without a line for it in the list,
    // the archive is accepted on its directory alone.
    if (!expected.empty() && md5_of(archive->view, size) != expected)
        return refuse(*archive, path, "is damaged: its contents are not those the game was built with");

    // The vector moves only the owning pointers when it grows, never the archive itself, so
    // entries may keep this address.
    PakArchive* added = archive.get();
    archives_.push_back(std::move(archive));

    std::string own_name = path;
    std::size_t separator = own_name.find_last_of("/\\");
    if (separator != std::string::npos)
        own_name.erase(0, separator + 1);
    // The archive is also an entry under its own file name, covering the file from byte 0. Reads
    // through it are unscrambled like those of other entries, so they do not give the bytes as
    // stored. The reset clears what an earlier entry of that name held.
    PakEntry& own = entries_[upper_key(own_name)];
    own = PakEntry();
    own.archive = added;
    own.name = own_name;
    own.start = 0;
    own.size = static_cast<std::int32_t>(size);

    for (DirectoryRecord& record : records) {
        // A name already in the table is taken over, so the archive added last wins, and within
        // one archive the last record.
        PakEntry& entry = entries_[upper_key(record.name)];
        entry.archive = added;
        entry.name = std::move(record.name);
        entry.file_time = record.file_time;
        entry.start = static_cast<std::int32_t>(directory_end + record.start);
        entry.size = static_cast<std::int32_t>(record.size);
    }
    // The directory is read into the entries once: its pages are not needed again.
    release_archive_pages(*added);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Files

PakFile* PakInterface::FOpen(const char* name, const char* mode)
{
    if (name == nullptr || mode == nullptr)
        return nullptr;
    if (is_read_mode(mode)) {
        // The table is asked first, so an archive's entry hides a loose file of the same name.
        std::string key = normalise_pak_name(name);
        auto found = entries_.find(key);
        if (found != entries_.end()) {
            PakFile* file = new PakFile;
            // The handle points into the table, so the entry must stay there until FClose, which
            // matches the note below with note_entry_closed.
            file->entry = &found->second;
            note_entry_opened(*file->entry);
            return file;
        }
        if (blocked_by_startup_list(key))
            return nullptr;
    }
    // The disk gets the name as the caller wrote it, not the upper-cased key.
    std::FILE* disk = platform::open_file(name, mode);
    if (disk == nullptr)
        return nullptr;
    PakFile* file = new PakFile;
    file->file = disk;
    return file;
}

int PakInterface::FClose(PakFile* file)
{
    if (file == nullptr)
        return 0;
    if (file->entry == nullptr && file->file != nullptr)
        std::fclose(file->file);
    if (file->entry != nullptr)
        note_entry_closed(*file->entry);
    // Every handle is allocated by FOpen or p_fopen and ends here, so it must not be used or
    // closed again.
    delete file;
    return 0;
}

int PakInterface::FSeek(PakFile* file, long offset, int origin)
{
    if (file == nullptr)
        return -1;
    if (file->entry == nullptr)
        return std::fseek(file->file, offset, origin);
    // Worked out in 64 bits, so that a step past the 32-bit range still reaches the clamp with its
    // true value.
    const std::int64_t size = file->entry->size;
    std::int64_t position = file->position;
    switch (origin) {
    case SEEK_SET:
        position = offset;
        break;
    case SEEK_CUR:
        position += offset;
        break;
    case SEEK_END:
        position = size - offset;
        break;
    default:
        break;
    }
    // A position outside the entry is pulled to the nearer end and still reported as success: from
    // 90 in an entry of 100 bytes, SEEK_CUR by 20 gives 100 and by -200 gives 0.
    file->position = static_cast<std::int32_t>(std::clamp<std::int64_t>(position, 0, size));
    return 0;
}

long PakInterface::FTell(PakFile* file)
{
    if (file == nullptr)
        return -1;
    if (file->entry == nullptr)
        return std::ftell(file->file);
    // Counted from the start of the entry, not of the archive.
    return file->position;
}

int PakInterface::FRead(void* buffer, int element_size, int count, PakFile* file)
{
    if (file == nullptr || buffer == nullptr)
        return 0;
    if (file->entry == nullptr) {
        if (element_size <= 0 || count <= 0)
            return 0;
        return static_cast<int>(
            std::fread(buffer, static_cast<std::size_t>(element_size), static_cast<std::size_t>(count), file->file));
    }
    if (element_size <= 0 || count <= 0)
        return 0;
    const PakEntry& entry = *file->entry;
    // The product of two ints can pass the 32-bit range, so it is formed in 64 bits before the
    // minimum is taken.
    const std::int64_t wanted = static_cast<std::int64_t>(element_size) * count;
    const std::int64_t n = std::min<std::int64_t>(entry.size - file->position, wanted);
    if (n <= 0)
        return 0;
    const std::uint8_t* source = entry.archive->view + entry.start + file->position;
    auto* target = static_cast<std::uint8_t*>(buffer);
    // The view is mapped read-only and stays scrambled; bytes are unscrambled on the way out.
    // Carriage returns are kept here, unlike in FGetC and FGetS.
    for (std::int64_t i = 0; i < n; ++i)
        target[i] = static_cast<std::uint8_t>(source[i] ^ pak_xor_key);
    file->position += static_cast<std::int32_t>(n);
    // Counts whole elements, though the position has moved over all bytes copied: with 10 bytes
    // left, a request for 3 elements of 4 bytes copies 10 and returns 2.
    return static_cast<int>(n / element_size);
}

int PakInterface::FGetC(PakFile* file)
{
    if (file == nullptr)
        return -1;
    if (file->entry == nullptr)
        return std::fgetc(file->file);
    const PakEntry& entry = *file->entry;
    const std::uint8_t* data = entry.archive->view + entry.start;
    // Carriage returns are dropped, so CR LF reads as a single LF, and a CR as the very last byte
    // leads to the end result.
    while (file->position < entry.size) {
        int c = data[file->position++] ^ pak_xor_key;
        if (c != '\r')
            return c;
    }
    return -1;
}

unsigned short PakInterface::FGetWC(PakFile* file)
{
    if (file == nullptr)
        return 0xFFFF;
    if (file->entry == nullptr) {
        // Loose files hold 16-bit little-endian units, as the archives do.
        int low = std::fgetc(file->file);
        if (low == EOF)
            return 0xFFFF;
        int high = std::fgetc(file->file);
        if (high == EOF)
            return 0xFFFF;
        return static_cast<unsigned short>(low | high << 8);
    }
    const PakEntry& entry = *file->entry;
    const std::uint8_t* data = entry.archive->view + entry.start;
    // Two bytes must be left, so that the second index stays inside the entry. A carriage-return
    // unit is skipped, as FGetC skips the byte.
    while (entry.size - file->position >= 2) {
        unsigned unit = static_cast<unsigned>(data[file->position] ^ pak_xor_key) |
                        static_cast<unsigned>(data[file->position + 1] ^ pak_xor_key) << 8;
        file->position += 2;
        if (unit != 0x000D)
            return static_cast<unsigned short>(unit);
    }
    // A single byte left over at the end of an odd-sized entry is no unit: it is consumed as the end.
    file->position = entry.size;
    // The end mark is itself a 16-bit value, so a stored unit of 0xFFFF cannot be told from the
    // end.
    return 0xFFFF;
}

int PakInterface::UnGetC(int c, PakFile* file)
{
    if (file == nullptr)
        return EOF;
    if (file->entry == nullptr)
        return std::ungetc(c, file->file);
    // An entry cannot take a character back: c is not stored, the position just steps back one
    // byte and the next read gives the archive's own byte again. At the start of the entry nothing
    // moves.
    if (file->position > 0)
        --file->position;
    return c;
}

// Reads a line and, from an entry, keeps its LF but drops the CR. An entry holding ab CR LF cd
// gives, with a large buffer, ab LF, then cd, then null.
char* PakInterface::FGetS(char* buffer, int size, PakFile* file)
{
    if (file == nullptr)
        return nullptr;
    if (file->entry == nullptr)
        return std::fgets(buffer, size, file->file);
    if (buffer == nullptr || size <= 0)
        return nullptr;
    const PakEntry& entry = *file->entry;
    const std::uint8_t* data = entry.archive->view + entry.start;
    int stored = 0;
    bool at_end = file->position >= entry.size;
    // One place is held back for the terminator; a longer line is continued by the next call.
    while (stored < size - 1 && file->position < entry.size) {
        char c = static_cast<char>(data[file->position++] ^ pak_xor_key);
        if (c == '\r')
            continue;
        buffer[stored++] = c;
        if (c == '\n')
            break;
    }
    buffer[stored] = '\0';
    // Null means that nothing was stored and the end is reached, which includes an entry whose
    // last byte is a lone CR. A buffer of size 1 before the end gives an empty string instead.
    if (stored == 0 && (at_end || file->position >= entry.size))
        return nullptr;
    return buffer;
}

int PakInterface::FEof(PakFile* file)
{
    if (file == nullptr)
        return 1;
    if (file->entry == nullptr)
        return std::feof(file->file);
    // True as soon as the last byte has been read. For loose files feof answers, which needs a
    // read to have run into the end first.
    return file->position >= file->entry->size ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Existence

bool PakInterface::FileExists(const char* name)
{
    if (name == nullptr)
        return false;
    std::string key = normalise_pak_name(name);
    if (entries_.count(key) != 0)
        return true;
    // The same rule as in FOpen, so a loose file that could not be opened for reading because of
    // the list is not reported as present either.
    if (blocked_by_startup_list(key))
        return false;
    // Whatever attributes come back will do, so a folder counts as existing too.
    return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

bool PakInterface::IsInPak(const char* name)
{
    return name != nullptr && entries_.count(normalise_pak_name(name)) != 0;
}

std::string PakInterface::archive_holding(const std::string& name) const
{
    const std::string key = normalise_pak_name(name.c_str());
    auto found = entries_.find(key);
    if (found == entries_.end()) {
        // "data\\x" is held as "data\\x.png": the first entry after the stem with a dot is the one to look at.
        found = entries_.lower_bound(key + ".");
        // The dot carries the lookup past neighbours such as DATA\X-1.PNG, which sort before
        // DATA\X.PNG. The entry found may differ from the key by one extension only:
        // DATA\X.OLD.PNG loses just .PNG, so it is not taken for DATA\X.
        if (found != entries_.end() &&
            (found->first.compare(0, key.size() + 1, key + ".") != 0 || drop_extension(found->first) != key))
            found = entries_.end();
    }
    return found == entries_.end() || found->second.archive == nullptr ? std::string() : found->second.archive->path;
}

bool PakInterface::NameMatchesEntry(const std::string& name)
{
    std::string wanted = normalise_pak_name(drop_extension(name).c_str());
    auto candidate = entries_.lower_bound(wanted);
    return candidate != entries_.end() && drop_extension(candidate->first) == wanted;
}

// ---------------------------------------------------------------------------------------------------------------
// Searches: the entry table first, then the disk

struct PakInterface::FindState {
    // Stays invalid while the table is being listed. Once it is set, the search remains on the
    // disk.
    HANDLE disk = INVALID_HANDLE_VALUE;
    // Key of the entry reported last; no value means that the table has not been searched yet.
    std::optional<std::string> last_key;
    std::string pattern;
    // Folders already met. The table holds only full names, so the same folder turns up in the key
    // of each file below it.
    std::set<std::string> folders;
};

bool PakInterface::find_in_paks(FindState& state, WIN32_FIND_DATAA* out)
{
    EntryMap::const_iterator it;
    if (!state.last_key) {
        it = entries_.begin();
    } else {
        it = entries_.find(*state.last_key);
        if (it == entries_.end())
            return false;
        ++it;
    }
    // The first star splits the pattern; without one the table gives nothing and the disk answers.
    // For DATA\IMG*.PNG the prefix is DATA\IMG and name_start is IMG, so the key DATA\IMG01.PNG
    // leaves 01.PNG and is reported as IMG01.PNG.
    std::size_t star = state.pattern.find('*');
    if (star == std::string::npos)
        return false;
    const std::string prefix = state.pattern.substr(0, star);
    const std::string suffix = state.pattern.substr(star + 1);
    std::size_t last_separator = prefix.rfind('\\');
    const std::string name_start = last_separator == std::string::npos ? prefix : prefix.substr(last_separator + 1);

    for (; it != entries_.end(); ++it) {
        const std::string& key = it->first;
        if (key.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string rest = key.substr(prefix.size());
        std::size_t separator = rest.find('\\');
        bool folder = separator != std::string::npos;
        // A separator in the rest means that the entry lies deeper, and its folder is reported in
        // its place, once. For DATA\* the key DATA\MAPS\A.TXT gives the folder MAPS.
        if (folder) {
            rest.resize(separator);
            if (state.folders.count(rest) != 0)
                continue;
            state.folders.insert(rest);
        }
        // An empty suffix and ".*" accept every name, even one without a dot.
        if (!(suffix.empty() || suffix == ".*" || rest.find(suffix) != std::string::npos))
            continue;
        const PakEntry& entry = it->second;
        out->dwFileAttributes = folder ? FILE_ATTRIBUTE_DIRECTORY : 0;
        // A folder has no record of its own: its time and size are those of the entry that
        // revealed it.
        out->ftCreationTime = out->ftLastAccessTime = out->ftLastWriteTime = to_file_time(entry.file_time);
        out->nFileSizeLow = static_cast<DWORD>(entry.size);
        copy_name(out->cFileName, name_start + rest);
        state.last_key = key;
        return true;
    }
    // Parks the search on the last key, so that a further call steps straight to the end. Left
    // without a value, last_key would make it start from the beginning again.
    state.last_key = entries_.empty() ? std::string() : std::prev(entries_.end())->first;
    return false;
}

HANDLE PakInterface::FindFirstFile(const char* pattern, WIN32_FIND_DATAA* out)
{
    if (pattern == nullptr || out == nullptr)
        return INVALID_HANDLE_VALUE;
    auto state = std::make_unique<FindState>();
    state->pattern = normalise_pak_name(pattern);
    if (!find_in_paks(*state, out)) {
        // The disk is asked here only when the table has no match; otherwise FindNextFile turns to
        // it after the last entry.
        state->disk = FindFirstFileA(state->pattern.c_str(), out);
        if (state->disk == INVALID_HANDLE_VALUE)
            return INVALID_HANDLE_VALUE;
    }
    // The handle is the address of the FindState, not one the system knows, so it may go only to
    // this class's FindNextFile and FindClose. The caller owns it until FindClose deletes it.
    return static_cast<HANDLE>(state.release());
}

bool PakInterface::FindNextFile(HANDLE search, WIN32_FIND_DATAA* out)
{
    if (search == nullptr || search == INVALID_HANDLE_VALUE || out == nullptr)
        return false;
    FindState& state = *static_cast<FindState*>(search);
    if (state.disk != INVALID_HANDLE_VALUE)
        return FindNextFileA(state.disk, out) != FALSE;
    if (find_in_paks(state, out))
        return true;
    // The table is used up, so the same pattern starts afresh on the disk, and this call already
    // delivers the first file found there.
    state.disk = FindFirstFileA(state.pattern.c_str(), out);
    return state.disk != INVALID_HANDLE_VALUE;
}

bool PakInterface::FindClose(HANDLE search)
{
    if (search == nullptr || search == INVALID_HANDLE_VALUE)
        return true;
    auto* state = static_cast<FindState*>(search);
    // The qualified name reaches the system's function; a plain FindClose would call this method
    // again.
    if (state->disk != INVALID_HANDLE_VALUE)
        ::FindClose(state->disk);
    delete state;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Start-up file list

namespace {

// The texts are matched anywhere in the name and with regard to case. A folder that matches is
// left out with everything below it.
bool skipped_in_scan(const char* name)
{
    return std::strstr(name, ".svn") != nullptr || std::strstr(name, ".bak") != nullptr ||
           std::strstr(name, "Thumbs.db") != nullptr || std::strstr(name, "_prepared") != nullptr;
}

// Folder links may form cycles: the depth is bounded.
constexpr int max_scan_depth = 64;

// folder is the path on the disk, prefix the same place relative to the root of the scan. Only the
// relative name goes into the list, normalised as FOpen looks it up: textures/a.png under the root
// is entered as TEXTURES\A.PNG. Folders are walked but not entered themselves.
void scan_folder_files(const std::string& folder, const std::string& prefix, std::set<std::string>& list, int depth)
{
    if (depth > max_scan_depth)
        return;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((folder + "/*.*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const char* name = data.cFileName;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || skipped_in_scan(name))
            continue;
        std::string relative = prefix.empty() ? std::string(name) : prefix + "/" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            scan_folder_files(folder + "/" + name, relative, list, depth + 1);
        else
            list.insert(normalise_pak_name(relative.c_str()));
    } while (FindNextFileA(search, &data));
    ::FindClose(search);
}

} // namespace

void build_startup_file_list()
{
    // The data folder: the executable's, unless the program runs installed. Without it there is nothing to scan
    // (and never the root of the file system).
    const std::string folder = platform::data_folder();
    if (folder.empty())
        return;
    build_startup_file_list(folder + "/");
}

void build_startup_file_list(const std::string& folder)
{
    std::string root = folder;
    // The scan puts its own separator after the root. A root that is a single separator is kept,
    // as cutting it would leave no path.
    while (root.size() > 1 && is_separator(root.back()))
        root.pop_back();
    // Adds to the list without clearing it, so several folders can be scanned in turn. The keys
    // are relative to the scanned folder, so a lookup matches only if its name, once normalised,
    // is relative to that folder too.
    scan_folder_files(root, std::string(), startup_files(), 0);
}

// For a file that the scan did not see: while the list is in use, reading it from the disk would
// be refused. Adding a name to an empty list switches the check on for all names inside the
// program's folder, so the scan belongs before this.
void add_startup_file(const char* name)
{
    if (name != nullptr)
        startup_files().insert(normalise_pak_name(name));
}

// An empty list lifts the check, and loose files are again looked for on the disk whatever their
// name.
void clear_startup_file_list() { startup_files().clear(); }

const std::set<std::string>& startup_file_list() { return startup_files(); }
