// The layout values of a skin: the edited property first, the skin document second, and the document's value
// registered as the property on first read so that the layout editor finds it.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "oxlin/core/exception.h"
#include "oxlin/core/profiler.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/property_tree.h"

namespace oxlin::kite {

namespace {

// Up to max integers, each followed by exactly one ignored character: "10,20", "10 20" and "10x20" give two.
std::vector<int> read_integers(const std::string& text, std::size_t max)
{
    // Reading stops at the first text that is no integer or does not fit an int, and the numbers
    // before it are kept. A blank after the separator is skipped, so "10, 20" gives two numbers,
    // but "10,,20" gives only 10.
    std::vector<int> out;
    std::istringstream in(text);
    int n = 0;
    while (out.size() < max && in >> n) {
        out.push_back(n);
        in.get();
    }
    return out;
}

// The whole text must be one decimal number: no blanks, no words.
bool full_text_float(const std::string& text, float& out)
{
    // The character test keeps out what strtod would accept by itself: leading blanks, "inf",
    // "nan" and hexadecimal numbers.
    if (text.empty() || text.find_first_not_of("+-0123456789.eE") != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // A number no float holds is as wrong as a word: it would become an infinity, then an undefined integer.
    if (end != text.c_str() + text.size() || errno == ERANGE || !(std::fabs(value) <= FLT_MAX))
        return false;
    out = static_cast<float>(value);
    return true;
}

[[noreturn]] void report_cast_error(const std::string& entry, const std::string& name)
{
    const std::string message = "Attempt to read incorrect value of parameter '" + name + "' on a path '" + entry + "'";
    throw_runtime_error(SourceLocation{__FILE__, __LINE__, "oxlin::kite::`anonymous-namespace'::report_cast_error"},
                        message.c_str());
}

// The whole part of a float value as an int; a value beyond an int is the entry's fault like any wrong text.
int whole_value(float value, const std::string& entry, const std::string& name)
{
    // Truncation goes toward zero: 3.9 gives 3 and -3.9 gives -3. A float holds both limits
    // exactly, and the upper one is excluded because the largest int is one less. The negated test
    // also turns away a NaN, and without it the cast would be undefined.
    const float whole = std::trunc(value);
    if (!(whole >= -2147483648.0f && whole < 2147483648.0f))
        report_cast_error(entry, name);
    return static_cast<int>(whole);
}

properties::Property* edited_property(const KitePropertyHolder& holder, const std::string& name)
{
    properties::Properties* node = holder.properties();
    return node ? node->property(name) : nullptr;
}

// Asks for three numbers although it needs two, so that a third one is noticed: "10,20" gives the
// pair (10, 20), while "10", "10,20,30" and an empty text give a default-constructed Pair. Wrong
// text therefore raises no error here, unlike in the float getters.
template <class Pair>
Pair two_integers(const std::string& text)
{
    const std::vector<int> n = read_integers(text, 3);
    return n.size() == 2 ? Pair(n[0], n[1]) : Pair();
}

} // namespace

// A found value and the default are both handed to the holder, so a default can become the
// property that later reads find first.
std::string Skin::get_string(const std::string& entry, const std::string& name, const std::string& default_value) const
{
    KitePropertyHolder holder(entry, common_);
    if (properties::Property* property = edited_property(holder, name))
        return property->value();
    const std::string text = find_value(entry, name, default_value);
    holder.get_string(name, text);
    return text;
}

// When the attribute does not exist, out keeps its old content. The existence check comes first
// because get_string would otherwise hand an empty default to the holder.
bool Skin::try_get_string(const std::string& entry, const std::string& name, std::string& out) const
{
    if (!attribute_exists(entry, name))
        return false;
    out = get_string(entry, name, std::string());
    return true;
}

// Only "true", in any letter case, counts as true; "1" and "yes" are false. The default stands in
// for a missing or empty document value, but an edited property left empty reads as false.
bool Skin::get_bool(const std::string& entry, const std::string& name, bool default_value) const
{
    KitePropertyHolder holder(entry, common_);
    std::string text;
    if (properties::Property* property = edited_property(holder, name)) {
        text = property->value();
    } else {
        text = find_value(entry, name, std::string());
        if (text.empty())
            text = default_value ? "true" : "false";
        holder.get_string(name, text);
    }
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == "true";
}

// Serves the float and int getters. An edited property that is no number raises the error even
// when there is a default; a document value that is missing or malformed raises it only without
// one, and otherwise yields the default, which is then registered.
float Skin::float_variator_(const std::string& entry, const std::string& name, bool has_default,
                            float default_value) const
{
    ProfileScope scope("Skin::float_variator_()");
    KitePropertyHolder holder(entry, common_);
    float value = 0.0f;
    if (properties::Property* property = edited_property(holder, name)) {
        if (!full_text_float(property->value(), value))
            report_cast_error(entry, name);
        return value;
    }
    if (!full_text_float(find_value(entry, name, std::string()), value)) {
        if (!has_default)
            report_cast_error(entry, name);
        value = default_value;
    }
    holder.get_float(name, value);
    return value;
}

float Skin::get_float(const std::string& entry, const std::string& name) const
{
    return float_variator_(entry, name, false, 0.0f);
}

float Skin::get_float_or(const std::string& entry, const std::string& name, float default_value) const
{
    return float_variator_(entry, name, true, default_value);
}

int Skin::get_int(const std::string& entry, const std::string& name) const
{
    return whole_value(get_float(entry, name), entry, name);
}

int Skin::get_int_or(const std::string& entry, const std::string& name, int default_value) const
{
    return whole_value(float_variator_(entry, name, true, static_cast<float>(default_value)), entry, name);
}

// Missing or wrong text gives the default pair, which is registered as well. get_dimensions and
// get_offset work the same way under their own names.
math::Point2<int> Skin::get_position(const std::string& entry) const
{
    KitePropertyHolder holder(entry, common_);
    if (properties::Property* property = edited_property(holder, "position"))
        return two_integers<math::Point2<int>>(property->value());
    const auto value = two_integers<math::Point2<int>>(find_value(entry, "position", std::string()));
    holder.get_position("position", value);
    return value;
}

math::Dimensions2<int> Skin::get_dimensions(const std::string& entry) const
{
    KitePropertyHolder holder(entry, common_);
    if (properties::Property* property = edited_property(holder, "dimensions"))
        return two_integers<math::Dimensions2<int>>(property->value());
    const auto value = two_integers<math::Dimensions2<int>>(find_value(entry, "dimensions", std::string()));
    holder.get_dimensions("dimensions", value);
    return value;
}

math::Vector2<int> Skin::get_offset(const std::string& entry) const
{
    KitePropertyHolder holder(entry, common_);
    if (properties::Property* property = edited_property(holder, "offset"))
        return two_integers<math::Vector2<int>>(property->value());
    const auto value = two_integers<math::Vector2<int>>(find_value(entry, "offset", std::string()));
    holder.get_offset("offset", value);
    return value;
}

// Three numbers give an opaque colour and a fourth sets the alpha: "255,0,0" becomes (255, 0, 0,
// 255). Fewer than three give opaque black, whether the text is missing or wrong.
Kite::Color Skin::get_color(const std::string& entry) const
{
    KitePropertyHolder holder(entry, common_);
    const auto to_color = [](const std::vector<int>& n) {
        return n.size() < 3 ? Kite::Color(0, 0, 0, 255) : Kite::Color(n[0], n[1], n[2], n.size() > 3 ? n[3] : 255);
    };
    if (properties::Property* property = edited_property(holder, "color"))
        return to_color(read_integers(property->value(), 4));
    const Kite::Color value = to_color(read_integers(find_value(entry, "color", std::string()), 5));
    holder.get_color("color", value);
    return value;
}

// Tells whether a property or a document value exists at the path; a path without '@' throws.
// Asking has an effect: a value found only in the document is registered as a property on the way.
bool Skin::value_exist(const std::string& path) const
{
    ProfileScope scope("Skin::value_exist()");
    const std::size_t at = path.rfind('@');
    if (at == std::string::npos)
        throw_runtime_error(SourceLocation{__FILE__, __LINE__, "oxlin::kite::Skin::value_exist"},
                            "Invalid path at attempt to check up existence of attribute");
    // The separator before '@' is dropped too: "menu/button/@x" gives the entry "menu/button" and
    // the name "x". With '@' in front there is no separator, and at - 1 would wrap round.
    const std::string entry = at == 0 ? std::string() : path.substr(0, at - 1);
    const std::string name = path.substr(at + 1);
    move_property_to_manager(entry, name, common_);
    KitePropertyHolder holder(entry, common_);
    if (properties::Properties* node = holder.properties())
        if (node->property(name))
            return true;
    const auto value = values_.find(path);
    if (value == values_.end())
        return false;
    holder.get_string(name, find_value(entry, name, std::string()));
    return true;
}

bool Skin::attribute_exists(const std::string& entry, const std::string& name) const
{
    return value_exist(entry + "/@" + name);
}

} // namespace oxlin::kite
