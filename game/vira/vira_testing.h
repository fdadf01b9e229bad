#pragma once
// Test hooks of the farm: what a farm read from its location's data or a saved game would have set, and the well
// control that placing a well gives it.
#include <memory>
#include <string>

#include "game/screens/farm/well_control.h"
#include "game/vira/vira.h"

namespace oxlin::brackenfold::testing {

struct ViraAccess {
    static void set_name(Vira& vira, const std::string& name) { vira.name_ = name; }
    static void set_well_control(Vira& vira, std::unique_ptr<WellControl> well)
    {
        vira.well_control_ = std::move(well);
    }
    static void set_time_left(Vira& vira, float seconds) { vira.time_left_ = seconds; }
    static void set_weather(Vira& vira, std::int32_t weather) { vira.weather_ = weather; }
};

inline void set_name(Vira& vira, const std::string& name) { ViraAccess::set_name(vira, name); }
inline void set_well_control(Vira& vira, std::unique_ptr<WellControl> well)
{
    ViraAccess::set_well_control(vira, std::move(well));
}
inline void set_time_left(Vira& vira, float seconds) { ViraAccess::set_time_left(vira, seconds); }
inline void set_weather(Vira& vira, std::int32_t weather) { ViraAccess::set_weather(vira, weather); }

} // namespace oxlin::brackenfold::testing
