#pragma once
// Pieces shared by the sound manager and its loaders: the sound table lock and the file access of the readers.
#include <cstdint>
#include <string>

#include "appframework/pak/pak_reader.h"
#include "oxlin/core/critical_section.h"

namespace Kite {

// The one process-wide lock over the sound table (re-entrant).
CriticalSection& sound_table_lock();

// A sound file opened for reading through the pak layer (the published pak instance, else the C library).
class SoundFile {
public:
    bool Open(const std::string& name) { return file_.open(name); }
    void Close() { file_.close(); }
    bool IsOpen() const { return file_.is_open(); }

    // As fread: whole elements read.
    int Read(void* buffer, int element_size, int count) { return file_.read(buffer, element_size, count); }
    bool ReadExact(void* buffer, std::size_t bytes) { return file_.read_exact(buffer, bytes); }
    bool ReadU16(std::uint16_t& value);
    bool ReadU32(std::uint32_t& value);
    bool ReadU64(std::uint64_t& value);
    int Seek(long offset, int origin) { return file_.seek(offset, origin); }
    long Tell() { return file_.tell(); }
    // Bytes from the current position to the end; 0 when unknown.
    std::uint64_t Remaining();

private:
    PakReader file_;
};

// The last-write time of a disk file as a FILETIME value; 0 when it does not open.
std::uint64_t last_write_time(const std::string& path);

} // namespace Kite
