#pragma once
// FluidSynth playing our scores with the General MIDI sound font: every setting that shapes the sound is fixed
// here (rate, gain, reverb, no chorus, one thread, float output: no dither), so one score gives one set of samples.
#include <string>
#include <vector>

#include "tools/mksound/score.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace mksound {

class FluidRenderer {
public:
    FluidRenderer(const std::string& sound_font, int rate);
    ~FluidRenderer();
    FluidRenderer(const FluidRenderer&) = delete;
    FluidRenderer& operator=(const FluidRenderer&) = delete;

    // The score played from `start` seconds on into `left` and `right` (added to what they hold), up to their
    // length. A loop is played twice and its second pass kept: the tails of the notes at its end ring on into
    // its start, as they will when the player goes round.
    void render(const Score& score, double start, std::vector<float>& left, std::vector<float>& right);
    int rate() const { return rate_; }

private:
    int rate_;
    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    int font_ = -1;
};

} // namespace mksound
