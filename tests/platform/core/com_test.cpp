// COM without a registry: class creation fails as for an unregistered class; BSTRs keep their length and
// variants free what they own.
#include <gtest/gtest.h>

#include "platform/win32.h"

namespace {

TEST(Com, NoClassIsRegistered)
{
    void* object = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CoCreateInstance(CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoCreateInstance(CLSID_ShockwaveFlash, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, nullptr),
              E_POINTER);
}

TEST(Com, BstrsKeepTheirLengthAndVariantsFreeThem)
{
    BSTR text = SysAllocString(L"Transparent");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 11u);
    EXPECT_STREQ(text, L"Transparent");
    const OLECHAR with_zero[] = {L'a', L'\0', L'b'};
    BSTR counted = SysAllocStringLen(with_zero, 3);
    EXPECT_EQ(SysStringLen(counted), 3u);
    EXPECT_EQ(counted[2], L'b');
    EXPECT_EQ(counted[3], L'\0');
    SysFreeString(counted);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);

    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(v.vt, VT_EMPTY);
    v.vt = VT_BSTR;
    v.bstrVal = text; // the variant owns it now; the leak check sees it freed
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST(Com, PublishedIdentifiers)
{
    wchar_t text[40];
    ASSERT_EQ(StringFromGUID2(IID_IDispatch, text, 40), 39);
    EXPECT_STREQ(text, L"{00020400-0000-0000-C000-000000000046}");
    ASSERT_EQ(StringFromGUID2(IID_IOleInPlaceSiteWindowless, text, 40), 39);
    EXPECT_STREQ(text, L"{922EADA0-3424-11CF-B670-00AA004CD6D8}");
    ASSERT_EQ(StringFromGUID2(DIID__IShockwaveFlashEvents, text, 40), 39);
    EXPECT_STREQ(text, L"{D27CDB6D-AE6D-11CF-96B8-444553540000}");
}

} // namespace
