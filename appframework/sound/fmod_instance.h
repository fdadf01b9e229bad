#pragma once
// The FMOD library, shared by the sound manager (which decodes MP3 sound effects with it and initialises it) and
// the FMOD music interface: "fmod.dll" is loaded on first use and its entry points are looked up by their
// decorated names ("_FSOUND_Init@12") into one process-wide table. Users are counted; the last release frees it.
//
// The library is optional: when it cannot be found, or lacks an entry point, a message box says so and the
// callers go on without FMOD (AcquireFMOD answers null).
#include <string>

#include "platform/win32/types.h"

struct FSOUND_SAMPLE;
struct FSOUND_STREAM;
struct FMUSIC_MODULE;

namespace Kite {

struct FMOD_INSTANCE {
    explicit FMOD_INSTANCE(const char* library);
    ~FMOD_INSTANCE();
    FMOD_INSTANCE(const FMOD_INSTANCE&) = delete;
    FMOD_INSTANCE& operator=(const FMOD_INSTANCE&) = delete;

    // Null when the library is missing or incomplete.
    HMODULE mHandle = nullptr;
    // The library was found but an entry point was not (the box has been shown).
    bool mEntryMissing = false;

    signed char (*FSOUND_SetBufferSize)(int milliseconds) = nullptr;
    signed char (*FSOUND_SetHWND)(void* window) = nullptr;
    signed char (*FSOUND_Init)(int rate, int channels, unsigned int flags) = nullptr;
    void (*FSOUND_Close)() = nullptr;
    FSOUND_SAMPLE* (*FSOUND_Sample_Load)(int index, const char* name, unsigned int mode, int length) = nullptr;
    FSOUND_SAMPLE* (*FSOUND_Sample_Alloc)(int index, int length, unsigned int mode, int frequency, int volume, int pan,
                                          int priority) = nullptr;
    void (*FSOUND_Sample_Free)(FSOUND_SAMPLE* sample) = nullptr;
    signed char (*FSOUND_Sample_Lock)(FSOUND_SAMPLE* sample, int offset, int length, void** first, void** second,
                                      unsigned int* first_length, unsigned int* second_length) = nullptr;
    signed char (*FSOUND_Sample_Unlock)(FSOUND_SAMPLE* sample, void* first, void* second, unsigned int first_length,
                                        unsigned int second_length) = nullptr;
    signed char (*FSOUND_Sample_SetLoopPoints)(FSOUND_SAMPLE* sample, int start, int end) = nullptr;
    unsigned int (*FSOUND_Sample_GetLength)(FSOUND_SAMPLE* sample) = nullptr;
    signed char (*FSOUND_Sample_GetDefaults)(FSOUND_SAMPLE* sample, int* frequency, int* volume, int* pan,
                                             int* priority) = nullptr;
    unsigned int (*FSOUND_Sample_GetMode)(FSOUND_SAMPLE* sample) = nullptr;
    int (*FSOUND_PlaySound)(int channel, FSOUND_SAMPLE* sample) = nullptr;
    signed char (*FSOUND_StopSound)(int channel) = nullptr;
    signed char (*FSOUND_SetVolume)(int channel, int volume) = nullptr;
    signed char (*FSOUND_SetPaused)(int channel, signed char paused) = nullptr;
    signed char (*FSOUND_SetLoopMode)(int channel, unsigned int mode) = nullptr;
    signed char (*FSOUND_IsPlaying)(int channel) = nullptr;
    FSOUND_STREAM* (*FSOUND_Stream_OpenFile)(const char* name, unsigned int mode, int length) = nullptr;
    signed char (*FSOUND_Stream_Close)(FSOUND_STREAM* stream) = nullptr;
    int (*FSOUND_Stream_Play)(int channel, FSOUND_STREAM* stream) = nullptr;
    FMUSIC_MODULE* (*FMUSIC_LoadSong)(const char* name) = nullptr;
    signed char (*FMUSIC_PlaySong)(FMUSIC_MODULE* module) = nullptr;
    signed char (*FMUSIC_StopSong)(FMUSIC_MODULE* module) = nullptr;
    signed char (*FMUSIC_SetLooping)(FMUSIC_MODULE* module, signed char looping) = nullptr;
    signed char (*FMUSIC_SetOrder)(FMUSIC_MODULE* module, int order) = nullptr;
    signed char (*FMUSIC_SetPaused)(FMUSIC_MODULE* module, signed char paused) = nullptr;
    signed char (*FMUSIC_SetMasterVolume)(FMUSIC_MODULE* module, int volume) = nullptr;
    signed char (*FMUSIC_IsPlaying)(FMUSIC_MODULE* module) = nullptr;
};

// The process-wide instance, or null while nobody uses FMOD.
extern FMOD_INSTANCE* gFMOD;

// Takes one use of the library (creating the instance on the first); the instance when the library is usable,
// else null after the box "Can't find fmod.dll." (caption "Error"). Every acquire is matched by a release.
FMOD_INSTANCE* AcquireFMOD();
void ReleaseFMOD();

} // namespace Kite
