#pragma once
// Value updaters: what a property holder calls with a property's text at once and again on every change, so that
// the bound object follows its property. A ValueUpdater stores the converted value into a field (and then calls
// an optional notification); a PropertyValueUpdater hands it to a setter function.
#include <string>
#include <type_traits>

#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "appframework/base/color.h"
#include "kite_base/properties/font_lookup.h"
#include "kite_base/properties/value_text.h"
#include "oxlin/utils/math.h"

namespace oxlin::properties {

class PropertyValueUpdaterBase {
public:
    virtual ~PropertyValueUpdaterBase() = default;
    virtual void update(const std::string& value) = 0;
};

// Conversion of a text for a ValueUpdater: false leaves the target unchanged.
inline bool convert_for_field(const std::string& text, int& out)
{
    out = text_to_int(text);
    return true;
}
inline bool convert_for_field(const std::string& text, float& out)
{
    out = text_to_float(text);
    return true;
}
inline bool convert_for_field(const std::string& text, bool& out)
{
    out = text_to_bool(text);
    return true;
}
inline bool convert_for_field(const std::string& text, std::string& out)
{
    out = text;
    return true;
}
// Two-number values take exactly two numbers.
inline bool convert_for_field(const std::string& text, math::Point2<int>& out)
{
    const auto n = read_number_run(text);
    if (n.size() != 2)
        return false;
    out = math::Point2<int>(n[0], n[1]);
    return true;
}
inline bool convert_for_field(const std::string& text, math::Vector2<int>& out)
{
    const auto n = read_number_run(text);
    if (n.size() != 2)
        return false;
    out = math::Vector2<int>(n[0], n[1]);
    return true;
}
inline bool convert_for_field(const std::string& text, math::Dimensions2<int>& out)
{
    const auto n = read_number_run(text);
    if (n.size() != 2)
        return false;
    out = math::Dimensions2<int>(n[0], n[1]);
    return true;
}
// Exactly three or four numbers, each reduced to its low byte; alpha 255 with three.
inline bool convert_for_field(const std::string& text, Kite::Color& out)
{
    const auto n = read_number_run(text);
    if (n.size() != 3 && n.size() != 4)
        return false;
    out = Kite::Color(n[0] & 0xFF, n[1] & 0xFF, n[2] & 0xFF, n.size() == 4 ? n[3] & 0xFF : 255);
    return true;
}
// A font by resource id: no font (an empty pointer) when the id names none.
inline bool convert_for_field(const std::string& text, FontPtr& out)
{
    out = find_font_by_id(text);
    return true;
}

// Conversion of a text for a setter: false means the setter is not called.
template <class T>
bool convert_for_setter(const std::string& text, T& out)
{
    return convert_for_field(text, out);
}
// Three or more numbers: the low bytes of the first three, alpha the low byte of the fourth, else 255.
inline bool convert_for_setter(const std::string& text, Kite::Color& out)
{
    const auto n = read_number_run(text);
    if (n.size() < 3)
        return false;
    out = Kite::Color(n[0] & 0xFF, n[1] & 0xFF, n[2] & 0xFF, n.size() >= 4 ? n[3] & 0xFF : 255);
    return true;
}

template <class T>
class ValueUpdater : public PropertyValueUpdaterBase {
public:
    ValueUpdater(T* target, boost::function<void()> notify) : target_(target), notify_(std::move(notify)) {}

    void update(const std::string& value) override
    {
        T converted{};
        if (!convert_for_field(value, converted))
            return;
        *target_ = converted;
        if (notify_)
            notify_();
    }

private:
    T* target_;
    boost::function<void()> notify_;
};

// T is the setter's parameter type: a value type or a const reference.
template <class T>
class PropertyValueUpdater : public PropertyValueUpdaterBase {
public:
    using Value = std::remove_cvref_t<T>;

    explicit PropertyValueUpdater(boost::function<void(T)> setter) : setter_(std::move(setter)) {}

    // An empty setter raises boost::bad_function_call.
    void update(const std::string& value) override
    {
        Value converted{};
        if (!convert_for_setter(value, converted))
            return;
        setter_(converted);
    }

private:
    boost::function<void(T)> setter_;
};

template <class T>
boost::shared_ptr<ValueUpdater<T>> make_value_updater(T* target, boost::function<void()> notify = {})
{
    return boost::make_shared<ValueUpdater<T>>(target, std::move(notify));
}

template <class T>
boost::shared_ptr<PropertyValueUpdater<T>> make_property_value_updater(boost::function<void(T)> setter)
{
    return boost::make_shared<PropertyValueUpdater<T>>(std::move(setter));
}

} // namespace oxlin::properties
