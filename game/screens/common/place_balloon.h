#pragma once
// The placement of every hint balloon of the game beside the point it is about. A balloon normally stands above
// and to the left of the point, its tip the offset to the right of it; where that leaves the window on the left or
// the top, the balloon is mirrored to the other side instead, and where it passes the right or bottom edge it is
// pushed back inside. A mirrored balloon keeps its side: calling again places it in the same quadrant.
#include <memory>
#include <string>

namespace oxlin::kite {
class StaticText;
class TextTooltip;
class Tooltip;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

// Positions the balloon (its current size) so that it points at (x, y) in the application's window.
void place_balloon(kite::Tooltip& balloon, int x, int y, int offset);

// The text of a tutorial hint balloon: the skin text at the path in the look "root/tutorial" gives ("text_dim",
// "text_font", "text_color"), sized to the text.
std::shared_ptr<kite::StaticText> make_tutorial_text(const std::string& text_path);

// A tooltip of the look "root/tooltip" showing the text (or the skin text it names). Its font is needed: a missing
// one is a reported lookup, where the tooltip's own quiet peek would draw an empty frame.
std::shared_ptr<kite::TextTooltip> make_text_tooltip(const std::wstring& text);

} // namespace oxlin::brackenfold
