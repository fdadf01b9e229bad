#pragma once
// The framework's input hook in the widget manager: it keeps the input state (pointer position and key table),
// turns each raw mouse and keyboard call into one or two typed events and hands each to the screen system's
// dispatch. Hover and leave notices go to the screen system's tooltip handling and make no event.
//
// While the layout editor is active every call except the leave notice is ignored: no event, and the input state
// keeps its old values (so the first move afterwards reports the whole way the pointer went).
#include "appframework/widgets/input_processor.h"
#include "oxlin_kite/gui/screens/input.h"

namespace oxlin::kite {

class ScreenSystem;

class KiteInputProcessor : public Kite::InputProcessorBase {
public:
    explicit KiteInputProcessor(ScreenSystem* screen_system);

    void MouseMove(int x, int y) override;
    // Codes: 1 left, 2 left double click, 3 middle, -1 right, -2 right double click.
    void MouseDown(int x, int y, int click_code) override;
    void MouseUp(int x, int y, int click_code) override;
    void MouseWheel(int notches) override;
    void MouseHover(int x, int y) override;
    void TrackHover() override;
    void KeyUp(int key) override;
    void KeyDown(int key) override;
    void KeyChar(wchar_t ch) override;

    Input& input() { return input_; }
    // The screen system is going away: the calls that still arrive reach nobody.
    void detach() { screen_system_ = nullptr; }

private:
    ScreenSystem* screen_system_;
    Input input_;
};

} // namespace oxlin::kite
