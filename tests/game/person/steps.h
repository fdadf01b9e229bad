#pragma once
// The steps the person's scripts share: knowing a screen by its picture, a change of what shows, a colour's
// extent, the tutorial's balloons and their buttons, a screen that has come to rest, the talker's pages and the
// farm shop's seedlings. Each reads only the window's frames and places from the skin documents.
#include <functional>
#include <optional>
#include <string>

#include "tests/game/person/person.h"

namespace oxlin::brackenfold::person {

// The share of a screen's own picture that must show for the screen to count as there: controls and balloons
// cover the rest.
constexpr double screen_share = 0.45;
inline const Rect whole{0, 0, 800, 600};

// Whether the frame shows the picture at (x, y) over at least the share of its pixels.
std::function<bool(const Frame&)> shows(const Picture& picture, int x, int y, double share);
// A screen of the whole window known by its picture, or, when a hint veils it as it opens, by the hint over a
// window that has changed from the one before.
std::function<bool(const Frame&)> shown_or_hinted(const Person& p, const Picture& picture, double share,
                                                  const Frame& before);
// The share of the area's pixels that differ from the same area of an earlier frame.
double changed(const Frame& now, const Frame& before, const Rect& area);
// The bounding box of the pixels of one colour in the area, on a grid of the step, or none when there are fewer
// than the least.
std::optional<Rect> colour_box(const Frame& f, const Rect& area, std::uint32_t rgb, int tolerance, int step = 2,
                               int least = 20);
// A tutorial balloon: its paper's extent (the colour of the middle of the balloon picture).
std::optional<Rect> hint_paper(const Person& p, const Frame& f);
// A balloon's close button, once its caption shows whole.
std::optional<std::pair<int, int>> hint_close_button(const Person& p, const Frame& f);
// Reads the hint that shows, closes it by its button and waits until it has gone.
void close_hint(Person& p, const std::string& what, int timeout_ms = 8000);
// Closes the hints that come over a screen as it opens, until none comes for a moment.
void close_hints_if_any(Person& p, const std::string& where);
// Waits until what shows holds still (an effect that brings a screen in has ended).
Frame settled(Person& p, const std::string& what);
// From the main menu into the saved game: the adventure, then the question's continue.
void continue_saved_game(Person& p);
// Clicks a character of the town until its words open.
void talk_to(Person& p, std::pair<int, int> at, const std::string& what);
// Reads a talker's pages as they come, answering where an answer is asked for, to the last page's OK.
void read_dialog(Person& p);
// The ridge of the first farm as the location's document places it.
Rect ridge_rect(const Person& p, int n);
// From a screen of the game (the town, the farm shop) to the main menu by the game menu's exit; the balloons
// that stand over the screen are closed first.
void to_main_menu(Person& p, const std::string& where);
// Buys a daisy for the empty ridge in the farm shop, reading the chooser for a second or two first.
void plant(Person& p, int n);

} // namespace oxlin::brackenfold::person
