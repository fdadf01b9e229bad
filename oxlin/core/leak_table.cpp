/*
 * Records memory blocks by address and lists those still recorded when the report is written.
 * AddLeakRecord and RemoveLeakRecord keep the table current under its lock. WriteLeakReport and
 * the table's destructor share one report routine, which writes to a file and to the debugger
 * output. A report empties the table and switches it off, so the one at exit writes nothing more
 * unless recording was enabled again.
 */
#include "oxlin/core/leak_table.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "oxlin/core/critical_section.h"
#include "oxlin/core/report_folder.h"
#include "platform/win32.h"

namespace Kite {

namespace {

struct LeakRecord {
    int size = 0;
    char file[264] = {};
    int line = 0;
};

class LeakTable {
public:
    ~LeakTable() { report(); }

    void report()
    {
        lock.Lock();
        // A disabled table is neither written nor cleared, so records made before
        // EnableLeakTable(false) stay until they are removed or reported.
        if (enabled) {
            write();
            records.clear();
            enabled = false;
        }
        lock.Unlock();
    }

    CriticalSection lock;
    std::map<const void*, LeakRecord> records;
    // On from the start: the table is made at program load (below), and its report at exit is the point of it.
    bool enabled = true;

private:
    void write()
    {
        // Mode "wt" replaces an earlier report. If the file cannot be opened, emit still sends the
        // text to the debugger.
        std::FILE* file = std::fopen(oxlin::report_file("mem_leaks.txt").c_str(), "wt");
        const std::time_t now = std::time(nullptr);
        const std::tm* local = std::localtime(&now);
        // asctime ends its text with a line end, so the fallback supplies one to keep the same
        // layout.
        std::string line = std::string("Memory Leak Report for ") + (local ? std::asctime(local) : "\n") + "\n";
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
        // The kilobyte figure is cut by integer division: blocks of 1000 and 1500 bytes print as
        // 2500 bytes (2KB).
        std::snprintf(text, sizeof text, "Total Unfreed: %lld bytes (%lldKB)\n\n", total, total / 1024);
        emit(file, text, text);
        if (file != nullptr)
            std::fclose(file);
    }

    static void emit(std::FILE* file, const std::string& debugger_text, const std::string& text)
    {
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

// Made at program load, so that the table outlives everything made later and reports after their destruction.
[[maybe_unused]] const bool g_leak_table_made = (leak_table(), true);

} // namespace

void EnableLeakTable(bool enabled)
{
    LeakTable& table = leak_table();
    CritSectLock guard(table.lock);
    table.enabled = enabled;
}

bool IsLeakTableEnabled()
{
    LeakTable& table = leak_table();
    CritSectLock guard(table.lock);
    return table.enabled;
}

void AddLeakRecord(const void* address, int size, const char* file, int line)
{
    LeakTable& table = leak_table();
    CritSectLock guard(table.lock);
    if (!table.enabled)
        return;
    // An address that is already recorded has its entry overwritten, so a reused block appears
    // once, with its latest size and place.
    LeakRecord& record = table.records[address];
    record.size = size;
    record.line = line;
    std::snprintf(record.file, sizeof record.file, "%s", file ? file : "");
}

void RemoveLeakRecord(const void* address)
{
    LeakTable& table = leak_table();
    CritSectLock guard(table.lock);
    // Works even while the table is disabled; otherwise blocks recorded earlier and freed in the
    // meantime would be listed as leaks after it is enabled again. An unknown address is ignored.
    table.records.erase(address);
}

void WriteLeakReport() { leak_table().report(); }

} // namespace Kite
