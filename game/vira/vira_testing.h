#pragma once
// Test hooks of the farm: what a farm read from its location's data or a saved game would have set, and the well
// that placing a well item gives it.
#include <memory>
#include <string>

#include "game/vira/farm_hud.h"
#include "game/vira/vira.h"
#include "game/vira/well.h"

namespace oxlin::brackenfold::testing {

struct ViraAccess {
    static void set_name(Vira& vira, const std::string& name) { vira.name_ = name; }
    static void set_well(Vira& vira, std::unique_ptr<Well> well)
    {
        if (vira.hud_)
            vira.hud_->drop_well();
        vira.well_ = std::move(well);
    }
    static void set_time_left(Vira& vira, float seconds) { vira.time_left_ = seconds; }
    static void set_weather(Vira& vira, std::int32_t weather) { vira.weather_ = weather; }
};

inline void set_name(Vira& vira, const std::string& name) { ViraAccess::set_name(vira, name); }
inline void set_well(Vira& vira, std::unique_ptr<Well> well) { ViraAccess::set_well(vira, std::move(well)); }
inline void set_time_left(Vira& vira, float seconds) { ViraAccess::set_time_left(vira, seconds); }
inline void set_weather(Vira& vira, std::int32_t weather) { ViraAccess::set_weather(vira, weather); }

} // namespace oxlin::brackenfold::testing
