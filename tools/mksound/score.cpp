/*
 * Turns score text into tracks of timed notes, throwing ScoreFault with a line number when the
 * text breaks a rule. A whole score is read row by row: header rows set the score's fields, while
 * the other rows collect as tokens until the next track or the end of the text. The collected
 * tokens then go through one player, which first writes out the repeats and then walks them with a
 * running beat, velocity and legato. An inline token list skips the header stage and enters the
 * same player directly.
 */
#include "tools/mksound/score.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace mksound {

namespace {

// Keeps its source line through every later copy, so a fault inside a repeat still points at the
// row where the token was written.
struct Token {
    std::string text;
    int line;
};

// A comment starts with '#' at the start of a word (a sharp, as in "F#4", is inside one).
void strip_comment(std::string& row)
{
    for (std::size_t i = 0; i < row.size(); ++i)
        if (row[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(row[i - 1])))) {
            row.resize(i);
            return;
        }
}

std::vector<Token> tokens_of(const std::string& text, int first_line)
{
    std::vector<Token> out;
    std::istringstream in(text);
    // Blank and comment rows yield no tokens but still advance the line, which keeps fault lines
    // in step with the text.
    int line = first_line;
    for (std::string row; std::getline(in, row); ++line) {
        strip_comment(row);
        std::istringstream words(row);
        for (std::string w; words >> w;)
            out.push_back({w, line});
    }
    return out;
}

// Parses `text`, often just a part of `t`, and takes only a value within low to high, both
// included. `t` serves the fault message alone.
double number_of(const Token& t, const std::string& text, double low, double high)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it can't use, so a tail such as "4x" fails. Empty text
    // needs its own test because *end is '\0' there too. The range is written as a negation so
    // that NaN, which fails every comparison, is refused.
    if (text.empty() || *end != '\0' || !(v >= low && v <= high))
        throw ScoreFault(t.line, "\"" + text + "\" in \"" + t.text + "\" is not a number from " + std::to_string(low) +
                                     " to " + std::to_string(high));
    return v;
}

// "C4", "F#3", "Bb5" or a key number: the MIDI key.
int key_of(const Token& t, const std::string& name)
{
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0])))
        return static_cast<int>(number_of(t, name, 0, 127));
    // Semitones above C, indexed from 'A'. A and B are 9 and 11 because an octave starts at C.
    static const int steps[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        throw ScoreFault(t.line, "\"" + name + "\" is not a note (C4, F#3, Bb5 or a key number)");
    int key = steps[name[0] - 'A'];
    std::size_t at = 1;
    if (name[at] == '#')
        ++key, ++at;
    else if (name[at] == 'b')
        --key, ++at;
    // Exactly one octave digit must remain after the optional sharp or flat; "F#" and "C10" both
    // fail here.
    if (at + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[at])))
        throw ScoreFault(t.line, "\"" + name + "\" is not a note (C4, F#3, Bb5 or a key number)");
    // Octave 4 starts at key 60: C4 is 0 + 5 * 12 = 60, F#3 is 6 + 4 * 12 = 54. G9 reaches 127, so
    // G#9 is refused below.
    key += (name[at] - '0' + 1) * 12;
    if (key < 0 || key > 127)
        throw ScoreFault(t.line, "\"" + name + "\" is outside the keys 0 to 127");
    return key;
}

// The tokens with every "rep N ... end" written out.
std::vector<Token> expanded(const std::vector<Token>& in, std::size_t& at, bool inside)
{
    std::vector<Token> out;
    while (at < in.size()) {
        const Token& t = in[at++];
        if (t.text == "end") {
            if (!inside)
                throw ScoreFault(t.line, "\"end\" without \"rep\"");
            return out;
        }
        if (t.text == "rep") {
            if (at >= in.size())
                throw ScoreFault(t.line, "\"rep\" needs a count");
            const int count = static_cast<int>(number_of(in[at], in[at].text, 1, 1000));
            ++at;
            const std::vector<Token> body = expanded(in, at, true);
            for (int i = 0; i < count; ++i)
                out.insert(out.end(), body.begin(), body.end());
            continue;
        }
        out.push_back(t);
    }
    // Tokens ran out while a repeat was still open. A repeat must therefore close within its own
    // track.
    if (inside)
        throw ScoreFault(in.empty() ? 0 : in.back().line, "\"rep\" without \"end\"");
    return out;
}

