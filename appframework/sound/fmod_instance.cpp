// The FMOD library table and its users count.
#include "appframework/sound/fmod_instance.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "appframework/sound/fmod_instance_testing.h"
#include "platform/win32.h"

namespace Kite {

// Loads the FMOD library into one table of function pointers that its users share. AcquireFMOD
// counts a user, creates the table for the first one and answers it only when the library is
// usable; ReleaseFMOD deletes it with the last. A mutex covers the count, the table and the
// library name, so users on different threads see one creation and one deletion. This pointer can
// be set although the library is unusable, so callers should go by what AcquireFMOD answers.
FMOD_INSTANCE* gFMOD = nullptr;

namespace {

// Changed under the mutex; being atomic, it can also be read by FMODUsers without it.
std::atomic<long> fmod_users{0};
std::mutex fmod_instance_mutex; // the instance is made and deleted once by whichever user comes first and last
// Read only when an instance is created, so a new name has no effect until the current instance is
// gone.
std::string library_name = "fmod.dll";

// Fills one table entry and reports a missing function by its name. The number after the "@" is
// the size of the arguments in bytes: "_FSOUND_Init@12" takes three of four bytes each.
template <class Fn>
bool look_up(HMODULE module, const char* decorated, Fn& entry)
{
    entry = reinterpret_cast<Fn>(GetProcAddress(module, decorated));
    if (entry != nullptr)
        return true;
    char text[256];
    std::snprintf(text, sizeof text, "\"%s\" function not found in fmod.dll", decorated);
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR);
    return false;
}

} // namespace

FMOD_INSTANCE::FMOD_INSTANCE(const char* library)
{
    HMODULE module = LoadLibraryA(library);
    if (module == nullptr)
        return;
    // The chain ends at the first missing entry, so the user sees one message box and not one for
    // each function.
    bool found = look_up(module, "_FSOUND_SetBufferSize@4", FSOUND_SetBufferSize) &&
                 look_up(module, "_FSOUND_SetHWND@4", FSOUND_SetHWND) &&
                 look_up(module, "_FSOUND_Init@12", FSOUND_Init) && look_up(module, "_FSOUND_Close@0", FSOUND_Close) &&
                 look_up(module, "_FSOUND_Sample_Load@16", FSOUND_Sample_Load) &&
                 look_up(module, "_FSOUND_Sample_Alloc@28", FSOUND_Sample_Alloc) &&
                 look_up(module, "_FSOUND_Sample_Free@4", FSOUND_Sample_Free) &&
                 look_up(module, "_FSOUND_Sample_Lock@28", FSOUND_Sample_Lock) &&
                 look_up(module, "_FSOUND_Sample_Unlock@20", FSOUND_Sample_Unlock) &&
                 look_up(module, "_FSOUND_Sample_SetLoopPoints@12", FSOUND_Sample_SetLoopPoints) &&
                 look_up(module, "_FSOUND_Sample_GetLength@4", FSOUND_Sample_GetLength) &&
                 look_up(module, "_FSOUND_Sample_GetDefaults@20", FSOUND_Sample_GetDefaults) &&
                 look_up(module, "_FSOUND_Sample_GetMode@4", FSOUND_Sample_GetMode) &&
                 look_up(module, "_FSOUND_PlaySound@8", FSOUND_PlaySound) &&
                 look_up(module, "_FSOUND_StopSound@4", FSOUND_StopSound) &&
                 look_up(module, "_FSOUND_SetVolume@8", FSOUND_SetVolume) &&
                 look_up(module, "_FSOUND_SetPaused@8", FSOUND_SetPaused) &&
                 look_up(module, "_FSOUND_SetLoopMode@8", FSOUND_SetLoopMode) &&
                 look_up(module, "_FSOUND_IsPlaying@4", FSOUND_IsPlaying) &&
                 look_up(module, "_FSOUND_Stream_OpenFile@12", FSOUND_Stream_OpenFile) &&
                 look_up(module, "_FSOUND_Stream_Close@4", FSOUND_Stream_Close) &&
                 look_up(module, "_FSOUND_Stream_Play@8", FSOUND_Stream_Play) &&
                 look_up(module, "_FMUSIC_LoadSong@4", FMUSIC_LoadSong) &&
                 look_up(module, "_FMUSIC_PlaySong@4", FMUSIC_PlaySong) &&
                 look_up(module, "_FMUSIC_StopSong@4", FMUSIC_StopSong) &&
                 look_up(module, "_FMUSIC_SetLooping@8", FMUSIC_SetLooping) &&
                 look_up(module, "_FMUSIC_SetOrder@8", FMUSIC_SetOrder) &&
                 look_up(module, "_FMUSIC_SetPaused@8", FMUSIC_SetPaused) &&
                 look_up(module, "_FMUSIC_SetMasterVolume@8", FMUSIC_SetMasterVolume) &&
                 look_up(module, "_FMUSIC_IsPlaying@4", FMUSIC_IsPlaying);
    if (!found) {
        // Reported already; an incomplete library is not used at all.
        FreeLibrary(module);
        // Tells AcquireFMOD that a box has been shown. mHandle stays null, and that, not the
        // pointers already looked up, says whether the table may be used.
        mEntryMissing = true;
        return;
    }
    mHandle = module;
}

FMOD_INSTANCE::~FMOD_INSTANCE()
{
    if (mHandle != nullptr)
        FreeLibrary(mHandle);
}

FMOD_INSTANCE* AcquireFMOD()
{
    std::lock_guard lock(fmod_instance_mutex);
    // Counted before the library is tried, so a caller that gets null has taken a use as well and
    // must still release it.
    ++fmod_users;
    if (gFMOD == nullptr)
        gFMOD = new FMOD_INSTANCE(library_name.c_str());
    // A failed instance is kept while it has users, so later calls do not try to load the library
    // again.
    if (gFMOD->mHandle == nullptr) {
        if (!gFMOD->mEntryMissing)
            MessageBoxA(nullptr, "Can't find fmod.dll.", "Error", MB_OK | MB_ICONERROR);
        return nullptr;
    }
    return gFMOD;
}

void ReleaseFMOD()
{
    std::lock_guard lock(fmod_instance_mutex);
    // A release too many takes the count to -1; it is put back to 0, and deleting a null gFMOD
    // does nothing.
    if (--fmod_users <= 0) {
        fmod_users = 0;
        delete gFMOD;
        gFMOD = nullptr;
    }
}

namespace testing {

void SetFMODLibraryName(const std::string& name)
{
    std::lock_guard lock(fmod_instance_mutex);
    library_name = name.empty() ? "fmod.dll" : name;
}

long FMODUsers() { return fmod_users.load(); }

} // namespace testing

} // namespace Kite
