/*
 * Draws a high-score table over a background picture, with four headers and an OK button. Layout
 * values come from the language properties through updaters that write straight into the members,
 * and on_draw reads those members on each call. draw_table paints the rows, picks out the
 * highlighted one, or adds the player's own result below when no row is highlighted. The button,
 * Escape and Enter all end in on_ok, which pops the screen.
 */
#include "game/screens/front/high_scores_screen.h"

#include "game/services/needed_font.h"
#include "appframework/app/kite_app_base.h"
#include "appframework/fonts/font.h"
#include "appframework/image/image.h"
#include "game/services/resource_manager.h"
#include "game/screens/common/session_screens.h"
#include "game/screens/front/screen_layout.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin/utils/ansi_text.h"

namespace oxlin::brackenfold {

namespace {

const char* const high_scores_skin = "root/highscores";
const char* const shown_table = "adventure";

// Right-aligned: the text ends at x.
void draw_right(Kite::Font& font, Kite::Graphics* g, int x, int y, const std::wstring& text, const Kite::Color& color)
{
    // The width is measured in the font that draws it: a text 40 wide with x = 300 starts at 260.
    font.DrawString(g, x - font.StringWidth(text), y, text, color, Kite::Rect());
}

} // namespace

// Asks whether the layout has its own dimensions before the base class is built on the same skin
// path. A member initialiser of this class would run too late, since bases are constructed first,
// so the answer travels as an argument to the private constructor.
HighScoresScreen::HighScoresScreen(kite::App* app, const std::string& table_name, int highlight,
                                   const HighScores::Entry& player)
    : HighScoresScreen(has_layout_dimensions(high_scores_skin), app, table_name, highlight, player)
{
}

HighScoresScreen::HighScoresScreen(bool had_dimensions, kite::App* app, const std::string& table_name, int highlight,
                                   const HighScores::Entry& player)
    : BFBasicScreen(screens_of(app), high_scores_skin), table_name_(table_name), highlight_(highlight), player_(player)
{
    const std::string path = high_scores_skin;
    ok_ = std::make_unique<kite::StringButton>(control(), path + "/ok", "root/button_styles/normal", nullptr);
    // The app passed in wins over the process-wide one; it may still be null, which the size below
    // allows for.
    Kite::KiteAppBase* base = app != nullptr ? static_cast<Kite::KiteAppBase*>(app) : Kite::GetKiteApp();
    effect_ = std::make_unique<FaderPushScreenEffect>(this, base, 0.25f);
    // The order is shared with header_texts further down: entry i of one names the control that
    // shows entry i of the other.
    static const char* const header_names[4] = {"/header", "/day_header", "/player_header", "/money_header"};
    for (int i = 0; i < 4; ++i)
        headers_[i] = std::make_unique<kite::TextSpotProp>(&control(), path + header_names[i], "common");

    // Kept as a member because the updaters registered on it below capture this screen.
    properties_ = std::make_unique<kite::KitePropertyHolder>(path, kite::lang_property_manager_id);
    const kite::Skin& skin = kite::get_skin();
    ok_->set_text(skin.get_text("root/button/ok/@label"));

    const std::shared_ptr<Kite::Image> background =
        ResourceManager::instance().get_image("common", "data/highscores/highscores_background");
    control().set_background_image(background);

    using properties::make_property_value_updater;
    using PointRef = const math::Point2<int>&;
    using ColorRef = const Kite::Color&;
    using OffsetRef = const math::Vector2<int>&;
    // The picture's own size is preferred, then the app's window, then 800 by 600.
    const math::Dimensions2<int> size = background
                                            ? math::Dimensions2<int>(background->GetWidth(), background->GetHeight())
                                            : (base != nullptr ? math::Dimensions2<int>(base->Width(), base->Height())
                                                               : math::Dimensions2<int>(800, 600));
    bind_root_dimensions(*this, *properties_, had_dimensions, size);
    properties_->get_string(
        "font", path + "/font",
        make_property_value_updater<const std::string&>([this](const std::string& id) { font_ = needed_font(id); }));
    properties_->get_color("font_color", Kite::Color(0, 0, 0),
                           make_property_value_updater<ColorRef>([this](ColorRef c) { font_color_ = c; }));
    properties_->get_color("selected_color", Kite::Color(0, 0, 0),
                           make_property_value_updater<ColorRef>([this](ColorRef c) { selected_color_ = c; }));
    properties_->get_position("first_line_pos", math::Point2<int>(0, 0),
                              make_property_value_updater<PointRef>([this](PointRef p) { first_line_pos_ = p; }));
    properties_->get_position("out_line_pos", math::Point2<int>(0, 0),
                              make_property_value_updater<PointRef>([this](PointRef p) { out_line_pos_ = p; }));
    // Serves two purposes: x is the distance from the start of the name to the right edge of the
    // days, y the distance from one row to the next.
    properties_->get_offset("offset", math::Vector2<int>(0, 0),
                            make_property_value_updater<OffsetRef>([this](OffsetRef v) { offset_ = v; }));
    // Counted from the right edge of the days to the right edge of the money. The key really ends
    // in an underscore, unlike the others; spelt differently, it would no longer match layouts
    // that set it.
    properties_->get_int("money_offset_", 100,
                         make_property_value_updater<int>([this](int value) { money_offset_ = value; }));

    ok_->set_on_pressed([this] { on_ok(); });
    static const char* const header_texts[4] = {"root/headers/@highscore_header", "root/headers/@highscore_day_header",
                                                "root/headers/@highscore_player_header",
                                                "root/headers/@highscore_money_header"};
    for (int i = 0; i < 4; ++i)
        headers_[i]->spot()->set_text(skin.get_text(header_texts[i]));
}

// Both objects are tied to this screen: the effect was given its pointer, and the updaters write
// into members such as font_. They go here, in the destructor's body, while all the members still
// exist.
HighScoresScreen::~HighScoresScreen()
{
    effect_.reset();
    properties_.reset();
}

void HighScoresScreen::on_ok()
{
    if (screen_system() != nullptr)
        screen_system()->pop_top();
}

// Paints one row per entry from origin downwards, moved sideways by x_shift. With origin (100,
// 150), offset (250, 30), money offset 100, ascent 20 and no shift, the third row has its baseline
// at 150 + 60 + 20 = 230, its name starts at 100, its days end at 350 and its money ends at 450.
void HighScoresScreen::draw_table(Kite::Graphics* g, const math::Point2<int>& origin, int x_shift,
                                  const std::string& table, int highlight, const HighScores::Entry& player)
{
    // Without a font nothing of the table is drawn, the player's own line included.
    if (!font_)
        return;
    Kite::Font& font = *font_;
    const int ascent = font.GetAscent();
    const int x = origin.x + x_shift;
    int y = origin.y;
    const HighScores& scores = HighScores::get(table);
    for (std::int32_t i = 0; i < scores.size(); ++i) {
        const HighScores::Entry& entry = scores.at(i);
        // A highlight of -1 matches no row, so the whole table takes the normal colour.
        const Kite::Color& color = i == highlight ? selected_color_ : font_color_;
        font.DrawString(g, x, y + ascent, ansi_to_wstring(entry.name), color, Kite::Rect());
        draw_right(font, g, x + offset_.x, y + ascent, std::to_wstring(entry.days), color);
        draw_right(font, g, x + offset_.x + money_offset_, y + ascent, std::to_wstring(entry.money), color);
        y += offset_.y;
    }
    // The extra line needs both: no highlighted row, and a player with a result, as days of -1
    // mean there is none to show.
    if (highlight != -1 || player.days == -1)
        return;
    // Asked for only when it is shown: the player's own line below a table that does not hold them.
    if (out_line_.empty())
        out_line_ = kite::get_skin().get_text(std::string(high_scores_skin) + "/@out_line");
    // Placed by out_line_pos_ alone, not below the last row, so a short table leaves a gap. Its
    // numbers use the same offsets as the rows and line up with them only if out_line_pos_.x
    // equals the x of the table's origin.
    const int out_x = x_shift + out_line_pos_.x;
    const int baseline = out_line_pos_.y + ascent;
    font.DrawString(g, out_x, baseline, out_line_, selected_color_, Kite::Rect());
    draw_right(font, g, out_x + offset_.x, baseline, std::to_wstring(player.days), selected_color_);
    draw_right(font, g, out_x + offset_.x + money_offset_, baseline, std::to_wstring(player.money), selected_color_);
}

void HighScoresScreen::on_escape() { on_ok(); }

void HighScoresScreen::on_enter() { on_ok(); }

void HighScoresScreen::on_draw(Kite::Graphics* g)
{
    draw_table(g, first_line_pos_, 0, shown_table, highlight_, player_);
    for (const auto& header : headers_)
        header->spot()->draw(g);
}

// Lends the effect; the screen keeps ownership, so the pointer is good only as long as the screen
// lives.
kite::PushScreenEffect* HighScoresScreen::show_effect() { return effect_.get(); }

} // namespace oxlin::brackenfold
