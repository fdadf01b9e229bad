#pragma once
// The high-score overlay: the table's lines of name, days and money under four headers, one line highlighted
// (the result the player has just reached) and, when the result did not make the table, an extra out line below.
// Its fonts, colours and line geometry follow the language properties of "root/highscores", and the table is read
// afresh at every draw. OK, Escape and Enter close it.
//
// Main thread only.
#include <memory>
#include <string>

#include "appframework/base/color.h"
#include "game/screens/common/bf_basic_screen.h"
#include "game/session/high_scores.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Font;
}

namespace oxlin::kite {
class App;
class KitePropertyHolder;
class StringButton;
class TextSpotProp;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class HighScoresScreen : public BFBasicScreen {
public:
    // The table name is kept, but the drawing shows the table "adventure", the game's only one.
    HighScoresScreen(kite::App* app, const std::string& table_name, int highlight, const HighScores::Entry& player);
    ~HighScoresScreen() override;

    void on_ok();
    // The table's lines from the origin shifted right by x_shift, then the out line when it is due.
    void draw_table(Kite::Graphics* g, const math::Point2<int>& origin, int x_shift, const std::string& table,
                    int highlight, const HighScores::Entry& player);

    void on_escape() override;
    void on_enter() override;
    void on_draw(Kite::Graphics* g) override;
    kite::PushScreenEffect* show_effect() override;

    const std::string& table_name() const { return table_name_; }
    int highlight() const { return highlight_; }
    const HighScores::Entry& player() const { return player_; }
    kite::StringButton& ok_button() { return *ok_; }
    const std::shared_ptr<Kite::Font>& font() const { return font_; }

private:
    HighScoresScreen(bool had_dimensions, kite::App* app, const std::string& table_name, int highlight,
                     const HighScores::Entry& player);

    std::string table_name_;
    std::unique_ptr<kite::StringButton> ok_;
    int highlight_;
    HighScores::Entry player_;
    std::shared_ptr<Kite::Font> font_;
    Kite::Color font_color_{0, 0, 0, 255};
    Kite::Color selected_color_{0, 0, 0, 255};
    math::Point2<int> first_line_pos_{0, 0};
    math::Point2<int> out_line_pos_{0, 0};
    std::wstring out_line_;
    std::unique_ptr<FaderPushScreenEffect> effect_;
    std::unique_ptr<kite::TextSpotProp> headers_[4];
    math::Vector2<int> offset_{0, 0};
    int money_offset_ = 100;
    std::unique_ptr<kite::KitePropertyHolder> properties_;
};

} // namespace oxlin::brackenfold
