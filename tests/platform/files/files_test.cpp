// Files, attributes, times, searches and file mappings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/mapping.h"
#include "platform/files/paths.h"
#include "platform/win32.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// To be read straight after the call under test, since a later call may replace the value.
DWORD error() { return GetLastError(); }

HANDLE open_file(const std::string& path, DWORD access, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL)
{
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, flags, nullptr);
}

// Reads from the current file pointer, not from the start, so callers move it first. A failing
// read ends the loop just as the end of the file does. Nine bytes arrive as 7, then 2, then a read
// of 0 that stops it.
std::string read_all(HANDLE h)
{
    std::string out;
    char buffer[7]; // small, so reads cross their blocks
    DWORD n = 0;
    while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0)
        out.append(buffer, n);
    return out;
}

// One handle goes through the whole test, so each expected position and size depends on the steps
// before it.
TEST(Files, RoundTripWithPointerMovesPastTheEnd)
{
    ox_test::TempDir dir;
    const std::string path = dir.str() + "/round.bin";
    HANDLE h = open_file(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_SUCCESS));
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "hello", 5, &n, nullptr));
    EXPECT_EQ(n, 5u);

    // Past the end: the gap reads as zeros once something is written after it.
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_END), 8u);
    // Moving the pointer past the end does not grow the file; only the write at offset 8 does,
    // which makes the size 8 + 1 = 9.
    EXPECT_EQ(GetFileSize(h, nullptr), 5u);
    ASSERT_TRUE(WriteFile(h, "X", 1, &n, nullptr));
    // Starts at a wrong value, so the check below proves that the call stores a zero here.
    DWORD high = 1;
    EXPECT_EQ(GetFileSize(h, &high), 9u);
    EXPECT_EQ(high, 0u);

    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
    // The length is given because the text contains zero bytes; without it the expected string
    // would stop after "hello".
    EXPECT_EQ(read_all(h), std::string("hello\0\0\0X", 9));
    char c;
    EXPECT_TRUE(ReadFile(h, &c, 1, &n, nullptr)); // at the end: success with nothing read
    EXPECT_EQ(n, 0u);

    // A move before the start fails and leaves the pointer where it was.
    EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    // A move by 0 from the current position only reports it: still 9, the end of the file, after
    // the refused move.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 9u);

    // 64-bit positions: the high part in and out, and the size past 4 GiB.
    LONG move_high = 1;
    EXPECT_EQ(SetFilePointer(h, 16, &move_high, FILE_BEGIN), 16u);
    EXPECT_EQ(move_high, 1);
    // Sets the size to the current pointer: high part 1 and low part 16 make 0x100000010, that is
    // 4 GiB + 16.
    ASSERT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 0x100000010LL);
    EXPECT_EQ(GetFileSize(h, &high), 16u);
    EXPECT_EQ(high, 1u);
    // Without a high part, a position beyond 32 bits is refused.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    LARGE_INTEGER to;
    LARGE_INTEGER at;
    to.QuadPart = 2;
    ASSERT_TRUE(SetFilePointerEx(h, to, &at, FILE_BEGIN));
    EXPECT_EQ(at.QuadPart, 2);
    // The same call shrinks a file: with the pointer at 2, only the "he" of "hello" remains.
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(dir.read("round.bin"), "he");

    // From here on the handle is already closed. Each use of it has to fail with an error and must
    // not reach a file.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReadFile(h, &c, 1, &n, nullptr));
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Files, DispositionsOnExistingAndMissingFiles)
{
    // One row for each disposition with the file missing and present, and one for an invalid
    // disposition. An error value does not imply failure: CREATE_ALWAYS and OPEN_ALWAYS open an
    // existing file and still report ERROR_ALREADY_EXISTS.
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;         // after the call
        const char* content; // of the file afterwards; null when there is none
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
        {0, true, false, ERROR_INVALID_PARAMETER, "old"},
    };
    for (const Case& c : cases) {
        ox_test::TempDir dir;
        const std::string path = dir.str() + "/f.txt";
        if (c.exists)
            dir.write("f.txt", "old");
        // A marker value: rows that expect ERROR_SUCCESS pass only if the open itself resets the
        // last error.
        SetLastError(12345);
        // The file on disk is f.txt, so the backslash and the capitals make each row test the path
        // translation as well.
        HANDLE h = open_file(dir.str() + "\\F.TXT", GENERIC_WRITE, c.disposition);
        SCOPED_TRACE(::testing::Message() << "disposition " << c.disposition << (c.exists ? " existing" : " missing"));
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        // Has to come before CloseHandle, which may set the last error itself.
        EXPECT_EQ(error(), c.error);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        if (c.content) {
            // The existing file is the one opened, whatever the case of the name asked for.
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(dir.path()))
                names.push_back(entry.path().filename().string());
            // A second entry would mean that the differently spelled name had created a new file
            // beside the old one.
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(dir.read(names[0]), c.content);
        } else {
            EXPECT_TRUE(fs::is_empty(dir.path()));
        }
    }
}

