#pragma once
// The registry of this system is one XML file per user: $XDG_CONFIG_HOME/Oxlinworks/registry.xml (or
// ~/.config/...). Keys are nested <key name="..."> elements under one <hive name="HKEY_CURRENT_USER"> (or
// another root key) element, values are <value name="..." type="dword|sz|expand_sz|binary|qword">. Names
// are compared without regard to case and kept as first written. Every change writes the whole file to a
// temporary file that is flushed and renamed over it, the folder flushed after; a change that leaves the tree as
// it was writes nothing, and the temporaries of killed processes are removed at the first read. A file that
// cannot be read or parsed is moved aside to "registry.xml.bad" (or "registry.xml.bad.N") and the registry
// starts empty.
#include <string>

namespace platform {

// The file's path, from the environment at the moment of the call.
std::string registry_file_path();

} // namespace platform
