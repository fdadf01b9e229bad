#pragma once
// Test hooks of the patches: the process-wide tables emptied.
namespace oxlin::kite::patches::testing {

// Forgets the installed patches and the archive hashes.
void reset_patch_tables();

} // namespace oxlin::kite::patches::testing
