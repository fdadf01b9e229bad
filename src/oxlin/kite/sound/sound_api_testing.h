#pragma once
// Test hooks of the sound API: its process-wide state back to the start of a run, and the reference count of a
// source.
namespace oxlin::kite::testing {

// Releases every playing sound and forgets counts, failed paths and both id counters (without releasing sources).
void reset_sound_api();
// The count of a source; 0 without an entry.
int sound_source_references(int sound_id);

} // namespace oxlin::kite::testing
