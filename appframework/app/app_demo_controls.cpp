// The controls of a demo being played: the characters typed during playback (speed, fast-forward targets,
// pause, sound), the marker list and the jump to a time measured back from the end of the recording.
//
// The two dialogs of the original are functions here: the marker lines with the target of a chosen line, and
// the jump text with its parse and target. L writes the marker lines to the debugger output, J jumps to the
// text last stored under "DemoJumpTime". That value is the player's own setting, not the replayed program's,
// so it is read and written in the registry directly, outside the recorded registry results.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "appframework/app/kite_app_base.h"

namespace Kite {

namespace {

// T of the keys '4' to '9': how far before the end a fast-forward stops, in ms.
constexpr int kBeforeTheEnd[] = {120000, 90000, 60000, 30000, 10000, 5000};

} // namespace

bool KiteAppBase::HandleDemoChar(wchar_t ch)
{
    if (!IsPlayingDemo())
        return false;
    const int frame = mFrameTime > 0 ? mFrameTime : 1;
    switch (ch) {
    case L'+':
        mUpdateMultiplier *= 1.5;
        return true;
    case L'-':
        mUpdateMultiplier /= 1.5;
        return true;
    case L'=':
        mUpdateMultiplier = 1.0;
        return true;
    case L'0':
        mFastForwardTarget = mDemoLength;
        return true;
    case L'4':
    case L'5':
    case L'6':
    case L'7':
    case L'8':
    case L'9':
        mFastForwardTarget = mDemoLength - kBeforeTheEnd[ch - L'4'] / frame;
        return true;
    case L'J':
    case L'j':
        ShowJumpToTime();
        return true;
    case L'L':
    case L'l':
        ShowMarkerList();
        return true;
    case L'M':
    case L'm':
        mFastForwardToEnd = true;
        return true;
    case L'N':
    case L'n':
        mFastForwardTarget = mUpdateCount + 1;
        mFastForwardStep = true;
        return true;
    case L'P':
    case L'p':
        mPaused = !mPaused;
        reset_timing();
        return true;
    case L'S':
    case L's':
        ToggleDemoSound();
        return true;
    default:
        return false;
    }
}

void KiteAppBase::ToggleDemoSound()
{
    if (mMusicVolume != 0.0) {
        mDemoMusicVolume = mMusicVolume;
        SetMusicVolume(0.0);
    } else {
        SetMusicVolume(mDemoMusicVolume);
    }
    if (mSfxVolume != 0.0) {
        mDemoSfxVolume = mSfxVolume;
        SetSfxVolume(0.0);
    } else {
        SetSfxVolume(mDemoSfxVolume);
    }
    demo_sound_off_ = mMusicVolume == 0.0 && mSfxVolume == 0.0;
}

std::vector<std::pair<std::string, int>> KiteAppBase::DemoMarkerLines() const
{
    std::vector<std::pair<std::string, int>> lines;
    for (const auto& [name, at] : mDemoMarkerList) {
        if (at <= mUpdateCount)
            continue;
        // The length and the markers come from the demo file: their difference may not fit an int.
        const long long t = (static_cast<long long>(mDemoLength) - at) * mFrameTime;
        const long long seconds = t / 1000;
        char time[48];
        std::snprintf(time, sizeof time, " (%02d:%02d:%02d)", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
        lines.emplace_back(name + time, at);
    }
    return lines;
}

void KiteAppBase::SelectDemoMarker(std::size_t line)
{
    const auto lines = DemoMarkerLines();
    if (line < lines.size() && lines[line].second > mUpdateCount)
        mFastForwardTarget = lines[line].second;
}

void KiteAppBase::ShowMarkerList()
{
    OutputDebugStringA("Marker List\r\n");
    for (const auto& line : DemoMarkerLines())
        OutputDebugStringA((line.first + "\r\n").c_str());
}

bool KiteAppBase::JumpToDemoTime(const std::string& text)
{
    const std::string stored = text.substr(0, 500);
    std::string value_name;
    const std::string key_path = registry_key_path("DemoJumpTime", &value_name);
    HKEY key = nullptr;
    if (!mRegKey.empty() && RegCreateKeyExA(HKEY_CURRENT_USER, key_path.c_str(), 0, const_cast<LPSTR>(""), 0,
                                            KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExA(key, value_name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.c_str()),
                       static_cast<DWORD>(stored.size() + 1));
        RegCloseKey(key);
    }
    // "h:m:s", "m:s" or "s": each number folds into the seconds so far.
    long long seconds = 0;
    long long number = 0;
    bool any = false;
    for (char c : stored) {
        if (c >= '0' && c <= '9') {
            number = std::min<long long>(number * 10 + (c - '0'), 1000000000LL);
            any = true;
        } else if (c == ':') {
            seconds = std::min<long long>(seconds * 60 + number, 1000000000LL);
            number = 0;
        } else if (c != ' ') {
            return false;
        }
    }
    if (!any)
        return false;
    seconds = std::min<long long>(seconds * 60 + number, 1000000000LL);
    const int frame = mFrameTime > 0 ? mFrameTime : 1;
    const long long target = mDemoLength - (seconds + 1) * 1000 / frame;
    mFastForwardTarget = static_cast<int>(std::max<long long>(target, -0x7FFFFFFFLL));
    return true;
}

void KiteAppBase::ShowJumpToTime()
{
    if (mRegKey.empty())
        return;
    std::string value_name;
    const std::string key_path = registry_key_path("DemoJumpTime", &value_name);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    char text[1001] = {};
    DWORD type = 0;
    DWORD length = 1000;
    const LSTATUS result =
        RegQueryValueExA(key, value_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &length);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ)
        return;
    JumpToDemoTime(std::string(text, strnlen(text, length)));
}

} // namespace Kite
