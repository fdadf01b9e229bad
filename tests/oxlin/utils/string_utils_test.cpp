/*
 * Tests the string and path helpers, largely with tables of inputs and expected results. The
 * parsers return success and store the number through a reference, which they overwrite on failure
 * too, so the tests preset it with another value. Tests that create files work below a temporary
 * folder. The data and app-data folders are kept for the whole process and the app-data path is
 * computed once, so the last test must be the first to set its sub folder.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "oxlin/utils/path_utils.h"
#include "oxlin/utils/string_utils.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(StringUtils, ParseInt)
{
    // value is what the output must hold afterwards, 0 for refused text. Hex takes no sign, so
    // -0x10 is refused; 0x80000000 is refused as well, since 2147483648 is past INT_MAX.
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"0x1F", true, 31},
        {"0XaB", true, 171},
        {"-12", true, -12},
        {"0", true, 0},
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"0x7FFFFFFF", true, INT_MAX},
        {"", false, 0},
        {"-0x10", false, 0},
        {"1x", false, 0},
        {"+5", false, 0},
        {" 5", false, 0},
        {"-", false, 0},
        {"0x", false, 0},
        {"12a", false, 0},
        // Values that do not fit are refused rather than wrapped (chunk sizes of HTTP replies come through here).
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"0x80000000", false, 0},
        {"0xFFFFFFFFFFFFFFFF1", false, 0},
    };
    for (const Case& c : cases) {
        int out = 99;
        EXPECT_EQ(Kite::ParseInt(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
        int wide_out = 99;
        EXPECT_EQ(Kite::ParseIntW(Kite::StringToWide(c.text), wide_out), c.ok) << c.text;
        EXPECT_EQ(wide_out, c.value) << c.text;
    }
}

TEST(StringUtils, ParseDoubleAndHex)
{
    double d = 5;
    EXPECT_TRUE(Kite::ParseDoubleW(L"-2.25", d));
    EXPECT_DOUBLE_EQ(d, -2.25);
    EXPECT_TRUE(Kite::ParseDoubleW(L"7", d));
    EXPECT_DOUBLE_EQ(d, 7);
    // Plain decimals are taken; an exponent, a second point or a leading blank is refused.
    for (const wchar_t* bad : {L"1e3", L"", L"-", L"1.2.3", L"abc", L" 1"}) {
        d = 5;
        EXPECT_FALSE(Kite::ParseDoubleW(bad, d)) << bad;
        EXPECT_EQ(d, 0) << bad;
    }

    unsigned h = 7;
    EXPECT_TRUE(Kite::ParseHex("0001", h));
    EXPECT_EQ(h, 1u);
    EXPECT_TRUE(Kite::ParseHex("DEADbeef", h));
    EXPECT_EQ(h, 0xDEADBEEFu);
    // The first digit of three stands for 16 x 16, hence 0x100. Unlike the parsers above, a
    // failure here does not clear the result.
    EXPECT_FALSE(Kite::ParseHex("1g2", h));
    EXPECT_EQ(h, 0x100u); // the digits before the bad one stay added

    std::vector<int> list{9};
    // The old 9 is dropped. A blank before a number and a letter behind it are passed over, and
    // the empty piece after the last comma counts as 0.
    Kite::ParseIntListW(L"1, -2,3x,", list);
    EXPECT_EQ(list, (std::vector<int>{1, -2, 3, 0}));
}

TEST(StringUtils, CaseTrimAndConversions)
{
    EXPECT_EQ(Kite::UpperCaseW(L"abc-Def"), L"ABC-DEF");
    // ASCII letters change; the two bytes of the UTF-8 letter stay.
    EXPECT_EQ(Kite::LowerCase("AbC\xC3\x84"), "abc\xC3\x84");
    EXPECT_EQ(Kite::TrimBlanks(" \t a b \r\n"), "a b");
    EXPECT_EQ(Kite::TrimBlanks("   "), "");
    // The conversion goes byte by byte, E9 becoming U+00E9, while WideToString below writes UTF-8;
    // beyond ASCII the two do not undo each other.
    EXPECT_EQ(Kite::StringToWide("a\xE9"), std::wstring(L"a") + wchar_t(0xE9));
    // The literal is split because an e right after \x9F would be read as one more hex digit.
    EXPECT_EQ(Kite::WideToString(L"gr\u00FC\u00DFe"), "gr\xC3\xBC\xC3\x9F"
                                                      "e");
    EXPECT_EQ(Kite::WideToMultiByte(std::wstring(1, wchar_t(0xD800))), ""); // a lone surrogate cannot be converted
}

TEST(StringUtils, Formatting)
{
    const std::string long_text(500, 'x');
    EXPECT_EQ(Kite::PrintfToString("%s", long_text.c_str()), long_text);
    EXPECT_EQ(Kite::PrintfToString("%d-%s", 42, "ok"), "42-ok");
    const std::wstring long_wide(500, L'y');
    EXPECT_EQ(Kite::PrintfToWString(L"%ls!", long_wide.c_str()), long_wide + L"!");
    EXPECT_EQ(Kite::PrintfToWString(L"%d", 7), L"7");

    const std::pair<int, const wchar_t*> groups[] = {
        {0, L"0"}, {999, L"999"}, {1000, L"1,000"}, {1234567, L"1,234,567"}, {INT_MAX, L"2,147,483,647"}, {-5, L""}};
    for (const auto& [value, text] : groups)
        EXPECT_EQ(Kite::GroupThousandsW(value), text) << value;
}

TEST(PathUtils, NamesAndFolders)
{
    // The flag drops the extension. A dot in a folder name does not count, and of several dots the
    // last one decides.
    EXPECT_EQ(Kite::GetFileName("a/b.c/d", true), "d");
    EXPECT_EQ(Kite::GetFileName("a\\b.txt", true), "b");
    EXPECT_EQ(Kite::GetFileName("b.txt", false), "b.txt");
    EXPECT_EQ(Kite::GetFileName("x/arc.tar.gz", true), "arc.tar");
    EXPECT_EQ(Kite::StripDirectory("a\\b/c.txt"), "c.txt");
    EXPECT_EQ(Kite::StripDirectory("c.txt"), "c.txt");
    EXPECT_EQ(Kite::GetDirectoryPart("a/b/c", true), "a/b/");
    EXPECT_EQ(Kite::GetDirectoryPart("a/b\\c", false), "a/b");
    EXPECT_EQ(Kite::GetDirectoryPart("c", true), "");
    EXPECT_EQ(Kite::RemoveTrailingSlash("a/b/"), "a/b");
    EXPECT_EQ(Kite::RemoveTrailingSlash("a\\"), "a");
    EXPECT_EQ(Kite::RemoveTrailingSlash("a"), "a");
    std::string path = "Data\\Fonts\\Big.PNG";
    Kite::NormalizePath(path);
    EXPECT_EQ(path, "data/fonts/big.png");
}

TEST(PathUtils, ResolvePath)
{
    // The base counts as a folder even without a closing slash, so ../../x against a/b/c goes up
    // from c and b and gives a/x. The base keeps its own kind of slash, and a .. in it cannot be
    // taken away: ../x against ../ gives ../../x.
    struct Case {
        const char* relative;
        const char* base;
        const char* result;
    } cases[] = {
        {"..\\x.png", "fonts\\big\\", "fonts\\x.png"},
        {"./x", "data", "data/x"},
        {"C:\\a", "fonts", "C:\\a"},
        {"x.png", "fonts/big", "fonts/big/x.png"},
        {"../../x", "a/b/c", "a/x"},
        {"../x", "../", "../../x"},
        {"/abs/x", "data/", "/abs/x"},
        {"sub/../x", "d", "d/sub/../x"}, // only leading parts are resolved
        {"..\\x", "D:fonts\\big", "D:fonts\\x"},
        {"a/b", "", "a/b"},
        {"../x", "dir\\", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kite::ResolvePath(c.relative, c.base), c.result) << c.relative << " against " << c.base;
}

TEST(PathUtils, WorkingDirectoryAndFullPath)
{
    ox_test::TempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // Both results depend on the current folder, so they are taken before it is put back.
    const std::string cwd = Kite::GetWorkingDirectory();
    const std::string full = Kite::MakeFullPath("./a/b");
    std::filesystem::current_path(previous);
    // The temporary folder may be reached through a link, so its canonical path is compared.
    EXPECT_EQ(std::filesystem::path(cwd), std::filesystem::canonical(dir.path()));
    EXPECT_EQ(full, cwd + "/a/b");
}

TEST(PathUtils, MakeAndDeleteTrees)
{
    ox_test::TempDir dir;
    const std::string root = dir.str() + "/tree";
    Kite::MakeDirectories(root + "/one/two\\three");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "tree/one/two/three"));
    dir.write("tree/one/file.txt", "x");
    dir.write("tree/one/two/three/deep.bin", "y");
    dir.write("tree/top.txt", "z");
    EXPECT_TRUE(Kite::FileExists(root + "/top.txt"));
    EXPECT_FALSE(Kite::FileExists(root + "/none.txt"));

    EXPECT_TRUE(Kite::DeleteTree(root + "\\"));
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_FALSE(Kite::DeleteTree(root));
    EXPECT_FALSE(Kite::DeleteTree("a"));
}

TEST(PathUtils, DeleteTreeRemovesLinksWithoutEnteringThem)
{
    ox_test::TempDir dir;
    dir.write("elsewhere/keep.txt", "kept");
    dir.write("tree/own.txt", "x");
    std::filesystem::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "tree/link");
    std::filesystem::create_symlink(dir.path() / "elsewhere/keep.txt", dir.path() / "tree/file_link");
    std::filesystem::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "top_link");

    EXPECT_TRUE(Kite::DeleteTree(dir.str() + "/tree"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "tree"));
    // The closing separator must not lead through the link: the link goes, its target stays.
    EXPECT_TRUE(Kite::DeleteTree(dir.str() + "/top_link\\"));
    // is_symlink looks at the link itself, where exists would follow it.
    EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "top_link"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "elsewhere/keep.txt"));
}

TEST(PathUtils, DataAndAppDataFolders)
{
    Kite::SetDataDirectory("some/where");
    // A separator is added where none ends the path; "else/" below stays as it is.
    EXPECT_EQ(Kite::GetDataDirectory(), "some/where\\");
    Kite::SetDataDirectory("else/");
    EXPECT_EQ(Kite::GetDataDirectory(), "else/");

    // Empty until a sub folder is set. This early call must not fix the result, or the path would
    // stay empty after SetAppDataSubFolder.
    EXPECT_EQ(Kite::GetRoamingAppDataPath(), "");
    Kite::SetAppDataSubFolder("/Oxlinworks/Test/");
    const std::string path = Kite::GetRoamingAppDataPath();
    EXPECT_FALSE(path.empty());
    // 17 is the length of the sub folder text, slashes included.
    EXPECT_EQ(path.substr(path.size() - 17), "/Oxlinworks/Test/");
    Kite::SetAppDataSubFolder("/Other/");
    EXPECT_EQ(Kite::GetRoamingAppDataPath(), path); // computed once
}

} // namespace
