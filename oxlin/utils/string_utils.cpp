/*
 * Converts text between narrow and wide, formats it printf-style, and reads numbers strictly,
 * character by character. The integer, real and hexadecimal parsers share digit_value, which turns
 * a character into its value or -1, and they stop with false at the first -1. The formatters try a
 * stack buffer first and go to the heap only for longer text. The functions keep no state between
 * calls.
 */
#include "oxlin/utils/string_utils.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include "platform/core/case_folding.h"
#include "platform/win32.h"

namespace Kite {

// Both are the C library's conversions in the "C" locale the program runs in: ASCII letters only, so that
// font tags and defines, and file extensions, keep every other character as written.
std::wstring UpperCaseW(const std::wstring& text) { return platform::ascii_upper(std::wstring_view(text)); }

std::string LowerCase(const std::string& text) { return platform::ascii_lower(text); }

std::string TrimBlanks(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::wstring WidenBytes(const std::string& text)
{
    std::wstring result;
    result.reserve(text.size());
    // The step through unsigned char keeps bytes from 0x80 up in the range 128 to 255; where char
    // is signed, a direct cast would extend the sign.
    for (char c : text)
        result.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return result;
}

std::wstring StringToWide(const std::string& text) { return WidenBytes(text); }

std::string WideToMultiByte(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    // With an explicit length the conversion neither needs nor counts a terminator, so the size
    // returned by the first call is exactly the size of the result.
    const int length = static_cast<int>(text.size());
    const int needed =
        WideCharToMultiByte(CP_ACP, WC_ERR_INVALID_CHARS, text.data(), length, nullptr, 0, nullptr, nullptr);
    // WC_ERR_INVALID_CHARS makes the call return 0 for text such as a lone surrogate, instead of
    // putting a replacement character in its place.
    if (needed <= 0)
        return std::string();
    std::string result(static_cast<std::size_t>(needed), '\0');
    if (WideCharToMultiByte(CP_ACP, WC_ERR_INVALID_CHARS, text.data(), length, result.data(), needed, nullptr,
                            nullptr) != needed)
        return std::string();
    return result;
}

std::string WideToString(const std::wstring& text) { return WideToMultiByte(text); }

namespace {

constexpr std::size_t first_buffer = 160;
constexpr std::size_t largest_buffer = 1000000;

} // namespace

std::string PrintfToString(const char* format, ...)
{
    if (format == nullptr)
        return std::string();
    char buffer[first_buffer];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return std::string();
    // n leaves out the terminator, so 159 characters are the most that fit here; at 160 the last
    // one would already be cut off.
    if (static_cast<std::size_t>(n) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(n));
    // The formatter tells the length it needs, so one more pass gives the whole text.
    std::string result(static_cast<std::size_t>(n) + 1, '\0');
    // The first pass used up the argument list, so it has to be started again before the second.
    va_start(args, format);
    std::vsnprintf(result.data(), result.size(), format, args);
    va_end(args);
    result.resize(static_cast<std::size_t>(n));
    return result;
}

std::wstring PrintfToWString(const wchar_t* format, ...)
{
    if (format == nullptr)
        return std::wstring();
    wchar_t buffer[first_buffer];
    va_list args;
    va_start(args, format);
    int n = std::vswprintf(buffer, first_buffer, format, args);
    va_end(args);
    if (n >= 0)
        return std::wstring(buffer, static_cast<std::size_t>(n));
    // The wide formatter only reports that the text did not fit: grow by doubling up to a bound. A text that
    // does not fit even then (or cannot be formatted at all) gives an empty string.
    std::wstring result;
    // The sizes tried are 320, 640 and so on up to 1,310,720, the last doubling within the bound
    // of 2,000,000.
    for (std::size_t size = first_buffer * 2; size <= largest_buffer * 2; size *= 2) {
        result.assign(size + 1, L'\0');
        // Each attempt consumes the arguments, so each one needs its own va_start and va_end.
        va_start(args, format);
        n = std::vswprintf(result.data(), result.size(), format, args);
        va_end(args);
        if (n >= 0) {
            result.resize(static_cast<std::size_t>(n));
            return result;
        }
    }
    return std::wstring();
}

std::wstring GroupThousandsW(int value)
{
    if (value < 0)
        return std::wstring();
    const std::wstring digits = std::to_wstring(value);
    std::wstring result;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the count of digits still to write is a multiple of
        // three: 1234567 gets them at i = 1 (six left) and i = 4 (three left). The test on i keeps
        // 123 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result.push_back(L',');
        result.push_back(digits[i]);
    }
    return result;
}

namespace {

// The parameter is unsigned so that a negative character turns into a huge value, falls outside
// every range and gives -1.
int digit_value(unsigned c, bool hex)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (hex && c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (hex && c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

// One body serves narrow and wide text. The prefix and the sign exclude each other: "-0x10" is
// read as a negative decimal and fails at the "x".
template <typename String>
bool parse_int(const String& text, int& out)
{
    out = 0;
    std::size_t i = 0;
    bool negative = false;
    bool hex = false;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        hex = true;
        i = 2;
    } else if (!text.empty() && text[0] == '-') {
        negative = true;
        i = 1;
    }
    if (i >= text.size())
        return false; // empty, or a sign or prefix without digits
    const unsigned base = hex ? 16 : 10;
    // The magnitude may reach 2^31 only for a negative decimal value.
    const unsigned long long limit = negative ? 2147483648ull : 2147483647ull;
    unsigned long long value = 0;
    for (; i < text.size(); ++i) {
        const int d = digit_value(static_cast<unsigned>(text[i]), hex);
        if (d < 0)
            return false;
        value = value * base + static_cast<unsigned>(d);
        // Testing after each digit also keeps the 64-bit accumulator from overflowing, however
        // long the text is. Hexadecimal has the positive limit, so "0x7FFFFFFF" passes and
        // "0x80000000" fails.
        if (value > limit)
            return false;
    }
    // The negation is done in 64 bits because 2147483648, the magnitude of the smallest int, does
    // not fit an int before its sign is applied.
    out = negative ? static_cast<int>(-static_cast<long long>(value)) : static_cast<int>(value);
    return true;
}

} // namespace

bool ParseInt(const std::string& text, int& out) { return parse_int(text, out); }

bool ParseIntW(const std::wstring& text, int& out) { return parse_int(text, out); }

// One digit on either side of the point is enough: "5." and ".5" pass, "-" and "." fail. A second
// point fails because it is not a digit. The result is stored only at the end, so a failure leaves
// out at 0.
bool ParseDoubleW(const std::wstring& text, double& out)
{
    out = 0;
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && text[0] == L'-') {
        negative = true;
        i = 1;
    }
    double value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] != L'.'; ++i) {
        const int d = digit_value(static_cast<unsigned>(text[i]), false);
        if (d < 0)
            return false;
        value = value * 10 + d;
        digits = true;
    }
    if (i < text.size()) {
        double scale = 0.1;
        for (++i; i < text.size(); ++i) {
            const int d = digit_value(static_cast<unsigned>(text[i]), false);
            if (d < 0)
                return false;
            // Each decimal is added with a tenth of the weight before it: "2.75" gives 2 + 7 * 0.1
            // + 5 * 0.01.
            value += d * scale;
            scale *= 0.1;
            digits = true;
        }
    }
    if (!digits)
        return false;
    out = negative ? -value : value;
    return true;
}

