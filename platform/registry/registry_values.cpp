// How each registry value type is kept as text in the registry file, and the conversions between the stored form
// and the data the Win32 calls take and give.
#include "platform/registry/registry_values.h"

#include <cstring>

#include "platform/core/encoding.h"

namespace platform::registry_values {

namespace {

// The words must stay the same as those read_value compares with, or saved values could not be
// read back. A null result tells write_value to store the type as its decimal number instead.
const char* type_name(DWORD type)
{
    switch (type) {
    case REG_SZ:
        return "sz";
    case REG_EXPAND_SZ:
        return "expand_sz";
    case REG_BINARY:
        return "binary";
    case REG_DWORD:
        return "dword";
    case REG_QWORD:
        return "qword";
    default:
        return nullptr;
    }
}

// Two lowercase digits per byte, high half first. The loop variable is unsigned so that the shift
// gives an index from 0 to 15 even for bytes above 0x7F: 0xAF becomes "af".
std::string to_hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Accepts both letter cases. An odd length or a character that is no hex digit, a space included,
// rejects the whole text, while empty text gives zero bytes.
std::optional<std::string> from_hex(const char* text)
{
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    const std::size_t n = std::strlen(text);
    if (n % 2 != 0)
        return std::nullopt;
    for (std::size_t i = 0; i < n; i += 2) {
        const int hi = value(text[i]), lo = value(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi << 4 | lo);
    }
    return out;
}

// Decimal digits alone are accepted: empty text, signs and spaces give nothing. max must be at
// least 9, since a digit is subtracted from it below.
std::optional<std::uint64_t> parse_unsigned(const char* text, std::uint64_t max)
{
    if (!*text)
        return std::nullopt;
    std::uint64_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(*p - '0');
        // Tests before multiplying, so v never passes max or wraps. With max 4294967295 and v
        // 429496729, digit 5 gives a limit of 429496729 and passes, while digit 6 gives 429496728
        // and is refused.
        if (v > (max - digit) / 10)
            return std::nullopt;
        v = v * 10 + digit;
    }
    return v;
}

// Reads a value element; a value whose text does not fit its type counts as absent.
} // namespace

std::optional<Value> read_value(pugi::xml_node node)
{
    const char* type = node.attribute("type").value();
    const char* text = node.text().get();
    Value v;
    if (std::strcmp(type, "sz") == 0 || std::strcmp(type, "expand_sz") == 0) {
        // Just the two string names reach this line, so the first letter tells them apart.
        v.type = type[0] == 's' ? REG_SZ : REG_EXPAND_SZ;
        v.bytes = text;
    } else if (std::strcmp(type, "dword") == 0) {
        auto n = parse_unsigned(text, 0xFFFFFFFFu);
        if (!n)
            return std::nullopt;
        const DWORD d = static_cast<DWORD>(*n);
        v.type = REG_DWORD;
        // Numbers are held as their bytes in memory order, the form in which write_value copies
        // them back and deliver hands them out.
        v.bytes.assign(reinterpret_cast<const char*>(&d), 4);
    } else if (std::strcmp(type, "qword") == 0) {
        auto n = parse_unsigned(text, ~std::uint64_t{0});
        if (!n)
            return std::nullopt;
        const std::uint64_t q = *n;
        v.type = REG_QWORD;
        v.bytes.assign(reinterpret_cast<const char*>(&q), 8);
    } else {
        // "binary", or the number of any other type, with the bytes in hexadecimal.
        if (std::strcmp(type, "binary") == 0) {
            v.type = REG_BINARY;
        } else {
            // Undoes the number that write_value stores for a type without a word. A missing type
            // attribute reads as empty text, which parse_unsigned refuses, so such an element
            // counts as absent.
            auto n = parse_unsigned(type, 0xFFFFFFFFu);
            if (!n)
                return std::nullopt;
            v.type = static_cast<DWORD>(*n);
        }
        auto bytes = from_hex(text);
        if (!bytes)
            return std::nullopt;
        v.bytes = *bytes;
    }
    return v;
}

// Replaces the type and text of an element that may already hold a value. For REG_DWORD and
// REG_QWORD, v.bytes must hold at least 4 and 8 bytes, because the copies below do not check;
// value_from enforces those sizes.
void write_value(pugi::xml_node node, const Value& v)
{
    const char* name = type_name(v.type);
    const std::string number = std::to_string(v.type);
    // Appending does not look for an existing attribute, so without this removal a rewritten value
    // would carry two types and be read by the old one.
    node.remove_attribute("type");
    node.append_attribute("type") = name ? name : number.c_str();
    std::string text;
    switch (v.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        text = v.bytes;
        break;
    case REG_DWORD: {
        DWORD d = 0;
        std::memcpy(&d, v.bytes.data(), 4);
        text = std::to_string(d);
        break;
    }
    case REG_QWORD: {
        std::uint64_t q = 0;
        std::memcpy(&q, v.bytes.data(), 8);
        text = std::to_string(q);
        break;
    }
    default:
        text = to_hex(v.bytes);
        break;
    }
    node.text().set(text.c_str());
}

// Copies data out as RegQueryValueEx does.
LSTATUS deliver(const std::string& bytes, DWORD type, LPDWORD type_out, LPBYTE data, LPDWORD size)
{
    // Set before the size checks, so the caller learns the type even when the data does not fit.
    if (type_out)
        *type_out = type;
    if (bytes.size() > 0xFFFFFFFFu)
        return ERROR_MORE_DATA;
    const DWORD needed = static_cast<DWORD>(bytes.size());
    // Null data is a question about the size. With a buffer given, size must not be null, as it is
    // read without a test.
    if (!data) {
        if (size)
            *size = needed;
        return ERROR_SUCCESS;
    }
    // Nothing is copied in part: for 10 bytes and a buffer of 4, size becomes 10 and the buffer
    // stays untouched.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

bool is_string(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// The stored form of data given to RegSetValueEx; strings end at their first zero.
std::optional<Value> value_from(DWORD type, const BYTE* data, DWORD size, bool wide)
{
    // Null data is allowed with size 0 alone, which lets the branches below copy size bytes
    // without another test.
    if (!data && size != 0)
        return std::nullopt;
    Value v;
    v.type = type;
    const char* bytes = reinterpret_cast<const char*>(data);
    if (is_string(type)) {
        if (wide) {
            std::wstring text;
            // Takes whole characters and drops a cut one at the end: with a 4-byte wchar_t, size
            // 10 gives two characters. A missing terminator is fine, as size also ends the loop.
            for (DWORD i = 0; i + sizeof(wchar_t) <= size; i += sizeof(wchar_t)) {
                wchar_t c;
                // Copied rather than read through a pointer, since the caller's bytes need not be
                // aligned for wchar_t.
                std::memcpy(&c, bytes + i, sizeof c);
                if (c == L'\0')
                    break;
                text += c;
            }
            v.bytes = wide_to_utf8(text);
        } else {
            v.bytes.assign(bytes ? bytes : "", size);
            // The copy is cut, not the caller's data, because the copy is sure to end in a zero.
            // Four bytes "a", "b", zero, "c" leave "ab".
            v.bytes.resize(std::strlen(v.bytes.c_str()));
        }
    } else if (type == REG_DWORD) {
        if (size != 4)
            return std::nullopt;
        v.bytes.assign(bytes, 4);
    } else if (type == REG_QWORD) {
        if (size != 8)
            return std::nullopt;
        v.bytes.assign(bytes, 8);
    } else {
        v.bytes.assign(bytes ? bytes : "", size);
    }
    return v;
}

} // namespace platform::registry_values
