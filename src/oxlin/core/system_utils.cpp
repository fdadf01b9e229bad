/*
 * Measures time, records unfreed blocks and lets observers learn that an object has died. Leak
 * records gather in one table, made on first use and guarded by its own lock; a report writes them
 * out, empties the table and switches it off. An informer and its observers share one heap record,
 * which the last of them to let go deletes. Its counts are plain integers, so their users must not
 * change them from several threads at once.
 */
#include "oxlin/core/system_utils.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

namespace Kite {

namespace {

std::int64_t performance_count()
{
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

double elapsed_ms(std::int64_t start)
{
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0)
        return 0;
    // Multiplying before dividing, in floating point, keeps fractions: 25,000 counts at 10,000,000
    // per second give 2.5 ms.
    return static_cast<double>(performance_count() - start) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

} // namespace

void PerformanceTimer::Start()
{
    // Starting a running timer restarts the measurement from now.
    m_running = true;
    m_start = performance_count();
}

void PerformanceTimer::Stop()
{
    // A second stop must not stretch the duration already kept.
    if (!m_running)
        return;
    m_duration = elapsed_ms(m_start);
    m_running = false;
}

double PerformanceTimer::ElapsedMs()
{
    if (m_running)
        m_duration = elapsed_ms(m_start);
    return m_duration;
}

bool IsWindows9x()
{
    return false;
}

bool IsWindowsVistaOrLater()
{
    return true;
}

bool FindModuleSection(const void* address, char* file_name, int size, int& section, int& offset)
{
    // This system keeps no section table of its modules that could be searched here.
    (void)address;
    if (file_name != nullptr && size > 0)
        file_name[0] = '\0';
    section = 0;
    offset = 0;
    return false;
}

namespace {

struct LeakRecord {
    int size = 0;
    char file[264] = {};
    int line = 0;
};

class LeakTable {
public:
    // The destructor body runs before the members are destroyed, so the lock and records are still
    // usable here.
    ~LeakTable() { report(); }

    void report()
    {
        lock.Lock();
        if (enabled) {
            write();
            records.clear();
            // Once switched off, the table writes nothing at exit, so an earlier report is not
            // overwritten unless the table is enabled again.
            enabled = false;
        }
        lock.Unlock();
    }

    CriticalSection lock;
    std::map<const void*, LeakRecord> records;
    bool enabled = false;

private:
    void write()
    {
        std::FILE* file = std::fopen("mem_leaks.txt", "wt");
        const std::time_t now = std::time(nullptr);
        const std::tm* local = std::localtime(&now);
        std::string line = std::string("Memory Leak Report for ") + (local ? std::asctime(local) : "\n") + "\n";
        // The time text already ends in a newline, so the added one leaves a blank line; the
        // debugger copy also starts with one.
        emit(file, "\n" + line, line);
        long long total = 0;
        for (const auto& [address, record] : records) {
            char text[400];
            std::snprintf(text, sizeof text, "%s(%d) : Leak %d byte%s\n", record.file, record.line, record.size,
                          record.size > 1 ? "s" : "");
            emit(file, text, text);
            total += record.size;
        }
        line = std::string(59, '-') + "\n";
        emit(file, line, line);
        char text[128];
        // The kilobyte figure is rounded down by integer division: 1536 bytes print as 1KB.
        std::snprintf(text, sizeof text, "Total Unfreed: %lld bytes (%lldKB)\n\n", total, total / 1024);
        emit(file, text, text);
        if (file != nullptr)
            std::fclose(file);
    }

    static void emit(std::FILE* file, const std::string& debugger_text, const std::string& text)
    {
        // Without a file, the report still reaches the debugger.
        if (file != nullptr)
            std::fputs(text.c_str(), file);
        OutputDebugStringA(debugger_text.c_str());
    }
};

LeakTable& leak_table()
{
    static LeakTable table;
    return table;
}

} // namespace

void EnableLeakTable(bool enabled)
{
    LeakTable& table = leak_table();
    AutoCrit guard(table.lock);
    table.enabled = enabled;
}

bool IsLeakTableEnabled()
{
    LeakTable& table = leak_table();
    AutoCrit guard(table.lock);
    return table.enabled;
}

void AddLeakRecord(const void* address, int size, const char* file, int line)
{
    LeakTable& table = leak_table();
    AutoCrit guard(table.lock);
    if (!table.enabled)
        return;
    // An address recorded again overwrites its old record, so a block counts once.
    LeakRecord& record = table.records[address];
    record.size = size;
    record.line = line;
    // Copies the name, cut to 263 characters, so the caller's string need not outlive the call;
    // null becomes an empty name.
    std::snprintf(record.file, sizeof record.file, "%s", file ? file : "");
}

void RemoveLeakRecord(const void* address)
{
    LeakTable& table = leak_table();
    AutoCrit guard(table.lock);
    // Works while the table is disabled too, so blocks freed meanwhile do not show up after it is
    // enabled again.
    table.records.erase(address);
}

void WriteLeakReport()
{
    leak_table().report();
}

} // namespace Kite

namespace oxlin {

VitalityInformer::~VitalityInformer()
{
    if (m_record == nullptr)
        return;
    // Marked dead before the reference is dropped, as observers may still hold the record. With
    // one observer the count goes from 2 to 1, and that observer's release deletes it.
    m_record->alive = 0;
    if (--m_record->references <= 0)
        delete m_record;
}

VitalityRecord* VitalityInformer::record()
{
    if (m_record == nullptr) {
        m_record = new VitalityRecord;
        m_record->references = 1;
    }
    return m_record;
}

VitalityObserver::VitalityObserver(VitalityInformer& informer) : m_record(informer.record())
{
    ++m_record->references;
}

VitalityObserver::VitalityObserver(const VitalityObserver& other) : m_record(other.m_record)
{
    if (m_record != nullptr)
        ++m_record->references;
}

VitalityObserver& VitalityObserver::operator=(const VitalityObserver& other)
{
    // On self-assignment, release would clear the very pointer about to be copied.
    if (this != &other) {
        release();
        m_record = other.m_record;
        if (m_record != nullptr)
            ++m_record->references;
    }
    return *this;
}

VitalityObserver::~VitalityObserver()
{
    release();
}

void VitalityObserver::release()
{
    if (m_record != nullptr && --m_record->references <= 0)
        delete m_record;
    m_record = nullptr;
}

} // namespace oxlin
