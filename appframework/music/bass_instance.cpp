// The BASS library table and its users count.
#include "appframework/music/bass_instance.h"

#include <cstdio>
#include <mutex>

#include "platform/win32.h"

namespace Kite {

// Loads the sound library into a table of function pointers and shares that table among its users
// under one lock. The first AcquireBASS builds the instance, whose constructor fills the table;
// the ReleaseBASS that brings the count to zero deletes it and unloads the library. A failed load
// still leaves an instance here, with a null mHandle, so a non-null gBASS alone does not mean the
// table can be called; the answer of AcquireBASS does.
BASS_INSTANCE* gBASS = nullptr;

namespace {

// Changed only while bass_instance_mutex is held, so the count and gBASS move together.
volatile LONG bass_users = 0;
std::mutex bass_instance_mutex; // the instance is made and deleted once, by whichever user comes first and last

void report_missing(const char* text) { MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR); }

// Looks a required entry point up; the first one missing is reported and ends the lookups.
template <class Fn>
bool required(HMODULE module, const char* name, Fn& entry)
{
    // Fn is deduced from the table member passed in, so the cast follows the member's declared
    // type; nothing checks that the type fits the real function.
    entry = reinterpret_cast<Fn>(GetProcAddress(module, name));
    if (entry != nullptr)
        return true;
    char text[256];
    std::snprintf(text, sizeof text, "%s function not found in bass.dll", name);
    report_missing(text);
    return false;
}

// A missing entry is left null without a box, so code that calls it must test the pointer or the
// form first.
template <class Fn>
void optional(HMODULE module, const char* name, Fn& entry)
{
    entry = reinterpret_cast<Fn>(GetProcAddress(module, name));
}

} // namespace

