#pragma once
// Test hooks of the "fmod.dll" table: what it holds, and the loop points given to a sample.
#include <string>

struct FSOUND_SAMPLE;

namespace platform::testing {

int fmod_sample_count();
int fmod_module_count();
// The loop points last set on a sample (false for a pointer that is no sample).
bool fmod_loop_points(FSOUND_SAMPLE* sample, int& start, int& end);
// Takes one decorated entry point out of the table (or puts it back).
void hide_fmod_entry(const std::string& name, bool hidden);

} // namespace platform::testing
