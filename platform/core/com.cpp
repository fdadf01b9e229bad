// Class creation without a registry, BSTRs and variants.
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/win32/com.h"

// No class is ever found; the result pointer is still nulled, so a caller that ignores the code
// holds no stray pointer.
HRESULT CoCreateInstance(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID* object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    return REGDB_E_CLASSNOTREG;
}

namespace {

// The block of a BSTR: its length in characters, then the text and a terminating zero.
struct BstrHeader {
    UINT length;
};

// At least one max_align_t, so the text after the header keeps the alignment malloc gives the
// block.
constexpr std::size_t kHeader = sizeof(std::max_align_t) > sizeof(BstrHeader) ? sizeof(std::max_align_t)
                                                                              : sizeof(BstrHeader);

// Steps back from the text to the start of the block, so it holds only for pointers made by
// SysAllocStringLen.
BstrHeader* header_of(BSTR text)
{
    return reinterpret_cast<BstrHeader*>(reinterpret_cast<unsigned char*>(text) - kHeader);
}

} // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    // One character more than asked, for the terminating zero: length 3 takes room for 4.
    void* block = std::malloc(kHeader + (static_cast<std::size_t>(length) + 1) * sizeof(OLECHAR));
    if (!block)
        return nullptr;
    static_cast<BstrHeader*>(block)->length = length;
    BSTR out = reinterpret_cast<BSTR>(static_cast<unsigned char*>(block) + kHeader);
    if (text)
        std::memcpy(out, text, length * sizeof(OLECHAR));
    else
        std::memset(out, 0, length * sizeof(OLECHAR));
    out[length] = L'\0';
    return out;
}

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    // Counts up to the first zero; text with zeros inside needs SysAllocStringLen.
    return SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(header_of(text));
}

// The stored length counts zeros inside the text, and a null BSTR is an empty string.
UINT SysStringLen(BSTR text) { return text ? header_of(text)->length : 0; }

void VariantInit(VARIANT* variant)
{
    if (!variant)
        return;
    std::memset(variant, 0, sizeof *variant);
    variant->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* variant)
{
    if (!variant)
        return E_INVALIDARG;
    switch (variant->vt) {
    case VT_BSTR:
        SysFreeString(variant->bstrVal);
        break;
    case VT_UNKNOWN:
        if (variant->punkVal)
            variant->punkVal->Release();
        break;
    case VT_DISPATCH:
        if (variant->pdispVal)
            variant->pdispVal->Release();
        break;
    default:
        break;
    }
    // Back to VT_EMPTY, so that clearing the variant twice does not release its content twice.
    VariantInit(variant);
    return S_OK;
}
