/*
 * Turns a score into stereo samples by driving one FluidSynth instance. The constructor fixes the
 * settings, starts the synth and loads the font, and both handles live until the destructor. A
 * render resets the synth, assigns channels and programs, sorts the notes' on and off events by
 * frame, then alternates between sending due events and pulling samples up to the next one. It
 * ends by draining the synth, because the same instance plays the next score.
 */
#include "tools/mksound/fluid.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mksound {

FluidRenderer::FluidRenderer(const std::string& sound_font, int rate) : rate_(rate)
{
    for (int level = 0; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function(level, nullptr, nullptr);
    // The settings are filled in before new_fluid_synth, which reads them as it starts.
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", rate);
    fluid_settings_setnum(settings_, "synth.gain", 0.5);
    fluid_settings_setint(settings_, "synth.polyphony", 256);
    fluid_settings_setint(settings_, "synth.cpu-cores", 1);
    fluid_settings_setint(settings_, "synth.chorus.active", 0);
    fluid_settings_setint(settings_, "synth.reverb.active", 1);
    fluid_settings_setnum(settings_, "synth.reverb.room-size", 0.5);
    fluid_settings_setnum(settings_, "synth.reverb.damp", 0.4);
    fluid_settings_setnum(settings_, "synth.reverb.width", 0.8);
    fluid_settings_setnum(settings_, "synth.reverb.level", 0.6);
    // Only the instruments a score asks for are decoded from the compressed font.
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    synth_ = new_fluid_synth(settings_);
    if (synth_ == nullptr) {
        // A destructor does not run when its constructor throws, so each failure path frees what
        // exists so far.
        delete_fluid_settings(settings_);
        throw std::runtime_error("FluidSynth does not start");
    }
    font_ = fluid_synth_sfload(synth_, sound_font.c_str(), 1);
    if (font_ == FLUID_FAILED) {
        delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
        throw std::runtime_error("the sound font " + sound_font + " does not load");
    }
}

FluidRenderer::~FluidRenderer()
{
    // The synth goes first, because it still refers to the settings.
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
}

// `right` must be as long as `left`, whose size alone sets the limit, and `start` must not be
// negative. A missing melodic program throws before any sample is added.
void FluidRenderer::render(const Score& score, double start, std::vector<float>& left, std::vector<float>& right)
{
    struct Event {
        long frame;
        bool on;
        int channel, key, velocity;
    };
    const long first = std::lround(start * rate_);
    const long loop = score.loop_bars > 0 ? std::lround(score.beats() * score.seconds_per_beat() * rate_) : 0;
    const int passes = loop > 0 ? 2 : 1;
    std::vector<Event> events;
    fluid_synth_system_reset(synth_);
    int next_channel = 0;
    for (const Track& track : score.tracks) {
        // Channel 9 is the General MIDI drum channel, shared by all drum tracks; melodic tracks
        // skip it, so the tenth gets channel 10.
        int channel = 9;
        if (!track.drums) {
            channel = next_channel++;
            if (channel == 9)
                channel = next_channel++;
        }
        if (track.drums)
            fluid_synth_program_select(synth_, channel, font_, 128, track.program);
        else if (fluid_synth_program_select(synth_, channel, font_, track.bank, track.program) != FLUID_OK)
            throw std::runtime_error("the sound font has no program " + std::to_string(track.program) + " in bank " +
                                     std::to_string(track.bank) + " (track \"" + track.name + "\")");
        fluid_synth_cc(synth_, channel, 7, track.volume);
        fluid_synth_cc(synth_, channel, 10, track.pan);
        fluid_synth_cc(synth_, channel, 91, track.reverb);
        fluid_synth_cc(synth_, channel, 93, 0);
        for (int pass = 0; pass < passes; ++pass)
            for (const ScoreNote& n : track.notes) {
                const long on = std::lround(n.beat * score.seconds_per_beat() * rate_) + pass * loop;
                // At least one frame long, so a note's off never sorts ahead of its own on.
                const long off = on + std::max(1L, std::lround(n.length * score.seconds_per_beat() * rate_));
                events.push_back({on, true, channel, n.key, n.velocity});
                events.push_back({off, false, channel, n.key, 0});
            }
    }
    // At the same frame offs go before ons; otherwise a repeated key would have its new note
    // released by the old note's off.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.frame != b.frame ? a.frame < b.frame : (!a.on && b.on);
    });
    // The samples are written from frame `keep_from` of the performance on.
    const long keep_from = passes == 2 ? loop : 0;
    const long wanted = static_cast<long>(left.size()) - first;
    if (wanted <= 0)
        return;
    // A loop of 352800 frames with room for all of it runs to frame 705600, and only the second
    // half is kept.
    const long end = keep_from + (loop > 0 ? std::min(wanted, loop) : wanted);
    std::vector<float> l(4096), r(4096);
    long now = 0;
    std::size_t next = 0;
    while (now < end) {
        while (next < events.size() && events[next].frame <= now) {
            const Event& e = events[next++];
            if (e.on)
                fluid_synth_noteon(synth_, e.channel, e.key, e.velocity);
            else
                fluid_synth_noteoff(synth_, e.channel, e.key);
        }
        // No write crosses the next event: with one due at frame 10000, the writes from 0 are
        // 4096, 4096 and 1808 frames. Due events are already sent, so `n` is at least 1.
        long until = end;
        if (next < events.size())
            until = std::min(until, events[next].frame);
        const int n = static_cast<int>(std::min<long>(until - now, 4096));
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        fluid_synth_write_float(synth_, n, l.data(), 0, 1, r.data(), 0, 1);
        for (int i = 0; i < n; ++i) {
            // Negative during a loop's first pass, which is rendered only for its tails and then
            // dropped.
            const long at = now + i - keep_from;
            if (at >= 0) {
                left[static_cast<std::size_t>(first + at)] += l[static_cast<std::size_t>(i)];
                right[static_cast<std::size_t>(first + at)] += r[static_cast<std::size_t>(i)];
            }
        }
        now += n;
    }
    // Nothing rings on into the next sound this run makes.
    fluid_synth_all_sounds_off(synth_, -1);
    // About three seconds are rendered and discarded to empty the reverb: 33 buffers at 44100 Hz.
    std::fill(l.begin(), l.end(), 0.0f);
    for (int i = 0; i < rate_ * 3 / 4096 + 1; ++i)
        fluid_synth_write_float(synth_, 4096, l.data(), 0, 1, r.data(), 0, 1);
}

} // namespace mksound
