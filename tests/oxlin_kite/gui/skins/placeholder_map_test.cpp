/*
 * Replaces keys in a text one after another in key order, so a value can bring in later keys.
 */
#include <gtest/gtest.h>

#include "oxlin_kite/gui/skins/placeholder_map.h"

namespace {

using oxlin::kite::PlaceholderMap;

TEST(PlaceholderMaps, KeysInKeyOrder)
{
    PlaceholderMap<wchar_t> map;
    map.set(L"%b%", L"[%c%]"); // brings in a later key
    map.set(L"%a%", L"%b%");   // and so does this one, twice over
    map.set_int(L"%c%", -12);
    // The passes give three times "%b%", then "[%c%]", then "[-12]".
    std::wstring text = L"%a% %b% %a%";
    map.apply(text);
    EXPECT_EQ(text, L"[-12] [-12] [-12]");

    PlaceholderMap<char> narrow;
    narrow.set("%state%", "down");
    std::string path = "button_%state%.ogg";
    narrow.apply(path);
    EXPECT_EQ(path, "button_down.ogg");
}

TEST(PlaceholderMaps, AValueHoldingItsOwnKeyEnds)
{
    PlaceholderMap<wchar_t> map;
    map.set(L"%name%", L"%name%!");
    std::wstring text = L"Hello %name% and %name%";
    // The inserted key is not searched again, so the call ends.
    map.apply(text);
    EXPECT_EQ(text, L"Hello %name%! and %name%!");
}

} // namespace
