#pragma once
// Test hooks of the application base: doubles for the drawing interface, the sound manager and the music
// interface in place of the ones the application makes, and the state the application keeps for the whole
// process (renderer failures in a row, the screensaver's error file).
#include <functional>

#include "platform/win32.h"

namespace Kite {
class D3DInterface;
class KiteAppBase;
class MusicInterface;
class SoundManager;
class WidgetManager;
} // namespace Kite

namespace Kite::testing {

// Each factory, while set, makes the object in place of the application's own (empty: the own one again).
using D3DFactory = std::function<D3DInterface*(KiteAppBase* app)>;
void set_d3d_factory(D3DFactory factory);
using SoundFactory = std::function<SoundManager*(HWND window, bool use_fmod)>;
void set_sound_manager_factory(SoundFactory factory);
// kind: 0 the silent interface (no sound), 1 the BASS one, 2 the FMOD one.
using MusicFactory = std::function<MusicInterface*(HWND window, int kind)>;
void set_music_factory(MusicFactory factory);

// While set, the drawing step asks it in place of the widget manager's DrawScreen whether anything was drawn
// (the manager's own always answers true).
using DrawScreenHook = std::function<bool(WidgetManager& manager)>;
void set_draw_screen_hook(DrawScreenHook hook);

// While on, the loop paces itself as it does on the machine's clock (presents held to 60 a second, the rest of a
// refresh slept at once) under whatever clock is installed, so that a manual clock can show that pacing.
void pace_as_on_machine_clock(bool on);

void reset_renderer_failures();
// The next screensaver error starts "ScrError.txt" afresh, as the first of a run does.
void reset_screensaver_log();

} // namespace Kite::testing