TEST(Files, AccessAndPathErrors)
{
    ox_test::TempDir dir;
    const std::string path = dir.write("data.bin", "abc");
    // A missing folder on the way gives ERROR_PATH_NOT_FOUND, while a missing last name gives
    // ERROR_FILE_NOT_FOUND. Creating a file does not create its folders either, as the next call
    // shows.
    EXPECT_EQ(open_file(dir.str() + "/missing/x", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(open_file(dir.str() + "/missing/x", GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(open_file("", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);

    // A folder opens only for its attributes.
    EXPECT_EQ(open_file(dir.str(), GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    HANDLE folder = open_file(dir.str(), GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    FILETIME written;
    EXPECT_TRUE(GetFileTime(folder, nullptr, nullptr, &written));
    CloseHandle(folder);

    HANDLE w = open_file(path, GENERIC_WRITE, OPEN_EXISTING);
    char c;
    // Starts at 7 so that the check for 0 proves that a refused read clears the count.
    DWORD n = 7;
    EXPECT_FALSE(ReadFile(w, &c, 1, &n, nullptr));
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(n, 0u);
    CloseHandle(w);
    HANDLE r = open_file(path, GENERIC_READ, OPEN_EXISTING);
    EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Changing the size counts as writing, so a handle opened for reading may not do it; the
    // content check below confirms that nothing was cut.
    EXPECT_FALSE(SetEndOfFile(r));
    CloseHandle(r);
    EXPECT_EQ(dir.read("data.bin"), "abc");

    // The file exists under its name for as long as the handle is open, and closing the handle
    // removes it.
    HANDLE temp = open_file(dir.str() + "/temp", GENERIC_WRITE, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(temp, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fs::exists(dir.path() / "temp"));
    CloseHandle(temp);
    EXPECT_FALSE(fs::exists(dir.path() / "temp"));
}

// With an OVERLAPPED the position comes from its Offset and not from the file pointer, and the
// transfer is complete when the call returns.
TEST(Files, OverlappedTransfersUseTheirOffset)
{
    ox_test::TempDir dir;
    HANDLE h = open_file(dir.write("o.bin", "0123456789"), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    OVERLAPPED at{};
    at.Offset = 6;
    char buffer[8] = {};
    DWORD n = 0;
    // Asks for 8 bytes at offset 6 of a 10-byte file and gets the 4 that are left, which still
    // counts as success.
    ASSERT_TRUE(ReadFile(h, buffer, 8, &n, &at));
    EXPECT_EQ(std::string(buffer, n), "6789");
    at.Offset = 2;
    ASSERT_TRUE(WriteFile(h, "ab", 2, &n, &at));
    at.Offset = 10;
    // At the end of the file a read with an OVERLAPPED fails with ERROR_HANDLE_EOF, whereas a read
    // without one succeeds with a count of 0.
    EXPECT_FALSE(ReadFile(h, buffer, 1, &n, &at));
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_HANDLE_EOF));
    CloseHandle(h);
    EXPECT_EQ(dir.read("o.bin"), "01ab456789");
}

TEST(Files, AttributesAndReadOnlyProtection)
{
    ox_test::TempDir dir;
    const std::string file = dir.write("Plain.txt", "12345");
    dir.write(".hidden", "");
    fs::create_directories(dir.path() / "Folder");

    // The file was written as Plain.txt: attribute lookups ignore case and accept either slash.
    EXPECT_EQ(GetFileAttributesA((dir.str() + "\\plain.TXT").c_str()), FILE_ATTRIBUTE_ARCHIVE);
    // A leading dot in the name is what makes a file hidden here; nothing had set the attribute.
    EXPECT_EQ(GetFileAttributesA((dir.str() + "/.hidden").c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(GetFileAttributesW(platform::path_from_utf8(dir.str() + "/folder").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA((dir.str() + "/none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesA((dir.str() + "/none/x").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);

    // Read-only protects the file from writing and deleting, even for a privileged user.
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
    // Only the read-only bit was set, yet the archive bit is reported too, as it is for an
    // ordinary file.
    EXPECT_EQ(GetFileAttributesA(file.c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(open_file(file, GENERIC_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // CREATE_ALWAYS would empty the file, so it is refused even though only read access is asked
    // for.
    EXPECT_EQ(open_file(file, GENERIC_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileA(file.c_str()));
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(dir.read("Plain.txt"), "12345");
    // FILE_ATTRIBUTE_NORMAL clears the read-only state. Until then the file cannot be deleted
    // through this interface.
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA(file.c_str()));
    EXPECT_FALSE(DeleteFileA(file.c_str()));
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Files, FoldersMoveCopyAndDelete)
{
    ox_test::TempDir dir;
    const std::string root = dir.str();
    ASSERT_TRUE(CreateDirectoryA((root + "\\Saves").c_str(), nullptr));
    // The same name in other capitals counts as the same folder.
    EXPECT_FALSE(CreateDirectoryA((root + "\\SAVES").c_str(), nullptr));
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last level of a path is created, so a missing parent is an error.
    EXPECT_FALSE(CreateDirectoryA((root + "\\no\\deeper").c_str(), nullptr));
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    dir.write("Saves/a.sav", "A");
    dir.write("Saves/b.sav", "B");
    // B.SAV matches the existing b.sav. A plain move does not replace a file; the call after it
    // has to ask for that with MOVEFILE_REPLACE_EXISTING.
    EXPECT_FALSE(MoveFileA((root + "/saves/a.sav").c_str(), (root + "/saves/B.SAV").c_str()));
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ASSERT_TRUE(
        MoveFileExA((root + "/saves/a.sav").c_str(), (root + "/saves/B.SAV").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(fs::exists(dir.path() / "Saves/a.sav"));
    EXPECT_EQ(dir.read("Saves/b.sav"), "A");
    // Only the case of the name changes.
    ASSERT_TRUE(MoveFileW(platform::path_from_utf8(root + "/Saves/b.sav").c_str(),
                          platform::path_from_utf8(root + "/Saves/B.sav").c_str()));
    EXPECT_EQ(dir.read("Saves/B.sav"), "A");

    // The last argument is TRUE to fail when the target exists. C.SAV below meets the c.sav made
    // here and is refused for that reason.
    ASSERT_TRUE(CopyFileA((root + "/saves/b.sav").c_str(), (root + "/saves/c.sav").c_str(), TRUE));
    EXPECT_EQ(dir.read("Saves/c.sav"), "A");
    EXPECT_FALSE(CopyFileA((root + "/saves/b.sav").c_str(), (root + "/saves/C.SAV").c_str(), TRUE));
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // Copying a file onto itself must not empty it.
    EXPECT_FALSE(CopyFileA((root + "/saves/c.sav").c_str(), (root + "/SAVES/C.sav").c_str(), FALSE));
    // Source and target were two spellings of one file. Opening the target for writing first would
    // have truncated the source before it was read.
    EXPECT_EQ(dir.read("Saves/c.sav"), "A");
    EXPECT_FALSE(CopyFileA((root + "/saves/none").c_str(), (root + "/saves/d").c_str(), FALSE));
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Each call refuses the wrong kind of entry with its own error: a folder that still has files,
    // a file passed as a folder, and a folder passed as a file.
    EXPECT_FALSE(RemoveDirectoryA((root + "/saves").c_str()));
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(RemoveDirectoryA((root + "/saves/c.sav").c_str()));
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_FALSE(DeleteFileA((root + "/saves").c_str()));
    EXPECT_EQ(error(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(DeleteFileA((root + "/saves/c.sav").c_str()));
    EXPECT_TRUE(DeleteFileA((root + "/saves/b.sav").c_str()));
    EXPECT_TRUE(RemoveDirectoryW(platform::path_from_utf8(root + "/saves").c_str()));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(FileTimes, SetReadAndConvert)
{
    ox_test::TempDir dir;
    const std::string path = dir.write("t.txt", "x");
    // The third field is the day of the week. It is left at 0, a Sunday, although the date is a
    // Thursday: the conversion ignores it, and the way back computes 4.
    SYSTEMTIME when{2024, 2, 0, 29, 23, 59, 58, 789};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&when, &ft));

    HANDLE h = open_file(path, GENERIC_WRITE, OPEN_EXISTING);
    // Null leaves the creation and access times alone; only the last write time is set.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    FILETIME back{};
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &back));
    CloseHandle(h);
    // An exact match: the 789 milliseconds must survive being stored in the file system.
    EXPECT_EQ(CompareFileTime(&back, &ft), 0);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &ft), 0);

    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&back, &st));
    EXPECT_EQ(std::vector<int>(
                  {st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds}),
              std::vector<int>({2024, 2, 4, 29, 23, 59, 58, 789}));

    // The Unix epoch, a Thursday.
    const ULONGLONG epoch = 116444736000000000ULL;
    // A FILETIME counts steps of 100 ns from the start of 1601 in two 32-bit halves. The epoch
    // lies 134774 days, or 11644473600 seconds, after that start.
    FILETIME e{static_cast<DWORD>(epoch), static_cast<DWORD>(epoch >> 32)};
    ASSERT_TRUE(FileTimeToSystemTime(&e, &st));
    EXPECT_EQ(std::vector<int>({st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour}),
              std::vector<int>({1970, 1, 4, 1, 0}));
    // The low half is 0xD53E8000, so adding 1 does not carry into the high half.
    FILETIME later{e.dwLowDateTime + 1, e.dwHighDateTime};
    EXPECT_EQ(CompareFileTime(&e, &later), -1);
    EXPECT_EQ(CompareFileTime(&later, &e), 1);

    // In turn: 29 February in a year that is not a leap year, month 13, a date before the count
    // starts in 1601, and hour 24.
    for (SYSTEMTIME bad : {SYSTEMTIME{2023, 2, 0, 29, 0, 0, 0, 0}, SYSTEMTIME{2024, 13, 0, 1, 0, 0, 0, 0},
                           SYSTEMTIME{1600, 12, 0, 31, 0, 0, 0, 0}, SYSTEMTIME{2024, 1, 0, 1, 24, 0, 0, 0}}) {
        EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft)) << bad.wYear << "-" << bad.wMonth << "-" << bad.wDay;
        EXPECT_EQ(error(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }

    // The clock and the calendar agree.
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    ASSERT_TRUE(FileTimeToSystemTime(&now, &st));
    EXPECT_EQ(st.wYear, utc.wYear);
    EXPECT_GE(utc.wYear, 2024);
}

// Gives each search test its own fresh folder. The names mix capitals and small letters, so
// sorting by plain character codes would put Sub before b.txt, which the expected lists do not.
class Find : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.write("b.txt", "bb");
        dir.write("A.TXT", "a");
        dir.write("c.png", "");
        dir.write("noext", "");
        dir.write(".hidden", "");
        dir.write("Sub/inner.txt", "");
    }
    // Every name a search gives, or the error of its first call.
    std::vector<std::string> names(const std::string& pattern)
    {
        std::vector<std::string> out;
        WIN32_FIND_DATAA data;
        // The first call already delivers an entry, so the loop stores before it asks for the next
        // one.
        HANDLE h = FindFirstFileA(pattern.c_str(), &data);
        if (h == INVALID_HANDLE_VALUE)
            return {"error " + std::to_string(GetLastError())};
        do
            out.push_back(data.cFileName);
        while (FindNextFileA(h, &data));
        // Tells a search that ran out of entries from one that broke off, and has to be read
        // before FindClose can change it.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        return out;
    }
    ox_test::TempDir dir;
};

TEST_F(Find, PatternsMatchWithoutRegardToCase)
{
    using V = std::vector<std::string>;
    const std::string d = dir.str();
    // Names are compared in order: the dot entries first, then the rest sorted without regard to
    // case. *.* also matches names without a dot, and *. matches only names without an extension.
    // Error 2 means that nothing matched, error 3 that the folder is missing. A pattern that ends
    // in a slash names no entry and gives error 2.
    struct Case {
        std::string pattern;
        V names;
    } cases[] = {
        {d + "\\*.*", V{".", "..", ".hidden", "A.TXT", "b.txt", "c.png", "noext", "Sub"}},
        {d + "/*", V{".", "..", ".hidden", "A.TXT", "b.txt", "c.png", "noext", "Sub"}},
        {d + "/*.TxT", V{"A.TXT", "b.txt"}},
        {d + "/?.png", V{"c.png"}},
        {d + "/*.", V{".", "..", "noext", "Sub"}},
        {d + "/a.txt", V{"A.TXT"}},
        {d + "/SUB/*.txt", V{"inner.txt"}},
        {d + "/sub", V{"Sub"}},
        {d + "/*.zip", V{"error 2"}},
        {d + "/none.txt", V{"error 2"}},
        {d + "/none/*.*", V{"error 3"}},
        {d + "/", V{"error 2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(c.pattern), c.names) << c.pattern;
}

TEST_F(Find, EntriesCarryAttributesSizesAndWideNames)
{
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(platform::path_from_utf8(dir.str() + "/*.txt").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, L"A.TXT");
    EXPECT_EQ(data.nFileSizeLow, 1u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    // No short 8.3 name is made up for an entry; the field stays empty.
    EXPECT_EQ(data.cAlternateFileName[0], L'\0');
    ASSERT_TRUE(FindNextFileW(h, &data));
    EXPECT_STREQ(data.cFileName, L"b.txt");
    EXPECT_EQ(data.nFileSizeLow, 2u);
    EXPECT_FALSE(FindNextFileW(h, &data));
    EXPECT_TRUE(FindClose(h));
    // Closing a search twice is reported as an invalid handle.
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    WIN32_FIND_DATAA a;
    // Without a wildcard the search gives the folder itself, not what is in it.
    h = FindFirstFileA((dir.str() + "/sub").c_str(), &a);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(a.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);
}

TEST_F(Find, ARelativeSearchOutlivesAChangeOfFolder)
{
    // The working folder belongs to the whole process. It is put back before the first assertion,
    // so a failure cannot leave later tests in a folder that is about to be deleted.
    const fs::path old = fs::current_path();
    fs::current_path(dir.path());
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA("*.txt", &data);
    fs::current_path(old);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "A.TXT");
    EXPECT_TRUE(FindNextFileA(h, &data));
    EXPECT_STREQ(data.cFileName, "b.txt");
    // The size shows that the second entry was still looked up in the folder where the search
    // began, not in the current one.
    EXPECT_EQ(data.nFileSizeLow, 2u);
    FindClose(h);
}

TEST(FileMapping, ViewsOfAFileReadAndWriteIt)
{
    ox_test::TempDir dir;
    const std::string path = dir.write("m.bin", "mapped contents");
    HANDLE file = open_file(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    // The mapping does not need the caller's file handle once it exists; the view is made after
    // the close.
    CloseHandle(file);
    // Offset 0 and length 0 map the whole file, here 15 bytes.
    auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    CloseHandle(mapping); // the view keeps the mapping
    EXPECT_EQ(std::string(view, 15), "mapped contents");
    std::memcpy(view, "MAPPED", 6);
    // The address lies inside the view and off any page boundary, and the flush has to accept it
    // all the same.
    EXPECT_TRUE(FlushViewOfFile(view + 3, 2));
    EXPECT_TRUE(UnmapViewOfFile(view));
    // The address is no longer a view after the first call, so unmapping it again is an error.
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    EXPECT_EQ(dir.read("m.bin"), "MAPPED contents");

    // Read-only: no writable view, no growing; a larger writable mapping grows the file.
    file = open_file(path, GENERIC_READ, OPEN_EXISTING);
    // A mapping may not allow more than its file handle does: a writable one needs a handle opened
    // for writing too.
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The file holds 15 bytes and a mapping without a size takes that length, so a view of 16 is
    // one byte too long.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 16), nullptr); // beyond the mapping
    CloseHandle(mapping);
    CloseHandle(file);

    file = open_file(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0x20000, nullptr);
    ASSERT_NE(mapping, nullptr);
    // Creating the mapping is enough to grow the file from 15 bytes to 0x20000; no view or write
    // is needed.
    EXPECT_EQ(GetFileSize(file, nullptr), 0x20000u);
    // A view has to start at a multiple of 64 KiB. Offset 100 is refused, while 0x10000 below is
    // exactly one such step.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 100, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
    auto* second = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0x10000, 4));
    ASSERT_NE(second, nullptr);
    std::memcpy(second, "tail", 4);
    UnmapViewOfFile(second);
    CloseHandle(mapping);
    CloseHandle(file);
    EXPECT_EQ(dir.read("m.bin").substr(0x10000, 4), "tail");

    HANDLE empty = open_file(dir.str() + "/empty", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    // A size of 0 means the size of the file, and an empty file leaves nothing to map.
    EXPECT_EQ(CreateFileMappingA(empty, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
    CloseHandle(empty);
}

// The resident bytes of the mapping that starts at address, from the kernel's own count.
std::size_t resident_kb(const void* address)
{
    // Each mapping in smaps is a header line that begins with its address range, followed by lines
    // of figures. The dash after the start address keeps a longer address with the same digits
    // from matching. The result is in kilobytes, the unit of the Rss line, and is 0 when no
    // mapping starts at the address.
    std::ifstream smaps("/proc/self/smaps");
    char start[32];
    std::snprintf(start, sizeof start, "%lx-", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(address)));
    bool in = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.rfind(start, 0) == 0)
            in = true;
        else if (in && line.rfind("Rss:", 0) == 0)
            return std::stoul(line.substr(4));
    }
    return 0;
}

TEST(FileMapping, ARangeReadThroughAReadOnlyViewGivesBackThePagesItTouches)
{
    ox_test::TempDir dir;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::string bytes(8 * page, '\0');
    // The added page number makes the pages differ. With 4096-byte pages, i * 7 is a multiple of
    // 256 at each page start, so page 0 begins with 0, page 1 with 1 and so on, and a page that
    // came back from the wrong place would show.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / page);
    const std::string path = dir.write("m.bin", bytes);
    HANDLE file = open_file(path, GENERIC_READ, OPEN_EXISTING);
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    const auto* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    // The comparison also touches each page and so brings all 8 into memory; the count below
    // depends on it.
    ASSERT_EQ(std::string(view, bytes.size()), bytes);
    const std::size_t all = resident_kb(view);
    EXPECT_EQ(all, bytes.size() / 1024);

    // Every page the range touches, and those alone.
    EXPECT_TRUE(platform::release_view_pages(view + page + 1, 2 * page));
    // The range starts one byte into page 1 and is two pages long, so its last byte is the first
    // of page 3. It touches pages 1, 2 and 3: with 4096-byte pages, 32 kB drop to 20.
    EXPECT_EQ(resident_kb(view), all - 3 * page / 1024);
    // Released pages are read from the file again on the next access, so the contents do not
    // change. This also makes them resident once more.
    EXPECT_EQ(std::string(view, bytes.size()), bytes);

    // Nothing for an empty range, one that leaves the view, or memory that is no view.
    EXPECT_FALSE(platform::release_view_pages(view + 1, 0));
    // Starts at page 1 and runs for 8 pages, one page past the end of the view.
    EXPECT_FALSE(platform::release_view_pages(view + page, 8 * page));
    int on_stack = 0;
    EXPECT_FALSE(platform::release_view_pages(&on_stack, sizeof on_stack));
    UnmapViewOfFile(view);
    CloseHandle(mapping);

    // A copy-on-write view holds what was written to it, which the file has not: it is never given back.
    mapping = CreateFileMappingA(file, nullptr, PAGE_WRITECOPY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    auto* copy = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_COPY, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    // Writing gives the view its own private copy of each page, while the file, opened only for
    // reading, keeps its old bytes.
    std::memset(copy, 'x', bytes.size());
    EXPECT_FALSE(platform::release_view_pages(copy, bytes.size()));
    // Had the pages been dropped, the next read would bring back the file's bytes in place of the
    // x's.
    EXPECT_EQ(std::string(copy, bytes.size()), std::string(bytes.size(), 'x'));
    UnmapViewOfFile(copy);
    CloseHandle(mapping);
    CloseHandle(file);
}

TEST(FileMapping, NamedMemoryIsSharedWithinTheProcess)
{
    const char* name = "gPakInterfaceP_test";
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Memory without a file behind it has no size to fall back on, so a size of 0 is refused.
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, name), nullptr);

    HANDLE first = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, name);
    ASSERT_NE(first, nullptr);
    // Only the last error tells new memory from memory that already existed, since the handle is
    // valid in both cases.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    auto* a = static_cast<std::uint32_t*>(MapViewOfFile(first, FILE_MAP_ALL_ACCESS, 0, 0, 4));
    ASSERT_NE(a, nullptr);
    // New memory starts out as zeros.
    EXPECT_EQ(*a, 0u);
    *a = 0xCAFEF00D;

    HANDLE second = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, name);
    ASSERT_NE(second, nullptr);
    // The creation succeeds and gives a handle to the existing memory. A caller that would
    // initialise it has to check for this error first.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    HANDLE opened = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
    ASSERT_NE(opened, nullptr);
    auto* b = static_cast<std::uint32_t*>(MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 4));
    ASSERT_NE(b, nullptr);
    // The value was written through the other view, so both views show the same memory.
    EXPECT_EQ(*b, 0xCAFEF00Du);

    // The name lives while any handle or view holds the memory.
    UnmapViewOfFile(a);
    UnmapViewOfFile(b);
    CloseHandle(first);
    CloseHandle(second);
    CloseHandle(opened);
    // Both views and all three handles are gone by now, and the name with them.
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name), nullptr);

    HANDLE anonymous = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, nullptr);
    // Without a name there is nothing to share: a second creation gives separate memory and does
    // not report ERROR_ALREADY_EXISTS.
    HANDLE other = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_NE(anonymous, other);
    CloseHandle(anonymous);
    CloseHandle(other);
}

} // namespace
