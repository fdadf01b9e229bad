#pragma once
// The two interfaces the widget manager calls besides the widgets: the input processor, which sees every input
// event after the widgets (the maker's layer turns them into typed events for its screens), and the widgets fader
// effect, which draws a veil under one chosen widget.

namespace Kite {

class Graphics;
class Widget;

class InputProcessorBase {
public:
    virtual ~InputProcessorBase() = default;
    virtual void MouseMove(int x, int y) = 0;
    virtual void MouseDown(int x, int y, int click_code) = 0;
    virtual void MouseUp(int x, int y, int click_code) = 0;
    virtual void MouseWheel(int notches) = 0;
    virtual void MouseHover(int x, int y) = 0;
    virtual void TrackHover() = 0;
    virtual void KeyUp(int key) = 0;
    virtual void KeyDown(int key) = 0;
    virtual void KeyChar(wchar_t ch) = 0;
};

class WidgetsFaderEffect {
public:
    virtual ~WidgetsFaderEffect() = default;
    virtual bool IsActive() = 0;
    // Draws the veil and what lies under it onto the target's graphics; the effect is inactive afterwards.
    virtual void Compose(Graphics* g) = 0;
    // Takes a widget that lies under the target instead of drawing it.
    virtual void DrawWidget(Widget* widget) = 0;
    virtual void BeginFrame() = 0;
    virtual void UpdateEffect(float seconds) = 0;
};

} // namespace Kite
