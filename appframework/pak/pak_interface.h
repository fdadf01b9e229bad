#pragma once
// The process-wide file access: read-only pak archives mapped whole into memory, served before the loose files,
// behind a small stdio-shaped interface so that every reader is written once against it.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/win32.h"

// Every byte of an archive (header, directory and data) is stored XOR-ed with this key.
constexpr std::uint8_t pak_xor_key = 0x3A;
constexpr std::uint32_t pak_signature = 0xBAC04AC0u;
constexpr std::uint32_t pak_version = 0;
// Flag bit of a directory record that ends the directory.
constexpr std::uint8_t pak_end_of_directory = 0x80;
// Names are stored with a one-byte length.
constexpr std::size_t pak_max_name_length = 255;

struct PakArchive {
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mapping = nullptr;
    const std::uint8_t* view = nullptr;
    std::uint32_t size = 0;
    std::string path; // as opened, made absolute: the name a damaged archive is reported by
    // Entries of it open now, over every thread: when the last one closes, every page read through the view is
    // given back.
    std::atomic<int> open_files{0};
};

// An archive that is there but was not entered because it is damaged, and why in a player's words ("is cut
// short: ...").
struct RefusedArchive {
    std::string path;
    std::string reason;
};

struct PakEntry {
    PakArchive* archive = nullptr;
    std::string name;            // as stored
    std::uint64_t file_time = 0; // Windows FILETIME
    std::int32_t start = 0;      // offset of the data from the beginning of the archive file
    std::int32_t size = 0;
};

// An open file: an archive entry, or a loose file on the disk (entry null).
struct PakFile {
    PakEntry* entry = nullptr;
    std::int32_t position = 0;
    std::FILE* file = nullptr;
};

class PakInterfaceBase {
public:
    virtual ~PakInterfaceBase() = default;

    // Wide names are not supported.
    virtual PakFile* FOpenW(const wchar_t* name, const wchar_t* mode);
    virtual PakFile* FOpen(const char* name, const char* mode) = 0;
    virtual int FClose(PakFile* file) = 0;
    virtual int FSeek(PakFile* file, long offset, int origin) = 0;
    virtual long FTell(PakFile* file) = 0;
    virtual int FRead(void* buffer, int element_size, int count, PakFile* file) = 0;
    virtual int FGetC(PakFile* file) = 0;
    virtual unsigned short FGetWC(PakFile* file) = 0;
    virtual int UnGetC(int c, PakFile* file) = 0;
    // Not supported: returns the buffer unchanged.
    virtual wchar_t* FGetSW(wchar_t* buffer, int size, PakFile* file);
    virtual char* FGetS(char* buffer, int size, PakFile* file) = 0;
    virtual int FEof(PakFile* file) = 0;
    virtual bool FileExists(const char* name) = 0;
    virtual bool IsInPak(const char* name) = 0;
    virtual bool NameMatchesEntry(const std::string& name) = 0;
    virtual HANDLE FindFirstFile(const char* pattern, WIN32_FIND_DATAA* out) = 0;
    virtual bool FindNextFile(HANDLE search, WIN32_FIND_DATAA* out) = 0;
    virtual bool FindClose(HANDLE search) = 0;
};

// The list of the archives' checksums the data build writes beside them; an archive it names is checked against
// it when added (and refused as missing when it is not there), one it does not name (a patch, a test's own
// archive) is not.
inline constexpr const char* pak_checksum_list = "paks.md5";

class PakInterface : public PakInterfaceBase {
public:
    using EntryMap = std::map<std::string, PakEntry>;

    // Publishes itself for get_pak_interface when no instance is published yet.
    PakInterface();
    // Unmaps every archive; withdraws the published address when it is this instance's.
    ~PakInterface() override;
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    // Maps an archive and enters its directory; entries of the same name added earlier are replaced. False, with
    // nothing entered, when the file cannot be mapped or is not a valid archive; an archive that is there but
    // cannot be used is logged and kept in refused_archives, so that what goes missing later is put down to it.
    bool AddPakFile(const std::string& path);
    const std::vector<RefusedArchive>& refused_archives() const { return refused_; }
    // The path of the archive whose entry is the name, or the name with any extension; empty when none holds it.
    std::string archive_holding(const std::string& name) const;

    PakFile* FOpen(const char* name, const char* mode) override;
    int FClose(PakFile* file) override;
    int FSeek(PakFile* file, long offset, int origin) override;
    long FTell(PakFile* file) override;
    int FRead(void* buffer, int element_size, int count, PakFile* file) override;
    int FGetC(PakFile* file) override;
    unsigned short FGetWC(PakFile* file) override;
    int UnGetC(int c, PakFile* file) override;
    char* FGetS(char* buffer, int size, PakFile* file) override;
    int FEof(PakFile* file) override;
    bool FileExists(const char* name) override;
    bool IsInPak(const char* name) override;
    bool NameMatchesEntry(const std::string& name) override;
    HANDLE FindFirstFile(const char* pattern, WIN32_FIND_DATAA* out) override;
    bool FindNextFile(HANDLE search, WIN32_FIND_DATAA* out) override;
    bool FindClose(HANDLE search) override;

    // Keys are the stored names upper-cased, in byte order.
    const EntryMap& entries() const { return entries_; }

private:
    struct FindState;
    bool find_in_paks(FindState& state, WIN32_FIND_DATAA* out);
    static void close_archive(PakArchive& archive);
    bool refuse(PakArchive& archive, const std::string& path, const std::string& reason);

    std::vector<std::unique_ptr<PakArchive>> archives_;
    std::vector<RefusedArchive> refused_;
    EntryMap entries_;
};

// The published instance, or null; readers fall back to the C library then.
PakInterface* get_pak_interface();
// Replaces the published instance (null withdraws it); returns the previous one.
PakInterface* publish_pak_interface(PakInterface* instance);

// Opens through the published instance, or with the C library when none is published (the handle then holds the
// FILE* and is closed with fclose and deleted by its user).
PakFile* p_fopen(const char* name, const char* mode);

// The name as the entry table looks it up: separators become one backslash, ".." steps are resolved, ASCII letters
// are upper-cased, and an absolute name inside the current folder loses that folder.
std::string normalise_pak_name(const char* name);

// The start-up file list: the loose files present under the program's folder at start-up. While it is not empty,
// reads of loose files inside the program's folder are limited to the files on it; names outside that folder (the
// per-user folder, for one) are never limited.
void build_startup_file_list();
// As above, for the files under the given folder.
void build_startup_file_list(const std::string& folder);
// Lets the program read back a file it has created itself in its own folder after the list was built.
void add_startup_file(const char* name);
void clear_startup_file_list();
const std::set<std::string>& startup_file_list();
