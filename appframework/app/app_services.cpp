// The smaller services of the application: message boxes and the screensaver's error file, the product version
// and the crash text, sound effects, volumes and muting, the music interface, images by path, and the host
// services that memory images ask for.
#include <cstdio>
#include <ctime>

#include "appframework/app/app_base_testing.h"
#include "appframework/app/kite_app_base.h"
#include "appframework/base/crit_sect_lock.h"
#include "appframework/codecs/image_files.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/music/bass_music_interface.h"
#include "appframework/music/fmod_music_interface.h"
#include "appframework/music/music_interface.h"
#include "appframework/sound/sound_manager.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin/core/report_folder.h"
#include "platform/core/encoding.h"

namespace Kite {

namespace {

bool g_screensaver_file_opened = false;

// A static inside the function is made on first use, so it does not depend on the order in which
// the files' globals are set up. While it is empty, CreateMusicInterface chooses by itself.
testing::MusicFactory& music_factory()
{
    static testing::MusicFactory f;
    return f;
}

} // namespace

namespace testing {
void reset_screensaver_log() { g_screensaver_file_opened = false; }
void set_music_factory(MusicFactory factory) { music_factory() = std::move(factory); }
} // namespace testing

// A screensaver must not stop at a dialog: the text goes to the error file and the caller gets 1,
// the value of IDOK, as if the box had been confirmed. Otherwise the call blocks until the box is
// closed.
int KiteAppBase::ShowMessageBox(const std::wstring& text, const std::wstring& caption, UINT type)
{
    if (mScreenSaver) {
        WriteScreenSaverError(platform::wide_to_utf8(text));
        return 1;
    }
    BeforeSystemPopup();
    const int result = MessageBoxW(mMainWindow, text.c_str(), caption.c_str(), type);
    AfterSystemPopup();
    return result;
}

int KiteAppBase::ShowMessageBox(const std::string& text, const std::string& caption, UINT type)
{
    if (mScreenSaver) {
        WriteScreenSaverError(text);
        return 1;
    }
    BeforeSystemPopup();
    const int result = MessageBoxA(mMainWindow, text.c_str(), caption.c_str(), type);
    AfterSystemPopup();
    return result;
}

void KiteAppBase::ShowFatalMessage(const std::wstring& text)
{
    if (mScreenSaver) {
        WriteScreenSaverError(platform::wide_to_utf8(text));
        return;
    }
    BeforeSystemPopup();
    // During shutdown only the box is left out. The calls around it still run as a pair, which
    // keeps the cursor count balanced.
    if (!mShutdown)
        MessageBoxW(mMainWindow, text.c_str(), L"FATAL ERROR", MB_ICONERROR);
    AfterSystemPopup();
}

void KiteAppBase::ShowFatalMessage(const std::string& text) { ShowFatalMessage(platform::utf8_to_wide(text)); }

// Writes the text, the local time and the tick count as one line. The file is opened and closed
// for each message, so nothing waits in a buffer if the program ends right after. If it cannot be
// opened, the message is dropped.
void KiteAppBase::WriteScreenSaverError(const std::string& text)
{
    // The first line of a run replaces what an earlier run left.
    std::FILE* file = std::fopen(oxlin::report_file("ScrError.txt").c_str(), g_screensaver_file_opened ? "a+" : "w");
    g_screensaver_file_opened = true;
    if (file == nullptr)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char clock_text[16];
    std::strftime(clock_text, sizeof clock_text, "%H:%M:%S", &local);
    std::fprintf(file, "%s %s %u\n", text.c_str(), clock_text, static_cast<unsigned>(GetTickCount()));
    std::fclose(file);
}

// Must be paired with AfterSystemPopup: ShowCursor counts its calls, so a missing partner would
// leave the cursor's display count off by one. The popup flag is raised only when not physically
// windowed.
void KiteAppBase::BeforeSystemPopup()
{
    if (!mIsPhysWindowed)
        mSysPopup = true;
    ShowCursor(TRUE);
}

void KiteAppBase::AfterSystemPopup()
{
    if (!mIsPhysWindowed)
        mSysPopup = false;
    // The loop stood still while the box was open. Without this, the next AccumulateFrameTime
    // would take that time as a backlog: after 30 seconds it would reach the cap of 1000 ms and
    // set off a burst of updates.
    reset_timing();
    // A key or button let go while the box has the input is not reported to the main window, so
    // what was held before is released here; otherwise it would seem to stay down.
    ReleaseAllKeys();
    if (mWidgetManager->mDownButtons != 0) {
        mWidgetManager->ReleaseMouse();
        ReleaseCapture();
    }
    ShowCursor(FALSE);
}

// Looks the version functions up in the loaded library at run time. A missing library or function,
// a file without version data and a failed query all end in an empty string.
std::string KiteAppBase::ReadProductVersion(const std::string& path)
{
    if (version_library_ == nullptr)
        return std::string();
    const auto size_of =
        reinterpret_cast<GetFileVersionInfoSizeAProc>(GetProcAddress(version_library_, "GetFileVersionInfoSizeA"));
    const auto info_of =
        reinterpret_cast<GetFileVersionInfoAProc>(GetProcAddress(version_library_, "GetFileVersionInfoA"));
    const auto query = reinterpret_cast<VerQueryValueAProc>(GetProcAddress(version_library_, "VerQueryValueA"));
    if (size_of == nullptr || info_of == nullptr || query == nullptr)
        return std::string();
    DWORD handle = 0;
    const DWORD size = size_of(path.c_str(), &handle);
    if (size == 0)
        return std::string();
    std::string block(size, '\0');
    if (!info_of(path.c_str(), handle, size, block.data()))
        return std::string();
    // 0409 is US English; 04B0 is code page 1200 (Unicode) and 04E4 is 1252. The first block with
    // a non-empty answer wins. The text found points into the block, so it is copied into a string
    // before the block goes away.
    for (const char* key :
         {"\\StringFileInfo\\040904B0\\ProductVersion", "\\StringFileInfo\\040904E4\\ProductVersion"}) {
        LPVOID text = nullptr;
        UINT length = 0;
        if (query(block.data(), key, &text, &length) && text != nullptr && length > 0)
            return std::string(static_cast<const char*>(text));
    }
    return std::string();
}

std::string KiteAppBase::GetCrashInfoText()
{
    // Whole seconds since the start: 3725 becomes 01:02:05, from 3725 / 3600 = 1, 3725 / 60 % 60 =
    // 2 and 3725 % 60 = 5. Hours are not wrapped into days.
    const unsigned elapsed = (GetTickCount() - mStartTick) / 1000;
    char loaded[32];
    std::snprintf(loaded, sizeof loaded, "%02d:%02d:%02d", static_cast<int>(elapsed / 3600),
                  static_cast<int>(elapsed / 60 % 60), static_cast<int>(elapsed % 60));
    char thread[16];
    std::snprintf(thread, sizeof thread, "%X", static_cast<unsigned>(mPrimaryThreadId));
    return "Product: " + mProductName + "\r\nVersion: " + mProductVersion + "\r\nTime Loaded: " + loaded +
           "\r\nFullscreen: " + (mIsWindowed ? "No" : "Yes") + "\r\nPrimary ThreadId: " + thread + "\r\n";
}

// The kind is 0 for no sound, 1 for BASS and 2 for FMOD, and mNoSound outranks mUseFMod. A
// replaced factory receives the same kind. Without sound the plain base class is returned instead
// of null. The built-in choices are made with new, so the caller has to delete them.
MusicInterface* KiteAppBase::CreateMusicInterface(HWND window)
{
    const int kind = mNoSound ? 0 : (mUseFMod ? 2 : 1);
    if (music_factory())
        return music_factory()(window, kind);
    if (kind == 0)
        return new MusicInterface();
    if (kind == 2)
        return new FModMusicInterface(window);
    return new BassMusicInterface(window);
}

void KiteAppBase::PlaySoundEffect(int id, int pan)
{
    // The negative test has to come before the cast, where -1 would turn into 4294967295.
    if (mSoundManager == nullptr || id < 0)
        return;
    if (SoundInstance* instance = mSoundManager->GetSoundInstance(static_cast<unsigned>(id))) {
        // The pan is set before Play, so the sound does not start at another position. If no
        // instance is given out, the effect is skipped.
        instance->SetPan(pan);
        instance->Play(false, true);
    }
}

void KiteAppBase::PlaySoundEffect(int id)
{
    if (mSoundManager == nullptr || id < 0)
        return;
    if (SoundInstance* instance = mSoundManager->GetSoundInstance(static_cast<unsigned>(id)))
        instance->Play(false, true);
}

double KiteAppBase::GetMainVolume() { return mSoundManager != nullptr ? mSoundManager->GetMasterVolume() : 0.0; }

void KiteAppBase::SetMainVolume(double volume)
{
    mSfxVolume = volume;
    if (mSoundManager != nullptr)
        mSoundManager->SetMasterVolume(volume);
}

// Muting sends 0 to the players but leaves the stored volumes alone, so the last Unmute brings
// them back. A volume set while muted is stored and takes effect then.
void KiteAppBase::apply_volumes()
{
    const bool muted = mMuteCount > 0;
    if (mMusicInterface != nullptr)
        mMusicInterface->SetVolume(muted ? 0.0 : mMusicVolume);
    if (mSoundManager != nullptr)
        mSoundManager->SetVolume(muted ? 0.0 : mSfxVolume);
}

void KiteAppBase::SetMusicVolume(double volume)
{
    mMusicVolume = volume;
    apply_volumes();
}

void KiteAppBase::SetSfxVolume(double volume)
{
    mSfxVolume = volume;
    apply_volumes();
}

// Mutes nest. If the user has muted (1) and a fast-forward mutes too (2), the end of the
// fast-forward goes back to 1 and the sound stays off. The automatic ones are also counted apart.
void KiteAppBase::Mute(bool automatic)
{
    ++mMuteCount;
    if (automatic)
        ++mAutoMuteCount;
    apply_volumes();
}

void KiteAppBase::Unmute(bool automatic)
{
    // A surplus Unmute is ignored. At a count of -1 the next Mute would only reach 0 and silence
    // nothing.
    if (mMuteCount <= 0)
        return;
    --mMuteCount;
    if (automatic && mAutoMuteCount > 0)
        --mAutoMuteCount;
    apply_volumes();
}

// Decodes the file anew at each call and keeps no cache; the unnamed flag has no effect. Null
// comes back when the picture cannot be read or is empty, so callers must check.
std::shared_ptr<Image> KiteAppBase::GetImageByPath(const std::string& path, bool)
{
    std::unique_ptr<ImageLib::Image> picture(ImageLib::GetImage(path, true));
    if (!picture || picture->pixels == nullptr || picture->width <= 0 || picture->height <= 0)
        return nullptr;
    auto image = std::make_shared<MemoryImage>(this);
    image->SetBits(picture->pixels, picture->width, picture->height, true);
    image->mPath = path;
    return image;
}

std::shared_ptr<Image> KiteAppBase::GetImage(const std::string& path, bool* loaded)
{
    if (loaded != nullptr)
        *loaded = false;
    return GetImageByPath(path, true);
}

// Null until the drawing interface exists; DrawDirtyStuff tests for that before it draws the
// overlay.
Image* KiteAppBase::GetScreenImage() { return mD3DInterface != nullptr ? mD3DInterface->GetScreenImage() : nullptr; }

// The set of images is guarded by the drawing interface's lock. Before that interface exists there
// is no lock to take, so the set is changed directly. It holds plain pointers and owns none of the
// images.
void KiteAppBase::AddMemoryImage(MemoryImage* image)
{
    if (mD3DInterface == nullptr) {
        mMemoryImageSet.insert(image);
        return;
    }
    CritSectLock lock(mD3DInterface->mCritSect);
    mMemoryImageSet.insert(image);
}

void KiteAppBase::UnregisterMemoryImage(MemoryImage* image)
{
    if (mD3DInterface == nullptr) {
        mMemoryImageSet.erase(image);
        return;
    }
    {
        // The inner scope gives the lock back before ReleaseRendererData takes it again. By then
        // the image has left the set, so the loops over all images no longer reach it.
        CritSectLock lock(mD3DInterface->mCritSect);
        mMemoryImageSet.erase(image);
    }
    ReleaseRendererData(image);
}

// Drops the textures but leaves the image registered, so it is still reached by the loops below.
void KiteAppBase::ReleaseRendererData(MemoryImage* image)
{
    if (mD3DInterface == nullptr)
        return;
    CritSectLock lock(mD3DInterface->mCritSect);
    mD3DInterface->ReleaseImageTextures(image);
}

bool KiteAppBase::ReadTexturePixel(MemoryImage* image, int x, int y, Color* out)
{
    return mD3DInterface != nullptr && mD3DInterface->ReadTexturePixel(image, x, y, out);
}

std::size_t KiteAppBase::CountMemoryImages()
{
    if (mD3DInterface == nullptr)
        return mMemoryImageSet.size();
    CritSectLock lock(mD3DInterface->mCritSect);
    return mMemoryImageSet.size();
}

// The lock is held for the whole walk, so ReInit must not unregister an image: erasing the current
// entry would break the iteration. The same holds for the two walks below.
void KiteAppBase::ReinitialiseImages()
{
    if (mD3DInterface == nullptr)
        return;
    CritSectLock lock(mD3DInterface->mCritSect);
    for (MemoryImage* image : mMemoryImageSet)
        image->ReInit();
}

void KiteAppBase::ReleaseImageCaches()
{
    if (mD3DInterface == nullptr)
        return;
    CritSectLock lock(mD3DInterface->mCritSect);
    for (MemoryImage* image : mMemoryImageSet)
        image->DeleteExtraBuffers();
}

// Without a drawing interface there is nothing to walk for. The images stay registered after their
// buffers are deleted.
void KiteAppBase::ReleaseImageBuffers()
{
    if (mD3DInterface == nullptr)
        return;
    CritSectLock lock(mD3DInterface->mCritSect);
    for (MemoryImage* image : mMemoryImageSet)
        image->Delete3DBuffers();
}

} // namespace Kite
