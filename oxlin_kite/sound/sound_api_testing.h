#pragma once
// Test hooks of the sound API: its process-wide state back to the start of a run, the reference count of a
// source, and the sounds asked for by path.
#include <string>
#include <vector>

namespace oxlin::kite::testing {

// Releases every playing sound and forgets counts, failed paths, the recorded paths and both id counters (without
// releasing sources).
void reset_sound_api();
// The count of a source; 0 without an entry.
int sound_source_references(int sound_id);
// While on, every path given to play_sound is recorded, in order, whether or not a sound could be started (off
// after a reset).
void record_played_sounds(bool on);
// The recorded paths since the last reset.
const std::vector<std::string>& played_sounds();

} // namespace oxlin::kite::testing
