/*
 * Checks the platform's rand against fixed Windows values and its seeding per thread, then the
 * conversion of GUIDs to text and back. Fresh GUIDs go through the same conversions as the known
 * one.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/message_box.h"
#include "platform/win32.h"

namespace {

// ---- rand ----

TEST(Rand, FollowsTheWindowsGeneratorAndStartsAtSeedOnePerThread)
{
    static_assert(RAND_MAX == 32767);
    srand(1);
    const std::vector<int> expected = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    std::vector<int> got;
    for (std::size_t i = 0; i < expected.size(); ++i)
        got.push_back(rand());
    EXPECT_EQ(got, expected);

    // A new thread starts from seed 1 whatever this thread did.
    srand(12345);
    rand();
    std::vector<int> fresh;
    std::thread([&] {
        for (int i = 0; i < 3; ++i)
            fresh.push_back(rand());
    }).join();
    EXPECT_EQ(fresh, (std::vector<int>{41, 18467, 6334}));

    srand(7);
    const int a = rand();
    srand(7);
    EXPECT_EQ(rand(), a);
    for (int i = 0; i < 1000; ++i) {
        const int r = rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, RAND_MAX);
    }
}

// ---- GUIDs ----

TEST(Guids, TextFormRoundTripsAndFreshGuidsAreVersionFour)
{
    const GUID known = {0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};
    // The text has 38 characters with its braces, and the terminator makes 39; one place less must
    // give 0.
    wchar_t text[39];
    ASSERT_EQ(StringFromGUID2(known, text, 39), 39);
    EXPECT_STREQ(text, L"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    EXPECT_EQ(StringFromGUID2(known, text, 38), 0);

    GUID back{};
    // Lower-case digits are accepted although the output uses capitals.
    ASSERT_EQ(CLSIDFromString(L"{6b29fc40-ca47-1067-b31d-00dd010662da}", &back), S_OK);
    EXPECT_TRUE(back == known);
    // Apart from the empty text, each entry breaks one thing: a missing digit, missing braces, a
    // trailing character, a wrong separator, or a digit that is not hexadecimal. Both parsers
    // refuse them, but with different error codes.
    for (const wchar_t* bad : {L"", L"{6B29FC40-CA47-1067-B31D-00DD010662D}", L"6B29FC40-CA47-1067-B31D-00DD010662DA",
                               L"{6B29FC40-CA47-1067-B31D-00DD010662DA}x", L"{6B29FC40xCA47-1067-B31D-00DD010662DA}",
                               L"{6B29FC40-CA47-1067-B31D-00DD010662DG}"}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(bad)));
        EXPECT_EQ(CLSIDFromString(bad, &back), CO_E_CLASSSTRING);
        EXPECT_EQ(IIDFromString(bad, &back), E_INVALIDARG);
    }

    std::set<std::wstring> seen;
    for (int i = 0; i < 50; ++i) {
        GUID g{};
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        // The top four bits of Data3 hold the version, and the top two bits of Data4[0] must be
        // binary 10, the variant.
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        LPOLESTR allocated = nullptr;
        ASSERT_EQ(StringFromIID(g, &allocated), S_OK);
        EXPECT_EQ(std::wcslen(allocated), 38u);
        seen.insert(allocated);
        GUID parsed{};
        EXPECT_EQ(IIDFromString(allocated, &parsed), S_OK);
        EXPECT_TRUE(parsed == g);
        // The caller must free this string; the set already holds its own copy.
        CoTaskMemFree(allocated);
    }
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

} // namespace
