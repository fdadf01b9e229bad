// Parameter descriptions of the call stack (see type_and_value.h).
#include "oxlin/crash/type_and_value.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace oxlin {

using platform::debug::read_memory;
using platform::debug::TypeDescription;

namespace {

constexpr std::size_t kMaxText = 1024;

// Pads to at least 8 upper-case hexadecimal digits and prints more when the value needs them:
// 0x1234 gives 0x00001234, and a full 64-bit value gives 16 digits, which with the prefix and the
// terminator still fit the 32 bytes.
std::string pointer_text(std::uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%08" PRIX64, value);
    return text;
}

// A NUL-terminated text of `unit`-byte characters at the address, at most kMaxText characters.
bool read_text(std::uint64_t address, int unit, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < kMaxText; ++i) {
        std::uint32_t c = 0;
        if (!read_memory(address + i * static_cast<std::uint64_t>(unit), &c, static_cast<std::size_t>(unit)))
            return false;
        if (c == 0)
            return true;
        // 1-byte characters pass through unchanged. Wider ones are encoded as UTF-8 by range: 0xE9
        // becomes C3 A9, 0x20AC becomes E2 82 AC, and 0x1F600 becomes F0 9F 98 80.
        if (unit == 1) {
            out += static_cast<char>(c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return true; // cut at the limit
}

// The quoted text a character pointer stored at `address` points to.
std::string string_at_pointer(std::uint64_t address, int unit)
{
    // Two reads happen here: first the pointer itself, then the text behind it. An unreadable or
    // null pointer gives "<bad ptr>", a good pointer to unreadable text gives "<bad string>".
    std::uint64_t pointer = 0;
    if (!read_memory(address, &pointer, sizeof pointer) || pointer == 0)
        return "<bad ptr>";
    std::string text;
    if (!read_text(pointer, unit, text))
        return "<bad string>";
    return "\"" + text + "\"";
}

template <typename T>
bool read_value(std::uint64_t address, T& out)
{
    return read_memory(address, &out, sizeof out);
}

} // namespace

const char* basic_type_name(int code)
{
    switch (code) {
    case 0:
        return "no_type";
    case 1:
        return "void";
    case 2:
        return "char";
    case 3:
        return "WCHAR";
    case 6:
        return "int";
    case 7:
        return "UINT";
    case 8:
        return "float";
    case 9:
        return "BCD";
    case 10:
        return "bool";
    case 13:
        return "long";
    case 14:
        return "ULONG";
    case 25:
        return "currency";
    case 26:
        return "date";
    case 27:
        return "variant";
    case 28:
        return "complex";
    case 29:
        return "bit";
    case 30:
        return "BSTR";
    case 31:
        return "HRESULT";
    default:
        return "unknown_type";
    }
}

// The keys must match the full names character for character, spaces included. describe_user
// compares the short names, so an entry with a new short name changes the printed type but gets no
// value text until describe_user handles that name.
const std::map<std::string, std::string>& type_name_table()
{
    // Never destroyed: a walker abandoned after its time-out may still read it while the process exits.
    static const auto* table = new std::map<std::string, std::string>{
        {"_STL::basic_string<char,_STL::char_traits<char>,_STL::allocator<char> >", "string"},
        {"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >", "string"},
        {"oxlin::math::Vector3<float>", "Vector3F"},
        {"oxlin::math::Vector3<int>", "Vector3I"},
        {"oxlin::math::Point3<float>", "Point3F"},
        {"oxlin::math::Point3<int>", "Point3I"},
    };
    return *table;
}

// Filled once by the constructor and only read afterwards, so copies of a TypeAndValue can share
// one Impl. describe_user chooses by short_name, which therefore has to be set before describe
// runs.
struct TypeAndValue::Impl {
    TypeDescription type;
    std::string full_name, short_name, symbol, text;
    std::vector<std::string> values;

    // The texts of a value of the final type at `depth` pointer levels, at `address`.
    void describe(int depth, std::uint64_t address, std::vector<std::string>& out) const
    {
        const bool basic = type.kind == TypeDescription::Kind::basic;
        // Character pointers are caught at depth 1, before the pointer is printed, so a char*
        // shows its text alone; WCHAR is read in 4-byte units. A char** first prints its outer
        // pointer and then arrives here through the recursion.
        if (depth == 1 && basic && (type.basic_type == 2 || type.basic_type == 3)) {
            out.push_back(string_at_pointer(address, type.basic_type == 2 ? 1 : 4));
            return;
        }
        if (depth == 0 && basic) {
            describe_basic(address, out);
            return;
        }
        if (depth == 0) {
            if (type.kind == TypeDescription::Kind::user)
                describe_user(address, out);
            return;
        }
        std::uint64_t pointer = 0;
        if (!read_value(address, pointer)) {
            out.push_back("<bad ptr>");
            return;
        }
        out.push_back(pointer_text(pointer));
        // The level below goes into a list of its own and only its first text is kept, so a
        // pointer yields at most two entries: an int* to 5 gives the pointer and "5", while an
        // int** gives the outer and the inner pointer but not the number. A null pointer gives
        // 0x00000000 and "<bad ptr>".
        std::vector<std::string> inner;
        if (pointer == 0)
            inner.push_back("<bad ptr>");
        else
            describe(depth - 1, pointer, inner);
        if (!inner.empty())
            out.push_back(inner.front());
    }

    void describe_basic(std::uint64_t address, std::vector<std::string>& out) const
    {
        std::uint8_t probe[8];
        // A size outside 1 to 8 falls back to one byte, so the read cannot run past probe and
        // still tests the address.
        const std::size_t size = type.size > 0 && type.size <= 8 ? static_cast<std::size_t>(type.size) : 1;
        if (!read_memory(address, probe, size)) {
            out.push_back("<bad ptr>");
            return;
        }
        std::ostringstream s;
        switch (type.basic_type) {
        case 2:
            s << "'" << static_cast<char>(probe[0]) << "'";
            break;
        case 3: {
            std::uint32_t c = 0;
            std::memcpy(&c, probe, std::min<std::size_t>(size, 4));
            s << c;
            break;
        }
        case 6:
        case 31: {
            std::int32_t v;
            std::memcpy(&v, probe, 4);
            s << v;
            break;
        }
        case 13: {
            std::int64_t v = 0;
            std::memcpy(&v, probe, size == 8 ? 8 : 4);
            // The 4 bytes were copied into the low half of a zeroed v, so a negative value needs
            // its sign extended: FF FF FF FF would otherwise print as 4294967295 instead of -1.
            if (size == 4)
                v = static_cast<std::int32_t>(v);
            s << v;
            break;
        }
        case 7: {
            std::uint32_t v;
            std::memcpy(&v, probe, 4);
            s << v;
            break;
        }
        case 14: {
            std::uint64_t v = 0;
            std::memcpy(&v, probe, size == 8 ? 8 : 4);
            s << v;
            break;
        }
        case 8:
            if (size == 8) {
                double v;
                std::memcpy(&v, probe, 8);
                s << v;
            } else {
                float v;
                std::memcpy(&v, probe, 4);
                s << v;
            }
            break;
        case 10:
            s << (probe[0] ? "true" : "false");
            break;
        default:
            return;
        }
        out.push_back(s.str());
    }

    void describe_user(std::uint64_t address, std::vector<std::string>& out) const
    {
        // The first word of the string object is taken as the pointer to its characters, so the
        // text is read up to its first NUL, without using a stored length.
        if (short_name == "string") {
            out.push_back(string_at_pointer(address, 1));
            return;
        }
        const bool floats = short_name == "Vector3F" || short_name == "Point3F";
        if (floats || short_name == "Vector3I" || short_name == "Point3I") {
            // All three 4-byte components are read at once, so the value prints whole, as in {1,
            // 2.5, 3}, or as a single "<bad ptr>".
            std::uint8_t xyz[12];
            if (!read_memory(address, xyz, sizeof xyz)) {
                out.push_back("<bad ptr>");
                return;
            }
            std::ostringstream s;
            s << "{";
            for (int i = 0; i < 3; ++i) {
                if (i)
                    s << ", ";
                if (floats) {
                    float v;
                    std::memcpy(&v, xyz + 4 * i, 4);
                    s << v;
                } else {
                    std::int32_t v;
                    std::memcpy(&v, xyz + 4 * i, 4);
                    s << v;
                }
            }
            s << "}";
            out.push_back(s.str());
            return;
        }
        // Other user types have no text form; one byte is read only to report a bad address, and a
        // readable object adds nothing.
        std::uint8_t probe;
        if (!read_memory(address, &probe, 1))
            out.push_back("<bad ptr>");
    }
};

TypeAndValue::TypeAndValue(const platform::debug::Parameter& parameter) : impl_(std::make_shared<Impl>())
{
    Impl& d = *impl_;
    d.type = parameter.type;
    d.symbol = parameter.name;
    // Without a type description the names, the text and the values all stay empty; the pointer
    // depth is still the parameter's.
    if (d.type.kind == TypeDescription::Kind::none)
        return;
    d.full_name = d.type.kind == TypeDescription::Kind::user ? d.type.full_name : basic_type_name(d.type.basic_type);
    auto found = type_name_table().find(d.full_name);
    d.short_name = found != type_name_table().end() ? found->second : d.full_name;
    d.text = d.short_name + std::string(static_cast<std::size_t>(d.type.pointer_depth), '*') + " " + d.symbol;
    // A parameter without a location keeps its text, such as "Vector3F* position", and has an
    // empty value list.
    if (parameter.located)
        d.describe(d.type.pointer_depth, parameter.address, d.values);
}

const std::string& TypeAndValue::full_type_name() const { return impl_->full_name; }
const std::string& TypeAndValue::short_type_name() const { return impl_->short_name; }
int TypeAndValue::pointer_depth() const { return impl_->type.pointer_depth; }
const std::string& TypeAndValue::text() const { return impl_->text; }
const std::vector<std::string>& TypeAndValue::values() const { return impl_->values; }

} // namespace oxlin
