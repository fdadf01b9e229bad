#pragma once
// The BASS library: "bass.dll" is loaded from the working folder on first use and its entry points are looked up
// by name into one process-wide table, shared by every BASS music interface through a users count.
//
// Two forms of the library exist: the newer has "BASS_SetConfig" (and takes one more argument in BASS_Init and
// BASS_MusicLoad), the older sets its global volumes with BASS_SetGlobalVolumes. A missing library, or a missing
// required entry point, is shown in a box captioned "Error"; the callers then play no music (AcquireBASS answers
// null) rather than ending the process.
#include "platform/libs/bass/bass_library.h"
#include "platform/win32/types.h"

namespace Kite {

struct BASS_INSTANCE {
    explicit BASS_INSTANCE(const char* library);
    ~BASS_INSTANCE();
    BASS_INSTANCE(const BASS_INSTANCE&) = delete;
    BASS_INSTANCE& operator=(const BASS_INSTANCE&) = delete;

    // Null when the library is missing or incomplete.
    HMODULE mHandle = nullptr;
    // The library was found but a required entry point was not (the box has been shown).
    bool mEntryMissing = false;
    bool mNewerForm = false;

    // BASS_Init_t or BASS_Init_older_t, by the form.
    FARPROC BASS_Init = nullptr;
    BASS_Free_t BASS_Free = nullptr;
    BASS_Stop_t BASS_Stop = nullptr;
    BASS_Start_t BASS_Start = nullptr;
    BASS_SetGlobalVolumes_t BASS_SetGlobalVolumes = nullptr;
    BASS_SetVolume_t BASS_SetVolume = nullptr;
    BASS_SetConfig_t BASS_SetConfig = nullptr;
    BASS_GetConfig_t BASS_GetConfig = nullptr;
    FARPROC BASS_GetVolume = nullptr;
    FARPROC BASS_GetInfo = nullptr;
    FARPROC BASS_GetVersion = nullptr;
    BASS_ChannelStop_t BASS_ChannelStop = nullptr;
    BASS_ChannelPlay_t BASS_ChannelPlay = nullptr;
    BASS_ChannelPause_t BASS_ChannelPause = nullptr;
    BASS_ChannelSetAttributes_t BASS_ChannelSetAttributes = nullptr;
    FARPROC BASS_ChannelGetAttributes = nullptr;
    BASS_ChannelSetPosition_t BASS_ChannelSetPosition = nullptr;
    FARPROC BASS_ChannelGetPosition = nullptr;
    BASS_ChannelIsActive_t BASS_ChannelIsActive = nullptr;
    BASS_ChannelSetFlags_t BASS_ChannelSetFlags = nullptr;
    FARPROC BASS_ChannelSlideAttributes = nullptr;
    FARPROC BASS_ChannelIsSliding = nullptr;
    FARPROC BASS_ChannelGetLevel = nullptr;
    FARPROC BASS_ChannelSetSync = nullptr;
    FARPROC BASS_ChannelRemoveSync = nullptr;
    FARPROC BASS_ChannelGetData = nullptr;
    FARPROC BASS_FXSetParameters = nullptr;
    FARPROC BASS_FXGetParameters = nullptr;
    FARPROC BASS_ChannelSetFX = nullptr;
    FARPROC BASS_ChannelRemoveFX = nullptr;
    // BASS_MusicLoad_t or BASS_MusicLoad_older_t, by the form.
    FARPROC BASS_MusicLoad = nullptr;
    BASS_MusicFree_t BASS_MusicFree = nullptr;
    FARPROC BASS_MusicGetAttribute = nullptr;
    BASS_MusicSetAttribute_t BASS_MusicSetAttribute = nullptr;
    BASS_StreamCreateFile_t BASS_StreamCreateFile = nullptr;
    BASS_StreamFree_t BASS_StreamFree = nullptr;
    FARPROC BASS_MusicGetOrders = nullptr;
    FARPROC BASS_MusicGetOrderPosition = nullptr;
    FARPROC BASS_SampleLoad = nullptr;
    FARPROC BASS_SampleFree = nullptr;
    FARPROC BASS_SampleSetInfo = nullptr;
    FARPROC BASS_SampleGetInfo = nullptr;
    FARPROC BASS_SampleGetChannel = nullptr;
    FARPROC BASS_SampleStop = nullptr;
    FARPROC BASS_ErrorGetCode = nullptr;
    FARPROC BASS_PluginLoad = nullptr;
    FARPROC BASS_ChannelGetLength = nullptr;
    FARPROC BASS_ChannelPreBuf = nullptr;
};

// The process-wide instance, or null while nobody uses BASS.
extern BASS_INSTANCE* gBASS;

// Takes one use of the library (creating the instance on the first); the instance when the library is usable,
// else null after the box "Can't find bass.dll". Every acquire is matched by a release.
BASS_INSTANCE* AcquireBASS();
void ReleaseBASS();

} // namespace Kite
