// The in-process library loader and the executable's module.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unistd.h>

#include "platform/module/loader.h"
#include "platform/files/paths.h"
#include "platform/module/loader_testing.h"
#include "platform/module/module_testing.h"
#include "platform/win32.h"

namespace {

// The two entries return different numbers, so a lookup that hands back the wrong one shows in the
// result of the call and not just as a non-null pointer.
int entry_one() { return 1; }
int entry_two() { return 2; }

// Registered from a static initialiser, as the libraries of the code are.
const bool g_registered =
    platform::register_library("Test-Codec.DLL", {
                                                     {"Entry", reinterpret_cast<void*>(&entry_one)},
                                                     {"Other", reinterpret_cast<void*>(&entry_two)},
                                                 });

using EntryFn = int (*)();

// GetProcAddress answers with one general function type, and nothing checks the signature named
// here against the real one. A null answer stays null through the cast, so test the result before
// calling it.
template <class Fn>
Fn entry_cast(FARPROC proc)
{
    // A plain cast between pointer types: no lookup and no error reporting happens here.
    return reinterpret_cast<Fn>(proc);
}

// Each spelling below must reach the one registration, "Test-Codec.DLL": folders are dropped, with
// backslashes or forward slashes, and case is ignored. Entry names get no such leeway.
TEST(Loader, FindsRegisteredEntriesByLibraryName)
{
    ASSERT_TRUE(g_registered);
    // Only "test-codec.dll" counts for the match; the folder need not exist.
    HMODULE module = LoadLibraryA("C:\\Program Files\\Game\\test-codec.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(LoadLibraryA("TEST-CODEC"), module); // no extension means ".dll"
    EXPECT_EQ(LoadLibraryW(L"./Test-Codec.dll"), module);

    // The module handle does not depend on which spelling loaded it, so this one lookup stands for
    // all three loads.
    auto entry = entry_cast<EntryFn>(GetProcAddress(module, "Entry"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(), 1);
    EXPECT_EQ(entry_cast<EntryFn>(GetProcAddress(module, "Other"))(), 2);

    // Entry names are exact.
    EXPECT_EQ(GetProcAddress(module, "entry"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // Win32 takes a name pointer this small as an ordinal, here number 1. It must be refused
    // without being read as text, since address 1 cannot be read.
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(1))), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

    // Three loads succeeded above, so three frees balance them. Each load needs its own free, even
    // when it returned a handle already held.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(FreeLibrary(module));
}

// The count is followed through 0, 2, 1 and 0, with the module's visibility checked at each stage.
TEST(Loader, CountsLoadsUntilTheLastFree)
{
    platform::register_library("counted.dll", {{"F", reinterpret_cast<void*>(&entry_one)}});
    // Registering only makes a library available. It has no module handle until something loads
    // it.
    EXPECT_EQ(GetModuleHandleA("counted.dll"), nullptr);
    HMODULE a = LoadLibraryA("counted.dll");
    HMODULE b = LoadLibraryA("COUNTED.DLL");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(platform::testing::library_load_count("counted.dll"), 2);
    EXPECT_TRUE(FreeLibrary(a));
    // One free takes the count from 2 to 1, so the name still resolves and the entries can still
    // be looked up.
    EXPECT_EQ(GetModuleHandleA("Counted.dll"), a);
    EXPECT_NE(GetProcAddress(a, "F"), nullptr);
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_EQ(GetModuleHandleA("counted.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // The handle is now stale but keeps its old value. The error blames the module, not the entry,
    // which is how a caller tells this from a misspelt entry name.
    EXPECT_EQ(GetProcAddress(a, "F"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(FreeLibrary(a));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(Loader, MissingAndSwitchedOffLibrariesDoNotLoad)
{
    EXPECT_EQ(LoadLibraryA("nowhere.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // Switching a name that nothing registered does not make a library of it: the code's "missing library"
    // paths (the property window, say) must still run.
    platform::testing::set_library_enabled("property_wnd", false);
    platform::testing::set_library_enabled("property_wnd", true);
    EXPECT_EQ(LoadLibraryA("property_wnd"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    platform::register_library("switched.dll", {{"F", reinterpret_cast<void*>(&entry_one)}});
    HMODULE held = LoadLibraryA("switched.dll");
    ASSERT_NE(held, nullptr);
    // The switch follows the same name rules as loading: "SWITCHED" here and "switched.dll" below
    // mean one library.
    platform::testing::set_library_enabled("SWITCHED", false);
    EXPECT_EQ(LoadLibraryA("switched.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_NE(GetProcAddress(held, "F"), nullptr); // a handle given out before stays valid
    EXPECT_TRUE(FreeLibrary(held));
    platform::testing::set_library_enabled("switched.dll", true);
    held = LoadLibraryA("switched.dll");
    EXPECT_NE(held, nullptr);
    FreeLibrary(held);
}

// Nothing in this test registers shell32.dll, so the platform itself has to supply both the
// library and the entry.
TEST(Loader, ShellFolderEntryIsThere)
{
    HMODULE shell = LoadLibraryA("shell32.dll");
    ASSERT_NE(shell, nullptr);
    using Fn = HRESULT (*)(HWND, int, HANDLE, DWORD, LPSTR);
    auto get_folder = entry_cast<Fn>(GetProcAddress(shell, "SHGetFolderPathA"));
    ASSERT_NE(get_folder, nullptr);
    char path[MAX_PATH];
    EXPECT_EQ(get_folder(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(path, platform::user_root());
    FreeLibrary(shell);
}

// The kernel's own answer for the running program, used as the expected value for the module
// functions. An empty string means the link could not be read.
std::string proc_self_exe()
{
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the string must be built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

TEST(Module, ExecutableNameAndItsBuffers)
{
    HMODULE exe = GetModuleHandleA(nullptr);
    ASSERT_NE(exe, nullptr);
    EXPECT_EQ(GetModuleHandleW(nullptr), exe);
    const std::string path = proc_self_exe();
    char buffer[MAX_PATH];
    // The returned length leaves out the terminating zero.
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, MAX_PATH), path.size());
    EXPECT_EQ(buffer, path);
    EXPECT_EQ(GetModuleFileNameA(exe, buffer, MAX_PATH), path.size());
    wchar_t wide[MAX_PATH];
    // The wide count equals the byte count only while the path is ASCII: an accented letter takes
    // two bytes in UTF-8 but one wchar_t.
    EXPECT_EQ(GetModuleFileNameW(nullptr, wide, MAX_PATH), path.size());
    EXPECT_EQ(platform::path_to_utf8(wide), path);

    // Cut to the buffer, terminated, answered by the buffer's size.
    char small[5];
    // Five bytes hold four characters and the zero, so "/home/x" would come back as "/hom". The
    // answer is 5, not 4; a result equal to the buffer size tells the caller the path was cut.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), path.substr(0, 4));

    EXPECT_EQ(GetModuleHandleA("some-other.exe"), nullptr);
    // A made-up handle must be refused with a length of 0.
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(static_cast<UINT_PTR>(0x1234)), buffer, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(Module, TestHooksForTheExecutable)
{
    platform::testing::set_module_unavailable(true);
    EXPECT_EQ(GetModuleHandleA(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // The hook outlasts the call that sets it, so it is undone before the next checks.
    platform::testing::set_module_unavailable(false);
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);

    // Dots in the folder names check that the path comes back whole, with nothing cut at a dot.
    platform::testing::set_module_file_name("/opt/my.games/v1.2/game.exe");
    char buffer[MAX_PATH];
    GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    EXPECT_STREQ(buffer, "/opt/my.games/v1.2/game.exe");
    platform::testing::set_module_file_name(std::nullopt);
    GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    EXPECT_EQ(buffer, proc_self_exe());
}

TEST(Module, LoadedLibrariesHaveModulesAndNames)
{
    // A library with no entries still loads and has a name.
    platform::register_library("named.dll", {});
    HMODULE lib = LoadLibraryA("Named");
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(GetModuleHandleA("NAMED.DLL"), lib);
    char buffer[MAX_PATH];
    // "named.dll" is 9 characters: the name as registered, without a folder, although it was
    // loaded as "Named".
    EXPECT_EQ(GetModuleFileNameA(lib, buffer, MAX_PATH), 9u);
    EXPECT_STREQ(buffer, "named.dll");
    FreeLibrary(lib);
}

} // namespace
