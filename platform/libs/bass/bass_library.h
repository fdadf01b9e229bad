#pragma once
// The BASS audio library "bass.dll" as a table of this process (platform/module/loader.h) over the audio layer.
// The music interface loads it with LoadLibrary and looks its entry points up by their plain names; the table
// has the newer form of the library ("BASS_SetConfig" is there). The test hook (bass_library_testing.h) shows
// the older form instead, with its own BASS_Init and BASS_MusicLoad and BASS_SetGlobalVolumes.
//
// Channels are sample streams (WAV, Ogg Vorbis, MP3) and tracker modules, each one streamed channel of the audio
// layer, named by non-zero handles. Their heard gain is the channel's volume (0..100) times the global volume of
// its kind (0..100): BASS_SetConfig options 5 (streams) and 6 (modules), or the older form's
// BASS_SetGlobalVolumes. Entry points that nothing calls are in the table and answer failure (0).
#include <cstdint>

#include "platform/win32/types.h"

using QWORD = std::uint64_t;
using HSTREAM = DWORD;
using HMUSIC = DWORD;
using HCHANNEL = DWORD;

// Channel flags: the channel loops.
constexpr DWORD BASS_SAMPLE_LOOP = 4;
// BASS_ChannelIsActive.
constexpr DWORD BASS_ACTIVE_STOPPED = 0;
constexpr DWORD BASS_ACTIVE_PLAYING = 1;
constexpr DWORD BASS_ACTIVE_PAUSED = 3;
// BASS_SetConfig options.
constexpr DWORD BASS_CONFIG_BUFFER = 0;
constexpr DWORD BASS_CONFIG_GVOL_SAMPLE = 4;
constexpr DWORD BASS_CONFIG_GVOL_STREAM = 5;
constexpr DWORD BASS_CONFIG_GVOL_MUSIC = 6;
// A module position given as an order: the order in the low word with this bit set.
constexpr QWORD BASS_MUSIC_ORDER_POSITION = 0x80000000u;

// The entry points the music interface calls, as it calls them.
using BASS_Init_t = BOOL (*)(int device, DWORD frequency, DWORD flags, HWND window, const void* clsid);
using BASS_Init_older_t = BOOL (*)(int device, DWORD frequency, DWORD flags, HWND window);
using BASS_Free_t = BOOL (*)();
using BASS_Stop_t = BOOL (*)();
using BASS_Start_t = BOOL (*)();
using BASS_SetConfig_t = BOOL (*)(DWORD option, DWORD value);
using BASS_GetConfig_t = DWORD (*)(DWORD option);
using BASS_SetGlobalVolumes_t = BOOL (*)(int music, int sample, int stream);
using BASS_SetVolume_t = BOOL (*)(DWORD volume);
using BASS_ChannelStop_t = BOOL (*)(DWORD handle);
using BASS_ChannelPlay_t = BOOL (*)(DWORD handle, BOOL restart);
using BASS_ChannelPause_t = BOOL (*)(DWORD handle);
using BASS_ChannelSetAttributes_t = BOOL (*)(DWORD handle, int frequency, int volume, int pan);
using BASS_ChannelSetPosition_t = BOOL (*)(DWORD handle, QWORD position);
using BASS_ChannelIsActive_t = DWORD (*)(DWORD handle);
using BASS_ChannelSetFlags_t = BOOL (*)(DWORD handle, DWORD flags);
using BASS_MusicLoad_t = HMUSIC (*)(BOOL memory, const void* file, QWORD offset, DWORD length, DWORD flags,
                                    DWORD frequency);
using BASS_MusicLoad_older_t = HMUSIC (*)(BOOL memory, const void* file, DWORD offset, DWORD length, DWORD flags);
using BASS_MusicFree_t = BOOL (*)(HMUSIC module);
using BASS_MusicSetAttribute_t = BOOL (*)(DWORD handle, DWORD attribute, DWORD value);
using BASS_StreamCreateFile_t = HSTREAM (*)(BOOL memory, const void* file, QWORD offset, QWORD length, DWORD flags);
using BASS_StreamFree_t = BOOL (*)(HSTREAM stream);
// Every entry point that is only looked up has this shape here and answers 0.
using BASS_Unused_t = DWORD (*)();
