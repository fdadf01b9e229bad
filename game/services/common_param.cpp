/*
 * Creates the parameters at the first call of instance and keeps them in a static slot that the
 * test hook can empty. The constructor reads each value once and registers an updater that writes
 * later changes to the same place. After detach the getters still work, since they read plain
 * members and not the holder.
 */
#include "game/services/common_param.h"

#include "game/services/common_param_testing.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin/utils/string_list.h"

namespace oxlin::brackenfold {

struct CommonParamAccess {
    static std::unique_ptr<CommonParam>& slot()
    {
        static std::unique_ptr<CommonParam> the_instance;
        return the_instance;
    }
    // The constructor is private, so std::make_unique cannot call it; this friend can.
    static CommonParam* make() { return new CommonParam; }
};

CommonParam& CommonParam::instance()
{
    auto& slot = CommonParamAccess::slot();
    if (!slot)
        slot.reset(CommonParamAccess::make());
    return *slot;
}

CommonParam::CommonParam() : holder_(std::make_unique<kite::KitePropertyHolder>("root/common", false))
{
    // The reads' results also stand when no language file is registered, so a game then starts with the defaults.
    bouquet_price_k_ = holder_->get_float("bouquet_price_k", 1.3f, properties::make_value_updater(&bouquet_price_k_));
    gold_at_start_ = holder_->get_int("gold_at_start", 0, properties::make_value_updater(&gold_at_start_));
    water_at_start_ = holder_->get_int("water_at_start", 5, properties::make_value_updater(&water_at_start_));
    const std::string names =
        holder_->get_string("vegetations_at_start", "",
                            properties::make_property_value_updater<const std::string&>(
                                [this](const std::string& text) { set_vegetations_at_start(text); }));
    // The first text takes the same setter as later changes, so both are split alike.
    set_vegetations_at_start(names);
}

// The holder is declared last and so destroyed first, before the members its updaters write to.
CommonParam::~CommonParam() = default;

void CommonParam::set_vegetations_at_start(const std::string& text) { split_list(text, vegetations_at_start_); }

void CommonParam::detach() { holder_.reset(); }

namespace testing {

// References taken from instance earlier dangle after this.
void reset_common_param() { CommonParamAccess::slot().reset(); }

} // namespace testing

} // namespace oxlin::brackenfold
