#include "oxlin_kite/gui/screens/screen_effects.h"

namespace oxlin::kite {

ScreenEffectControl::~ScreenEffectControl() = default;

EventFilterResult ScreenEffectControl::wants_event(const events::Event&) { return true; }

EventHandleResult ScreenEffectControl::on_event(const events::Event&) { return true; }

void ScreenEffectControl::on_update(float dt)
{
    if (effect_)
        effect_->on_update(dt);
}

void ScreenEffectControl::on_draw(Kite::Graphics* g)
{
    if (effect_)
        effect_->on_draw(g);
}

} // namespace oxlin::kite
