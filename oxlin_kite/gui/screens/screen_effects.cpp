#include "oxlin_kite/gui/screens/screen_effects.h"

#include "oxlin_kite/gui/screens/basic_screen.h"

namespace oxlin::kite {

ScreenEffectControl::~ScreenEffectControl() = default;

EventFilterResult ScreenEffectControl::wants_event(const events::Event&) { return true; }

EventHandleResult ScreenEffectControl::on_event(const events::Event& event)
{
    // The screen under the effect still hears what it swallows, so that a press on what already shows is not lost.
    if (effect_ && effect_->is_running() && effect_->screen() && effect_->screen()->running_show_effect() == effect_)
        effect_->screen()->on_event_while_showing(event);
    return true;
}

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