void play(const std::vector<Token>& raw, int bar, Track& track)
{
    std::size_t at = 0;
    const std::vector<Token> tokens = expanded(raw, at, false);
    // Both start afresh on each call, so a "vN" or "~N" doesn't carry into the next track.
    int velocity = 100;
    double legato = 0.95;
    for (const Token& t : tokens) {
        if (t.text == "|") {
            const double bars = track.beats / bar;
            // With 3 beats a bar, beat 12 gives 4 and passes, while beat 10 gives 3.33 and is
            // refused. The tolerance absorbs rounding in summed lengths such as 0.1.
            if (std::fabs(bars - std::round(bars)) > 1e-6)
                throw ScoreFault(t.line, "bar line at beat " + std::to_string(track.beats) + ", not on a bar of " +
                                             std::to_string(bar) + " beats");
            continue;
        }
        if (t.text[0] == 'v' && t.text.size() > 1 && std::isdigit(static_cast<unsigned char>(t.text[1]))) {
            velocity = static_cast<int>(number_of(t, t.text.substr(1), 1, 127));
            continue;
        }
        if (t.text[0] == '~') {
            legato = number_of(t, t.text.substr(1), 0.05, 4);
            continue;
        }
        const std::size_t colon = t.text.rfind(':');
        if (colon == std::string::npos)
            throw ScoreFault(t.line, "\"" + t.text + "\" is not a note, a rest, a bar line, vN, ~N, rep or end");
        const double length = number_of(t, t.text.substr(colon + 1), 1.0 / 64, 64);
        const std::string what = t.text.substr(0, colon);
        if (what != "r") {
            std::size_t from = 0;
            for (;;) {
                const std::size_t plus = what.find('+', from);
                const std::string name = what.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
                // Chord notes share one start, as the beat moves only after the loop. C4+E4+G4:3
                // at legato 0.95 gives three notes of 2.85 beats. An empty name, as in "C4+:1", is
                // refused by key_of.
                track.notes.push_back({track.beats, length * legato, key_of(t, name), velocity});
                if (plus == std::string::npos)
                    break;
                from = plus + 1;
            }
        }
        // The written length counts here, not the sounding one, so legato never shifts later
        // notes. Rests only do this step.
        track.beats += length;
    }
}

// Steps `i` onto the value, so the caller's loop increment then lands on the next field name.
int field(const Token& t, const std::vector<std::string>& words, std::size_t& i, int low, int high)
{
    if (i + 1 >= words.size())
        throw ScoreFault(t.line, "\"" + words[i] + "\" needs a value");
    ++i;
    return static_cast<int>(number_of(t, words[i], low, high));
}

} // namespace

double Score::beats() const
{
    // A declared loop fixes the length even when the tracks are shorter: 24 bars of 3 beats give
    // 72.
    if (loop_bars > 0)
        return double(loop_bars) * bar;
    double b = 0;
    for (const Track& t : tracks)
        b = std::max(b, t.beats);
    return b;
}

void parse_tokens(const std::string& text, int bar, Track& track, int first_line)
{
    // Notes start at the track's current beat. If a token faults midway, the notes before it stay
    // in `track`.
    play(tokens_of(text, first_line), bar, track);
}

Score parse_score(const std::string& text)
{
    Score score;
    std::istringstream in(text);
    int line = 0;
    std::vector<Token> body;
    Track* current = nullptr;
    // Plays the rows gathered for the current track; before the first track there is nothing to
    // play. Token faults thus surface only once a track ends.
    auto finish = [&] {
        if (current != nullptr)
            play(body, score.bar, *current);
        body.clear();
    };
    for (std::string row; std::getline(in, row);) {
        ++line;
        strip_comment(row);
        std::istringstream words_in(row);
        std::vector<std::string> words;
        for (std::string w; words_in >> w;)
            words.push_back(w);
        if (words.empty())
            continue;
        const Token t{row, line};
        const std::string& head = words[0];
        if (head == "tempo" || head == "bar" || head == "loop") {
            // Tracks are played with the bar in force when they end, so these settings must be
            // fixed before the first one.
            if (current != nullptr)
                throw ScoreFault(line, "\"" + head + "\" after the first track");
            if (words.size() != 2)
                throw ScoreFault(line, "\"" + head + "\" takes one value");
            if (head == "tempo")
                score.tempo = number_of(t, words[1], 20, 400);
            else if (head == "bar")
                score.bar = static_cast<int>(number_of(t, words[1], 1, 16));
            else
                score.loop_bars = static_cast<int>(number_of(t, words[1], 1, 1000));
        } else if (head == "track") {
            // Must come before emplace_back, which can move the tracks and leave `current`
            // dangling; the pointer is taken anew afterwards.
            finish();
            if (words.size() < 2)
                throw ScoreFault(line, "a track needs a name");
            score.tracks.emplace_back();
            current = &score.tracks.back();
            current->name = words[1];
            for (std::size_t i = 2; i < words.size(); ++i) {
                const std::string& k = words[i];
                if (k == "program")
                    current->program = field(t, words, i, 0, 127);
                else if (k == "bank")
                    current->bank = field(t, words, i, 0, 128);
                else if (k == "drums")
                    current->drums = true;
                else if (k == "volume")
                    current->volume = field(t, words, i, 0, 127);
                else if (k == "pan")
                    current->pan = field(t, words, i, 0, 127);
                else if (k == "reverb")
                    current->reverb = field(t, words, i, 0, 127);
                else
                    throw ScoreFault(line, "unknown track field \"" + k + "\"");
            }
        } else {
            if (current == nullptr)
                throw ScoreFault(line, "notes before the first track");
            for (const std::string& w : words)
                body.push_back({w, line});
        }
    }
    // No "track" row follows the last track, so it is played here, before the checks that need its
    // beats.
    finish();
    if (score.tracks.empty())
        throw ScoreFault(line, "the score has no track");
    if (score.tracks.size() > 15)
        throw ScoreFault(line, "a score has at most 15 tracks");
    // With a loop set, beats() is the loop's length. Shorter tracks are accepted.
    if (score.loop_bars > 0)
        for (const Track& track : score.tracks)
            if (track.beats > score.beats() + 1e-6)
                throw ScoreFault(line, "track \"" + track.name + "\" runs past the loop's " +
                                           std::to_string(score.loop_bars) + " bars");
    return score;
}

} // namespace mksound
