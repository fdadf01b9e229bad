/*
 * Holds three tables of weather factors, each indexed by kind, and binds every entry to a float
 * property of that kind's holder, with 1 as the default.
 */
#include "game/vira/whether.h"

#include <stdexcept>

#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/value_updater.h"

namespace oxlin::brackenfold {

Whether::Whether() : product_(3, 1.0f), hungry_(3, 1.0f), bug_arrive_(3, 1.0f)
{
    rain_holder_ = std::make_unique<kite::KitePropertyHolder>("root/common/whether/rain", false);
    sun_holder_ = std::make_unique<kite::KitePropertyHolder>("root/common/whether/sun", false);
    normal_holder_ = std::make_unique<kite::KitePropertyHolder>("root/common/whether/normal", false);
    const struct {
        kite::KitePropertyHolder* holder;
        int kind;
    } bindings[] = {{rain_holder_.get(), 2}, {sun_holder_.get(), 1}, {normal_holder_.get(), 0}};
    // The updaters keep pointers to vector elements, so the tables must not be resized after this.
    for (const auto& b : bindings)
        for (const char* name : {"bug_arrive", "hungry", "product"})
            b.holder->get_float(name, 1.0f, properties::make_value_updater(&table(name)[b.kind]));
}

// Members go in reverse order of declaration, so the holders are destroyed before the tables their
// updaters point into.
Whether::~Whether() = default;

std::vector<float>& Whether::table(const std::string& type)
{
    if (type == "bug_arrive")
        return bug_arrive_;
    if (type == "hungry")
        return hungry_;
    if (type == "product")
        return product_;
    throw std::invalid_argument("Unknown whether k type");
}

} // namespace oxlin::brackenfold
