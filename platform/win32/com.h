#pragma once
// The few COM services the code uses: GUID creation and their text form. There is no COM runtime;
// CoInitialize and CoUninitialize only succeed.
#include "platform/win32/types.h"

using REFCLSID = const CLSID&;

#define E_NOTIMPL static_cast<HRESULT>(0x80004001)
#define E_NOINTERFACE static_cast<HRESULT>(0x80004002)
#define E_POINTER static_cast<HRESULT>(0x80004003)

// The base of every COM-style interface the platform declares (Direct3D 9, DirectSound). An object is deleted by
// its last Release; counts are atomic, so references may be dropped on any thread.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

#define CO_E_CLASSSTRING static_cast<HRESULT>(0x800401F3)
#define COINIT_APARTMENTTHREADED 0x2u
#define COINIT_MULTITHREADED 0x0u

HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD co_init);
void CoUninitialize();

// A random (version 4) GUID.
HRESULT CoCreateGuid(GUID* guid);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case. StringFromGUID2 returns the characters written
// including the terminating zero (39), or 0 when the buffer is shorter. StringFromIID and StringFromCLSID
// allocate the text; free it with CoTaskMemFree.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int size);
HRESULT StringFromIID(REFIID iid, LPOLESTR* text);
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);

// The reverse: only the braced form is accepted (CO_E_CLASSSTRING, or E_INVALIDARG for IIDFromString).
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
HRESULT IIDFromString(LPCOLESTR text, IID* iid);

LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID block);
