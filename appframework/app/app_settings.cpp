// The application's settings in the registry, and its command line.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "appframework/app/kite_app_base.h"
#include "oxlin/utils/path_utils.h"
#include "platform/core/encoding.h"
#include "platform/registry/registry_file.h"

namespace Kite {

// Keeps the program's settings as registry values and turns its command line into start options.
// Reads and writes both find their place through registry_key_path, which splits a name at its
// last backslash: Sound\Left\Volume gives the subkey Sound\Left and the value Volume. In a
// replayed session ReadRegistryValue and WriteRegistryValue answer from mDemoBuffer instead of the
// registry, so the calls must come in the order in which they were recorded. The command line goes
// from DoParseCommandLine through ParseCommandLine to HandleCommandLineParam, which picks the demo
// mode and the demo's path.
std::string KiteAppBase::registry_key_path(const std::string& name, std::string* value_name) const
{
    // Built by appending into one string: GCC 12 at -O3 takes the inlined insert of `"literal" + string&&` for a
    // copy of unbounded size and fails -Werror=stringop-overflow on it.
    std::string key = "SOFTWARE\\";
    key.append(RemoveTrailingSlash(mRegKey));
    const std::size_t slash = name.rfind('\\');
    if (slash == std::string::npos) {
        *value_name = name;
    } else {
        key.push_back('\\');
        key.append(name, 0, slash);
        *value_name = name.substr(slash + 1);
    }
    return key;
}

bool KiteAppBase::WriteRegistryValue(const std::string& name, DWORD type, const BYTE* data, DWORD length)
{
    // Without a key the call fails before the demo buffer is touched, so no recorded message is
    // used up or added.
    if (mRegKey.empty())
        return false;
    // A replayed session writes nothing: it gets the result its recording got.
    if (IsPlayingDemo()) {
        // Kind 12 marks a write and kind 11 a read. The single bit after it is the result the
        // caller saw.
        if (!take_demo_message(12))
            return false;
        return mDemoBuffer.ReadBits(1, false) != 0;
    }
    std::string value_name;
    const std::string key_path = registry_key_path(name, &value_name);
    // The key made for the value and the value go to the file in one write.
    const platform::RegistryWriteHold one_write;
    // Opening is tried first and creating only when that fails, so a missing key is made by the
    // first write to it.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key_path.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS &&
        RegCreateKeyExA(HKEY_CURRENT_USER, key_path.c_str(), 0, const_cast<LPSTR>(""), 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return record_registry_result(12, false);
    // The write itself may fail too (a full disk): that is the answer.
    const LSTATUS result = RegSetValueExA(key, value_name.c_str(), 0, type, data, length);
    RegCloseKey(key);
    return record_registry_result(12, result == ERROR_SUCCESS);
}

bool KiteAppBase::WriteRegistryString(const std::string& name, const std::string& value)
{
    return WriteRegistryValue(name, REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
                              static_cast<DWORD>(value.size()));
}

bool KiteAppBase::WriteRegistryInteger(const std::string& name, std::int32_t value)
{
    BYTE bytes[4];
    // The bytes are stored as they lie in memory and ReadRegistryInteger copies them back the same
    // way, so negative numbers such as -1 survive.
    std::memcpy(bytes, &value, 4);
    return WriteRegistryValue(name, REG_DWORD, bytes, 4);
}

// On entry *length is the room in data, on success the length of the value. A replay ignores root
// and answers from the recording; a live call asks the registry and records the outcome.
bool KiteAppBase::ReadRegistryValue(const std::string& name, DWORD* type, BYTE* data, DWORD* length, HKEY root)
{
    if (mRegKey.empty())
        return false;
    if (IsPlayingDemo()) {
        if (!take_demo_message(11) || mDemoBuffer.ReadBits(1, false) == 0)
            return false;
        const std::uint32_t recorded_type = static_cast<std::uint32_t>(mDemoBuffer.ReadInt32());
        const std::uint32_t recorded_length = static_cast<std::uint32_t>(mDemoBuffer.ReadInt32());
        // Whole bytes left in the recording: 100 unread bits give 12. The length is checked
        // against this before memory is allocated for it, and a negative one, read as unsigned, is
        // far too large to pass.
        const std::uint32_t left =
            static_cast<std::uint32_t>(mDemoBuffer.GetBitSize() - mDemoBuffer.GetReadPosition()) / 8;
        // The recorded bytes go only where they fit; a damaged recording ends the replay.
        if (recorded_length > left) {
            mPlayingDemo = false;
            return false;
        }
        // The whole value is taken out of the buffer even when the caller has less room, so that
        // the next message is read from its own first bit.
        std::string bytes(recorded_length, '\0');
        mDemoBuffer.ReadByteBlock(bytes.data(), static_cast<int>(recorded_length));
        // The room must be read before *length is overwritten. With room for 4 bytes and 10
        // recorded, 4 are copied, *length becomes 10 and the call still succeeds.
        const DWORD capacity = length != nullptr ? *length : 0;
        if (type != nullptr)
            *type = recorded_type;
        if (length != nullptr)
            *length = recorded_length;
        if (data != nullptr)
            std::memcpy(data, bytes.data(), std::min<std::size_t>(capacity, recorded_length));
        return true;
    }
    std::string value_name;
    const std::string key_path = registry_key_path(name, &value_name);
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return record_registry_result(11, false);
    const LSTATUS result = RegQueryValueExA(key, value_name.c_str(), nullptr, type, data, length);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return record_registry_result(11, false);
    // Success bit, type, length and bytes are written in the order in which the replay branch
    // above reads them; the two must change together.
    if (IsRecordingDemo()) {
        record_demo_message(11);
        mDemoBuffer.WriteBits(1, 1);
        mDemoBuffer.WriteInt32(static_cast<int>(type != nullptr ? *type : 0));
        const DWORD got = length != nullptr ? *length : 0;
        mDemoBuffer.WriteInt32(static_cast<int>(got));
        mDemoBuffer.WriteBytes(data, static_cast<int>(got));
    }
    return true;
}

bool KiteAppBase::ReadRegistryInteger(const std::string& name, std::int32_t* value)
{
    DWORD type = 0;
    BYTE bytes[4] = {};
    DWORD length = 4;
    // A value of another type or size counts as missing, and *value then keeps what it held.
    if (!ReadRegistryValue(name, &type, bytes, &length, HKEY_CURRENT_USER) || type != REG_DWORD || length != 4)
        return false;
    std::memcpy(value, bytes, 4);
    return true;
}

// A setting that can't be read leaves its member as it was. The recorded messages carry no value
// names, so changing the order of these reads would give a replay one setting's number for
// another.
void KiteAppBase::ReadSettings()
{
    mSettingsRead = true;
    if (mRegKey.empty())
        return;
    std::int32_t v = 0;
    // Volumes are stored in hundredths: 85 becomes 0.85.
    if (ReadRegistryInteger("MusicVolume", &v))
        mMusicVolume = v / 100.0;
    if (ReadRegistryInteger("SfxVolume", &v))
        mSfxVolume = v / 100.0;
    if (ReadRegistryInteger("Muted", &v))
        mMuteCount = v;
    // If both coordinates are -1, place_windowed asks for a centred window instead.
    if (ReadRegistryInteger("PreferredX", &v))
        mPreferredX = v;
    if (ReadRegistryInteger("PreferredY", &v))
        mPreferredY = v;
    if (ReadRegistryInteger("CustomCursors", &v)) {
        mCustomCursorsEnabled = v != 0;
        ApplyCursor();
    }
    if (ReadRegistryInteger("WaitForVSync", &v))
        mWaitForVSync = v != 0;
    // The 1 stays in the registry until WriteSettings puts 0 there, so it outlives a run that ends
    // without saving.
    if (!mScreenSaver)
        WriteRegistryInteger("InProgress", 1);
}

namespace {

// Hundredths, rounded against the binary fraction: 0.29 is 0.28999... in a double and must still store 29.
std::int32_t volume_percent(double volume) { return static_cast<std::int32_t>(volume * 100 + 1e-6); }

} // namespace

void KiteAppBase::WriteSettings()
{
    // The settings are stored one value at a time; the file is written once for all of them.
    const platform::RegistryWriteHold one_write;
    WriteRegistryInteger("MusicVolume", volume_percent(mMusicVolume));
    WriteRegistryInteger("SfxVolume", volume_percent(mSfxVolume));
    // The automatic mutes are taken off first: counts of 2 and 1 store 1, counts of 1 and 1 store
    // 0.
    WriteRegistryInteger("Muted", mMuteCount - mAutoMuteCount > 0 ? 1 : 0);
    WriteRegistryInteger("PreferredX", mPreferredX);
    WriteRegistryInteger("PreferredY", mPreferredY);
    WriteRegistryInteger("CustomCursors", mCustomCursorsEnabled ? 1 : 0);
    WriteRegistryInteger("InProgress", 0);
    WriteRegistryInteger("WaitForVSync", mWaitForVSync ? 1 : 0);
}

void KiteAppBase::DoParseCommandLine()
{
    const std::string text = GetCommandLineA();
    std::size_t at = 0;
    // A quoted program path may hold spaces, so the search for the first separating space starts
    // after its closing quote. If that quote is missing, no parameters are read, but the line
    // still counts as parsed.
    if (!text.empty() && text[0] == '"') {
        const std::size_t closing = text.find('"', 1);
        if (closing == std::string::npos) {
            mCommandLineParsed = true;
            return;
        }
        at = closing + 1;
    }
    const std::size_t space = text.find(' ', at);
    if (space != std::string::npos)
        ParseCommandLine(text.substr(space + 1));
    mCommandLineParsed = true;
}

// Splits the text into option and value pairs and handles each as soon as it ends. For -recnum=3
// -play, the space ends the first pair, "-recnum" with "3", and the end of the text ends the
// second, "-play" with an empty value.
void KiteAppBase::ParseCommandLine(const std::string& text)
{
    bool in_quotes = false;
    bool in_value = false;
    std::string option;
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        bool token_ends = false;
        if (c == '"') {
            // A closing quote ends the token and a space inside quotes does not, so -demofile="my
            // demo.dmo" yields the value my demo.dmo.
            token_ends = in_quotes;
            in_quotes = !in_quotes;
        } else if (c == ' ' && !in_quotes) {
            token_ends = true;
        } else if (c == '=') {
            in_value = true;
        } else if (in_value) {
            value += c;
        } else {
            option += c;
        }
        if ((token_ends || i + 1 == text.size()) && !option.empty()) {
            // The handler takes references, so it gets copies; the originals are emptied for the
            // next token.
            const std::string o = option, v = value;
            option.clear();
            value.clear();
            in_value = false;
            HandleCommandLineParam(o, v);
        } else if (token_ends) {
            // Reached by a token without an option, such as the space after a closing quote or a
            // second space in a row.
            value.clear();
            in_value = false;
        }
    }
}

std::string KiteAppBase::PlaceInAppData(const std::string& path) const
{
    const bool own_place = (path.size() > 1 && path[1] == ':') || (path.size() > 2 && path[2] == '\\') ||
                           (!path.empty() && path[0] == '/');
    // The conditional binds last, so either test keeps the path as it is. No separator is added,
    // so mAppDataFolder has to end with its own.
    return own_place || mAppDataFolder.empty() ? path : mAppDataFolder + path;
}

// Returns the largest number in use, or 0 if there is none. The set orders by value, so demo12
// comes after demo3, which an order by name would reverse.
int KiteAppBase::ListNumberedDemos(const std::string& base, int keep, bool delete_oldest)
{
    std::set<int> numbers;
    WIN32_FIND_DATAA found{};
    const std::string pattern = PlaceInAppData(base + "*.dmo");
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            // The wildcard also lets through names such as demo_old.dmo; only digits may stand
            // between base and extension. A continue here still goes on to FindNextFileA.
            if (name.size() <= base.size() + 4 || name.compare(0, base.size(), base) != 0 ||
                name.compare(name.size() - 4, 4, ".dmo") != 0)
                continue;
            const std::string digits = name.substr(base.size(), name.size() - base.size() - 4);
            // Nine digits at most fit an int, so std::stoi can't overflow.
            if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
                continue;
            numbers.insert(std::stoi(digits));
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // Makes room for the file about to be recorded: with keep at 5 and numbers 3 to 7, number 3
    // goes, 7 is returned and the new file gets 8. One call deletes one file at most.
    if (delete_oldest && !numbers.empty() && static_cast<int>(numbers.size()) >= keep)
        DeleteFileA(PlaceInAppData(base + std::to_string(*numbers.begin()) + ".dmo").c_str());
    return numbers.empty() ? 0 : *numbers.rbegin();
}

namespace {

// A positive number, or 0 for anything else.
int positive_number(const std::string& text)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoi(text);
}

} // namespace

