#pragma once
// The memory-leak table: records of blocks not yet freed, reported at exit to "mem_leaks.txt" in the
// run's report folder (report_folder.h).
//
// The table is switched on at program load and reports from its exit-time destructor; a report empties and
// switches it off, so that it is written once. Nothing in the program adds records today, so the report always
// ends with a total of 0 bytes; the records are there for code that tracks its own blocks.

namespace Kite {

void EnableLeakTable(bool enabled);
bool IsLeakTableEnabled();
void AddLeakRecord(const void* address, int size, const char* file, int line);
void RemoveLeakRecord(const void* address);
// Writes the report now (when enabled), then empties and disables the table.
void WriteLeakReport();

} // namespace Kite