BASS_INSTANCE::BASS_INSTANCE(const char* library)
{
    HMODULE m = LoadLibraryA(library);
    // mEntryMissing stays false here, which is how AcquireBASS knows that no box has been shown
    // yet.
    if (m == nullptr)
        return;
    // The && chain stops at the first failure, so one missing entry gives one box and the entries
    // after it stay null.
    bool found = required(m, "BASS_Init", BASS_Init) && required(m, "BASS_Free", BASS_Free) &&
                 required(m, "BASS_Stop", BASS_Stop) && required(m, "BASS_Start", BASS_Start);
    if (found) {
        optional(m, "BASS_SetGlobalVolumes", BASS_SetGlobalVolumes);
        optional(m, "BASS_SetVolume", BASS_SetVolume);
        // Either volume function is enough; only the lack of both rejects the library.
        if (BASS_SetGlobalVolumes == nullptr && BASS_SetVolume == nullptr) {
            report_missing("Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll");
            found = false;
        }
    }
    if (found) {
        optional(m, "BASS_SetConfig", BASS_SetConfig);
        optional(m, "BASS_GetConfig", BASS_GetConfig);
        // The presence of this one entry decides the form, and with it the signatures BASS_Init
        // and BASS_MusicLoad must be cast to.
        mNewerForm = BASS_SetConfig != nullptr;
        found = required(m, "BASS_GetVolume", BASS_GetVolume) && required(m, "BASS_GetInfo", BASS_GetInfo) &&
                required(m, "BASS_GetVersion", BASS_GetVersion) && required(m, "BASS_ChannelStop", BASS_ChannelStop) &&
                required(m, "BASS_ChannelPlay", BASS_ChannelPlay) &&
                required(m, "BASS_ChannelPause", BASS_ChannelPause) &&
                required(m, "BASS_ChannelSetAttributes", BASS_ChannelSetAttributes) &&
                required(m, "BASS_ChannelGetAttributes", BASS_ChannelGetAttributes) &&
                required(m, "BASS_ChannelSetPosition", BASS_ChannelSetPosition) &&
                required(m, "BASS_ChannelGetPosition", BASS_ChannelGetPosition) &&
                required(m, "BASS_ChannelIsActive", BASS_ChannelIsActive) &&
                required(m, "BASS_ChannelSetFlags", BASS_ChannelSetFlags) &&
                required(m, "BASS_ChannelSlideAttributes", BASS_ChannelSlideAttributes) &&
                required(m, "BASS_ChannelIsSliding", BASS_ChannelIsSliding) &&
                required(m, "BASS_ChannelGetLevel", BASS_ChannelGetLevel) &&
                required(m, "BASS_ChannelSetSync", BASS_ChannelSetSync) &&
                required(m, "BASS_ChannelRemoveSync", BASS_ChannelRemoveSync) &&
                required(m, "BASS_ChannelGetData", BASS_ChannelGetData) &&
                required(m, "BASS_FXSetParameters", BASS_FXSetParameters) &&
                required(m, "BASS_FXGetParameters", BASS_FXGetParameters) &&
                required(m, "BASS_ChannelSetFX", BASS_ChannelSetFX) &&
                required(m, "BASS_ChannelRemoveFX", BASS_ChannelRemoveFX) &&
                required(m, "BASS_MusicLoad", BASS_MusicLoad) && required(m, "BASS_MusicFree", BASS_MusicFree) &&
                required(m, "BASS_MusicGetAttribute", BASS_MusicGetAttribute) &&
                required(m, "BASS_MusicSetAttribute", BASS_MusicSetAttribute) &&
                required(m, "BASS_StreamCreateFile", BASS_StreamCreateFile) &&
                required(m, "BASS_StreamFree", BASS_StreamFree) &&
                required(m, "BASS_MusicGetOrders", BASS_MusicGetOrders) &&
                required(m, "BASS_MusicGetOrderPosition", BASS_MusicGetOrderPosition) &&
                required(m, "BASS_SampleLoad", BASS_SampleLoad) && required(m, "BASS_SampleFree", BASS_SampleFree) &&
                required(m, "BASS_SampleSetInfo", BASS_SampleSetInfo) &&
                required(m, "BASS_SampleGetInfo", BASS_SampleGetInfo) &&
                required(m, "BASS_SampleGetChannel", BASS_SampleGetChannel) &&
                required(m, "BASS_SampleStop", BASS_SampleStop) && required(m, "BASS_ErrorGetCode", BASS_ErrorGetCode);
    }
    if (!found) {
        // Reported already; an incomplete library is not used at all.
        FreeLibrary(m);
        // Entries found before the failure still hold addresses in the unloaded module, so the
        // table must not be called while mHandle is null.
        mEntryMissing = true;
        return;
    }
    if (mNewerForm) {
        // In the older form these are not looked up and stay null.
        optional(m, "BASS_PluginLoad", BASS_PluginLoad);
        optional(m, "BASS_ChannelGetLength", BASS_ChannelGetLength);
        optional(m, "BASS_ChannelPreBuf", BASS_ChannelPreBuf);
    }
    // Set last, so a non-null handle means every required entry was found, and the destructor
    // never frees a module the failure path already freed.
    mHandle = m;
}

BASS_INSTANCE::~BASS_INSTANCE()
{
    if (mHandle != nullptr)
        FreeLibrary(mHandle);
}

BASS_INSTANCE* AcquireBASS()
{
    std::lock_guard lock(bass_instance_mutex);
    // Counted before the outcome is known, so a caller that gets null owes a ReleaseBASS too.
    InterlockedIncrement(&bass_users);
    if (gBASS == nullptr)
        gBASS = new BASS_INSTANCE(".\\bass.dll");
    if (gBASS->mHandle == nullptr) {
        // While the library file is missing, each acquire shows this box again; a missing entry
        // was reported once, by the constructor.
        if (!gBASS->mEntryMissing)
            report_missing("Can't find bass.dll");
        return nullptr;
    }
    return gBASS;
}

void ReleaseBASS()
{
    std::lock_guard lock(bass_instance_mutex);
    // A release beyond the last acquire would give -1; the count is put back to 0 so that the next
    // acquire counts from 1.
    if (InterlockedDecrement(&bass_users) <= 0) {
        bass_users = 0;
        delete gBASS;
        // Cleared so that the next acquire loads the library afresh.
        gBASS = nullptr;
    }
}

} // namespace Kite