// Options take effect from left to right. Each demo option that turns playing or recording on
// turns the other off, so the last one given decides.
void KiteAppBase::HandleCommandLineParam(const std::string& option, const std::string& value)
{
    if (option == "-play") {
        mPlayingDemo = true;
        mRecordingDemo = false;
    } else if (option == "-recnum") {
        // A missing or malformed count falls back to keeping five recordings.
        int keep = positive_number(value);
        if (keep <= 0)
            keep = 5;
        const int largest = ListNumberedDemos(mDemoBaseName, keep, true);
        mDemoFilePath = PlaceInAppData(mDemoBaseName + std::to_string(largest + 1) + ".dmo");
        mRecordingDemo = true;
        mPlayingDemo = false;
    } else if (option == "-playnum") {
        // Counts back from the newest: with 8 as the largest number, -playnum and -playnum=1 pick
        // 8, and -playnum=3 picks 6.
        int back = positive_number(value) - 1;
        if (back < 0)
            back = 0;
        const int largest = ListNumberedDemos(mDemoBaseName, 0, false);
        mDemoFilePath = PlaceInAppData(mDemoBaseName + std::to_string(largest - back) + ".dmo");
        mPlayingDemo = true;
        mRecordingDemo = false;
    } else if (option == "-record") {
        mRecordingDemo = true;
        mPlayingDemo = false;
    } else if (option == "-demofile") {
        mDemoFilePath = PlaceInAppData(value);
    } else if (option == "-screensaver") {
        mScreenSaver = true;
    } else if (option == "-changedir") {
        mWorkingFolder = value;
    } else if (!HandleGameCommandLineParam(option, value)) {
        ShowFatalMessage(L"Invalid command line parameter: " + platform::utf8_to_wide(option));
        // A start that was refused is a failed start.
        ExitProcess(1);
    }
}

} // namespace Kite
