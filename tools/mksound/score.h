#pragma once
// Our score format: notes in plain text, read by mksound and rendered by FluidSynth.
//
//   # a comment runs to the end of its line (a '#' that starts a word)
//   tempo 96                 quarter notes (beats) a minute
//   bar 3                    beats a bar; bar lines "|" must fall on a bar's start
//   loop 24                  the piece is a loop of 24 bars (rendered seamless); absent: it plays once
//   track NAME program P [bank B] [drums] [volume 0-127] [pan 0-127] [reverb 0-127]
//     then the track's tokens on the lines that follow, until the next "track":
//     C4:1  F#3:0.5  Bb5:2   a note (C4 is middle C) and its length in beats
//     C4+E4+G4:3             a chord
//     36:0.5                 a note by its MIDI key number (a drum of the kit on a "drums" track)
//     r:1                    a rest
//     v80                    the velocity of the notes that follow
//     rep 4 ... end          the tokens between played 4 times (nested as deep as wanted)
//     |                      a bar line
//     ~0.9                   the notes that follow sound for 0.9 of their length (legato 1, staccato 0.5)
// An effect's inline <notes> element holds the tokens of one track, its header fields as attributes.
#include <stdexcept>
#include <string>
#include <vector>

namespace mksound {

struct ScoreFault : std::runtime_error {
    ScoreFault(int at_line, const std::string& what) : std::runtime_error(what), line(at_line) {}
    int line; // 1-based line of the score text
};

struct ScoreNote {
    double beat = 0;   // start, in beats from the piece's start
    double length = 0; // sounding length, in beats
    int key = 60;
    int velocity = 100;
};

struct Track {
    std::string name;
    int program = 0;
    int bank = 0;
    bool drums = false;
    int volume = 100;
    int pan = 64;
    int reverb = 40;
    std::vector<ScoreNote> notes;
    double beats = 0; // where its last token ended
};

struct Score {
    double tempo = 120;
    int bar = 4;
    int loop_bars = 0;
    std::vector<Track> tracks;
    double seconds_per_beat() const { return 60.0 / tempo; }
    // The length of the loop, or of the longest track, in beats.
    double beats() const;
};

// A whole score file.
Score parse_score(const std::string& text);
// The tokens of one track (an inline <notes>), appended to `track` with `bar` beats a bar; faults counted from
// `first_line`.
void parse_tokens(const std::string& text, int bar, Track& track, int first_line = 1);

} // namespace mksound
