#pragma once
// Timing, locking, operating-system tests, module lookups and the memory-leak report of the framework.
#include <cstdint>

#include "platform/win32.h"

namespace Kite {

// A stopwatch over the performance counter, in milliseconds.
class PerformanceTimer {
public:
    void Start();
    // Keeps the time from the start when running.
    void Stop();
    // The time so far (updated while running, without stopping).
    double ElapsedMs();
    bool IsRunning() const { return m_running; }

private:
    std::int64_t m_start = 0;
    double m_duration = 0;
    bool m_running = false;
};

// A re-entrant lock.
class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&m_section); }
    ~CriticalSection() { DeleteCriticalSection(&m_section); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Lock() { EnterCriticalSection(&m_section); }
    void Unlock() { LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION m_section;
};

// Holds a CriticalSection for a scope.
class AutoCrit {
public:
    explicit AutoCrit(CriticalSection& section) : m_section(section) { m_section.Lock(); }
    ~AutoCrit() { m_section.Unlock(); }
    AutoCrit(const AutoCrit&) = delete;
    AutoCrit& operator=(const AutoCrit&) = delete;

private:
    CriticalSection& m_section;
};

// The system is never of the Windows 9x family here, and counts as Vista or later.
bool IsWindows9x();
bool IsWindowsVistaOrLater();

// The module file, 1-based section number and offset within the section of a code address; false (with the
// name empty and both numbers 0) when they cannot be found.
bool FindModuleSection(const void* address, char* file_name, int size, int& section, int& offset);

// The leak table: records of blocks not yet freed, reported at exit to "mem_leaks.txt" in the current folder
// while the table is enabled.
void EnableLeakTable(bool enabled);
bool IsLeakTableEnabled();
void AddLeakRecord(const void* address, int size, const char* file, int line);
void RemoveLeakRecord(const void* address);
// Writes the report now (when enabled), then empties and disables the table.
void WriteLeakReport();

} // namespace Kite

namespace oxlin {

// The record an object shares with those who watch whether it is still alive.
struct VitalityRecord {
    int references = 0;
    int alive = 1;
};

// Held by an object: its destruction marks the shared record dead. Observers take a reference to the record
// (VitalityObserver) and may outlive the object.
class VitalityInformer {
public:
    VitalityInformer() = default;
    ~VitalityInformer();
    VitalityInformer(const VitalityInformer&) = delete;
    VitalityInformer& operator=(const VitalityInformer&) = delete;

    // The shared record, made on first use.
    VitalityRecord* record();

private:
    VitalityRecord* m_record = nullptr;
};

class VitalityObserver {
public:
    VitalityObserver() = default;
    explicit VitalityObserver(VitalityInformer& informer);
    ~VitalityObserver();
    VitalityObserver(const VitalityObserver& other);
    VitalityObserver& operator=(const VitalityObserver& other);

    bool alive() const { return m_record != nullptr && m_record->alive != 0; }

private:
    void release();

    VitalityRecord* m_record = nullptr;
};

} // namespace oxlin
