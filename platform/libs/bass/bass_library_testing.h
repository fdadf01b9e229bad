#pragma once
// Test hooks of the "bass.dll" table: the older form of the library, hidden entry points, and what the table
// holds (global volumes, channels), so that the music interface's arithmetic and its missing-entry paths can be
// checked. Changes reach the next LoadLibrary/GetProcAddress; reset_bass_table restores the newer form whole.
#include <string>

#include "platform/win32/types.h"

namespace platform::testing {

// The older form: BASS_Init and BASS_MusicLoad of the older signatures, BASS_SetGlobalVolumes, and no
// BASS_SetConfig, BASS_GetConfig, BASS_PluginLoad, BASS_ChannelGetLength or BASS_ChannelPreBuf.
void use_bass_older_form(bool older);
// Takes one entry point out of the table (or puts it back).
void hide_bass_entry(const std::string& name, bool hidden);
void reset_bass_table();

// A global volume (BASS_CONFIG_GVOL_SAMPLE, _STREAM or _MUSIC) as last set, 0..100.
int bass_global_volume(DWORD option);
// How many channels exist, and whether a handle is a module.
int bass_channel_count();
bool bass_is_module(DWORD handle);
// The volume (0..100) a channel was last given.
int bass_channel_volume(DWORD handle);

} // namespace platform::testing
