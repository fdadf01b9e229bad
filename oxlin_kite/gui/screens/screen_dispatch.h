#pragma once
// The screen system's event dispatch for one control tree: the controls of a screen that is still fading in are
// hidden while its effect draws them, yet a person sees its buttons and presses them. The order and the rules are
// the whole dispatch's (ScreenSystem::dispatch), with the tree's root counted as shown.
namespace oxlin::kite {

class Control;
namespace events {
class Event;
}

void dispatch_within(Control& root, const events::Event& event);

} // namespace oxlin::kite
