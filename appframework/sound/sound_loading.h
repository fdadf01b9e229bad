#pragma once
// Pieces shared by the sound manager and its loaders: the sound table lock and the file access of the readers.
#include <cstdint>
#include <string>

#include "appframework/pak/pak_interface.h"
#include "oxlin/core/critical_section.h"

namespace Kite {

// The one process-wide lock over the sound table (re-entrant).
CriticalSection& sound_table_lock();

// A sound file opened for reading through the pak layer (the published pak instance, else the C library).
class SoundFile {
public:
    SoundFile() = default;
    ~SoundFile() { Close(); }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    bool Open(const std::string& name);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

    // As fread: whole elements read.
    int Read(void* buffer, int element_size, int count);
    bool ReadExact(void* buffer, std::size_t bytes);
    bool ReadU16(std::uint16_t& value);
    bool ReadU32(std::uint32_t& value);
    bool ReadU64(std::uint64_t& value);
    int Seek(long offset, int origin);
    long Tell();
    // Bytes from the current position to the end; 0 when unknown.
    std::uint64_t Remaining();

private:
    PakFile* file_ = nullptr;
    PakInterface* pak_ = nullptr;
};

// The last-write time of a disk file as a FILETIME value; 0 when it does not open.
std::uint64_t last_write_time(const std::string& path);

} // namespace Kite