bool ParseHex(const std::string& text, unsigned& out)
{
    out = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int d = digit_value(static_cast<unsigned char>(text[i]), true);
        if (d < 0)
            return false;
        // The weight is 16 to the power of the digits that follow: in "1F" the 1 counts 16 and the
        // F 15, giving 31. Empty text never gets here and succeeds with 0.
        unsigned weight = 1;
        for (std::size_t k = i + 1; k < n && weight != 0; ++k)
            weight *= 16u; // past eight digits the high ones drop out, as in 32-bit arithmetic
        out += static_cast<unsigned>(d) * weight;
    }
    return true;
}

void ParseIntListW(const std::wstring& text, std::vector<int>& out)
{
    out.clear();
    std::size_t start = 0;
    for (;;) {
        // wcstol stops by itself at the comma, and a piece without a leading number counts as 0:
        // "3,,5" gives 3, 0, 5, and empty text gives a single 0.
        const wchar_t* begin = text.c_str() + start;
        const long value = std::wcstol(begin, nullptr, 10);
        // Where long is wider than int, a plain cast would wrap; the value is held at the nearest
        // int limit instead.
        out.push_back(value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value));
        const std::size_t comma = text.find(L',', start);
        if (comma == std::wstring::npos)
            break;
        start = comma + 1;
    }
}

std::string GetDirectXErrorString(int result)
{
    // Failure codes have the top bit set and are negative as an int; the cast lets them match the
    // unsigned labels.
    switch (static_cast<unsigned>(result)) {
    case 0x00000000u:
        return "S_OK";
    case 0x00000001u:
        return "S_FALSE";
    case 0x80004005u:
        return "E_FAIL";
    case 0x80070057u:
        return "E_INVALIDARG";
    case 0x8007000Eu:
        return "E_OUTOFMEMORY";
    case 0x8876086Cu:
        return "D3DERR_INVALIDCALL";
    case 0x88760868u:
        return "D3DERR_DEVICELOST";
    case 0x88760869u:
        return "D3DERR_DEVICENOTRESET";
    case 0x8876017Cu:
        return "D3DERR_OUTOFVIDEOMEMORY";
    case 0x8876086Au:
        return "D3DERR_NOTAVAILABLE";
    default:
        return "Unknown";
    }
}

} // namespace Kite
