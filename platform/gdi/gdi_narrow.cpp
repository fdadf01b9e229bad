// The narrow (UTF-8) text calls, over the wide ones.
#include <string>
#include <string_view>

#include "platform/core/encoding.h"
#include "platform/win32/gdi.h"

namespace {

// count is in bytes, and the result can be shorter: a two-byte UTF-8 character becomes one wide
// one. Callers therefore pass on the wide size.
std::wstring widen(LPCSTR text, std::size_t count)
{
    return text ? platform::utf8_to_wide(std::string_view(text, count)) : std::wstring();
}

// GetBkMode gives 0 only on failure, as TRANSPARENT and OPAQUE are both nonzero.
bool valid_dc(HDC dc) { return GetBkMode(dc) != 0; }

} // namespace

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strike_out, DWORD char_set, DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCSTR face_name)
{
    // The string must outlive the call below, and a null name is passed on as null, not as an
    // empty name.
    const std::wstring face = face_name ? platform::utf8_to_wide(face_name) : std::wstring();
    return CreateFontW(height, width, escapement, orientation, weight, italic, underline, strike_out, char_set,
                       out_precision, clip_precision, quality, pitch_and_family, face_name ? face.c_str() : nullptr);
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size)
{
    if (count < 0 || (text == nullptr && count > 0))
        return FALSE;
    const std::wstring wide = widen(text, static_cast<std::size_t>(count));
    return GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), size);
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* spacing)
{
    if (spacing != nullptr || (text == nullptr && count > 0) || !valid_dc(dc))
        return FALSE;
    const std::wstring wide = widen(text, count);
    const int length = static_cast<int>(wide.size());
    if (!(options & ETO_OPAQUE))
        return TextOutW(dc, x, y, wide.c_str(), length);

    // Saved because both paths below change the mode and must put it back for the caller.
    const int mode = GetBkMode(dc);
    if (rect == nullptr) {
        // The cell is what an opaque background fills.
        SetBkMode(dc, OPAQUE);
        const BOOL drawn = TextOutW(dc, x, y, wide.c_str(), length);
        SetBkMode(dc, mode);
        return drawn;
    }
    // SetBkColor returns the previous colour, so setting 0 and restoring it reads the current one.
    const COLORREF background = SetBkColor(dc, 0);
    SetBkColor(dc, background);
    const HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, rect, brush);
    DeleteObject(brush);
    // The rectangle is already filled; opaque text would also paint its cell, possibly outside the
    // rectangle.
    SetBkMode(dc, TRANSPARENT);
    const BOOL drawn = TextOutW(dc, x, y, wide.c_str(), length);
    SetBkMode(dc, mode);
    return drawn;
}

int SetMapMode(HDC dc, int mode)
{
    // MM_TEXT is the one mode accepted, so it is also the previous mode returned on success; 0
    // means failure.
    if (!valid_dc(dc) || mode != MM_TEXT)
        return 0;
    return MM_TEXT;
}
