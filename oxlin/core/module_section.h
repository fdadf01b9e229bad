#pragma once
// Where a code address lies: the module file, the section and the offset within it. The crash handler writes
// these beside each frame, so that a report can be read against the binary without its symbols.

namespace Kite {

// The module file, 1-based section number and offset within the section of an address; false (with the name
// empty and both numbers 0) when they cannot be found.
bool FindModuleSection(const void* address, char* file_name, int size, int& section, int& offset);

} // namespace Kite
