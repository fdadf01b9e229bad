/*
 * Creates GUIDs, converts them to and from their braced text, and supplies the COM task allocator.
 * Both directions go through 16 bytes in printed order, with the numeric fields most significant
 * byte first, so the result does not depend on the machine's byte order. Texts from StringFromIID
 * and StringFromCLSID come from CoTaskMemAlloc, and the caller releases them with CoTaskMemFree.
 * The initialise calls keep no state, so nothing here depends on them having run.
 */
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/random.h>

#include "platform/win32/com.h"

namespace {

// getrandom may deliver fewer bytes than asked, so the loop continues behind what has arrived. On
// false the buffer may be partly filled, and CoCreateGuid then overwrites it whole.
bool random_bytes(void* out, std::size_t n)
{
    auto* p = static_cast<unsigned char*>(out);
    while (n > 0) {
        const ssize_t got = getrandom(p, n, 0);
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// Two braces, 32 hex digits and four hyphens.
constexpr int kGuidTextLength = 38; // without the terminating zero

// out must have room for 39 characters, the terminating zero included.
void format_guid(const GUID& g, wchar_t* out)
{
    static const char digits[] = "0123456789ABCDEF";
    unsigned char bytes[16];
    bytes[0] = static_cast<unsigned char>(g.Data1 >> 24);
    bytes[1] = static_cast<unsigned char>(g.Data1 >> 16);
    bytes[2] = static_cast<unsigned char>(g.Data1 >> 8);
    bytes[3] = static_cast<unsigned char>(g.Data1);
    bytes[4] = static_cast<unsigned char>(g.Data2 >> 8);
    bytes[5] = static_cast<unsigned char>(g.Data2);
    bytes[6] = static_cast<unsigned char>(g.Data3 >> 8);
    bytes[7] = static_cast<unsigned char>(g.Data3);
    std::memcpy(bytes + 8, g.Data4, 8);
    int pos = 0;
    out[pos++] = L'{';
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out[pos++] = L'-';
        out[pos++] = static_cast<wchar_t>(digits[bytes[i] >> 4]);
        out[pos++] = static_cast<wchar_t>(digits[bytes[i] & 0xF]);
    }
    out[pos++] = L'}';
    out[pos] = L'\0';
}

int hex_value(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// Accepts only the exact braced form, with hex digits of either case. out is written after the
// whole text has passed, so a failure leaves it unchanged.
bool parse_guid(LPCOLESTR text, GUID* out)
{
    if (!text || !out || text[0] != L'{')
        return false;
    unsigned char bytes[16];
    int pos = 1;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            if (text[pos++] != L'-')
                return false;
        }
        // The high digit is tested before the next character is read: a terminating zero is no hex
        // digit, so a short text ends the parse without reading past it.
        const int hi = hex_value(text[pos]);
        if (hi < 0)
            return false;
        const int lo = hex_value(text[pos + 1]);
        if (lo < 0)
            return false;
        bytes[i] = static_cast<unsigned char>(hi << 4 | lo);
        pos += 2;
    }
    if (text[pos] != L'}' || text[pos + 1] != L'\0')
        return false;
    out->Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
                 static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
    out->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
    out->Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
    std::memcpy(out->Data4, bytes + 8, 8);
    return true;
}

HRESULT allocate_text(const GUID& g, LPOLESTR* text)
{
    if (!text)
        return E_INVALIDARG;
    *text = static_cast<LPOLESTR>(CoTaskMemAlloc((kGuidTextLength + 1) * sizeof(wchar_t)));
    if (!*text)
        return E_OUTOFMEMORY;
    format_guid(g, *text);
    return S_OK;
}

} // namespace

HRESULT CoInitialize(LPVOID) { return S_OK; }
HRESULT CoInitializeEx(LPVOID, DWORD) { return S_OK; }
void CoUninitialize() {}

HRESULT CoCreateGuid(GUID* guid)
{
    if (!guid)
        return E_INVALIDARG;
    unsigned char bytes[16];
    if (!random_bytes(bytes, sizeof bytes)) {
        // getrandom is missing only on very old kernels; fall back to the library's source.
        std::random_device device;
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(device());
    }
    guid->Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
                  static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
    guid->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
    // The top four bits give way to the version: 0xABCD becomes 0x4BCD.
    guid->Data3 = static_cast<WORD>(((bytes[6] << 8 | bytes[7]) & 0x0FFF) | 0x4000); // version 4
    std::memcpy(guid->Data4, bytes + 8, 8);
    // The top two bits become binary 10, so 0xFF turns into 0xBF and the fourth group starts with
    // 8, 9, A or B.
    guid->Data4[0] = static_cast<BYTE>((guid->Data4[0] & 0x3F) | 0x80); // RFC 4122 variant
    return S_OK;
}

// The answer counts the terminating zero: 39 on success, or 0 with nothing written when the buffer
// is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int size)
{
    if (!text || size < kGuidTextLength + 1)
        return 0;
    format_guid(guid, text);
    return kGuidTextLength + 1;
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* text) { return allocate_text(iid, text); }
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) { return allocate_text(clsid, text); }

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid)
{
    if (!clsid)
        return E_INVALIDARG;
    return parse_guid(text, clsid) ? S_OK : CO_E_CLASSSTRING;
}

// Parses as CLSIDFromString does but reports malformed text as E_INVALIDARG.
HRESULT IIDFromString(LPCOLESTR text, IID* iid)
{
    if (!iid)
        return E_INVALIDARG;
    return parse_guid(text, iid) ? S_OK : E_INVALIDARG;
}

// malloc may answer null for size 0, which would look like exhausted memory, so one byte is
// requested instead.
LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }
void CoTaskMemFree(LPVOID block) { std::free(block); }
