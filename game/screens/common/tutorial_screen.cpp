/*
 * Shows one tutorial hint: a dark layer over the window with a picture-shaped hole in it, and a
 * balloon with the hint's text. Layout properties feed the setters, which rebuild the balloon or
 * the layer at once, and an anchor point shifts both. Building the layer also fills a bit mask,
 * which the root control consults to decide whether a pointer event stops here or goes on to what
 * lies below. Presses and the balloon only ask for the close; the pop itself happens in
 * on_calculate while the screen is on top, and the same method counts down the delay that holds
 * back early clicks.
 */
#include "game/screens/common/tutorial_screen.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "game/services/needed_font.h"
#include "appframework/image/graphics.h"
#include "game/services/resource_manager.h"
#include "game/screens/common/blink_control.h"
#include "game/screens/common/place_balloon.h"
#include "game/screens/common/session_screens.h"
#include "game/screens/common/tutorial_actions.h"
#include "game/screens/common/tutorial_screen_testing.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/session/tutorial_manager.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/value_updater.h"

namespace oxlin::brackenfold {

namespace {

std::uint32_t alpha_of(std::uint32_t pixel) { return pixel >> 24; }

// The tutorial queue shows its hints with this screen from before main on.
const bool g_shows_hints = (
    TutorialManager::screen_maker() =
        [](GameSession* session, const std::string& hint,
           const std::optional<math::Point2<int>>& anchor) -> std::shared_ptr<kite::BasicScreen> {
        auto screen = std::make_shared<TutorialScreen>(session, hint);
        // The constructor has already built the balloon and the layer at the plain layout
        // position; an anchor makes both be built again, shifted by it.
        if (anchor)
            screen->set_anchor(*anchor);
        return screen;
    },
    true);

// The game a balloon falls back on when its session has none. As a function's static it is ready
// at the first call, whatever the order of initialisation.
Game*& tutorial_game_hook()
{
    static Game* game = nullptr;
    return game;
}

// The balloon's content: the hint's text, a close button under it for most hints, and the blink the balloon
// starts once the click delay has run out. For "flower" and "water" it has no button and instead follows the
// pointer over the tutorial plant, closing the hint when the player gathers or waters it.
class TextWithButton : public kite::Control {
public:
    // Builds the content from the top down: the text is measured first, then the button is centred
    // under it, and the control takes the size of both together.
    TextWithButton(TutorialScreen* screen, Game* game, const std::string& id, const std::wstring& text,
                   std::function<void()> on_close, bool has_close_button)
        : game_(game), on_close_(std::move(on_close)), id_(id), has_close_button_(has_close_button),
          blink_("root/tutorial/blink"), screen_(screen)
    {
        if (has_close_button_) {
            close_button_ = std::make_unique<kite::StringButton>(*this, "root/tutorial/close_button",
                                                                 "root/button_styles/normal_small", nullptr);
            close_button_->set_on_pressed([this] {
                if (on_close_)
                    on_close_();
            });
            close_button_->set_text(kite::get_skin().get_text("root/button/tutorial_baloon_close/@label"));
        }
        // Read once: the balloon is rebuilt whenever the screen's own properties change.
        kite::KitePropertyHolder properties("root/tutorial", kite::lang_property_manager_id);
        const math::Dimensions2<int> text_dim = properties.get_dimensions("text_dim", math::Dimensions2<int>(300, 200));
        const std::string text_font = properties.get_string("text_font", "");
        const Kite::Color text_color = properties.get_color("text_color", Kite::Color(255, 255, 255, 255));
        text_.set_dimensions(text_dim);
        text_.set_position(math::Point2<int>(0, 0));
        text_.set_font(needed_font(text_font));
        text_.set_color(text_color);
        text_.set_text(text);
        // Fitting needs the font, the text and the widest allowed size already set, so it comes
        // after them and before the size is read.
        text_.fit_dimensions_to_text();
        const math::Dimensions2<int> text_size = text_.dimensions();
        if (close_button_) {
            const math::Dimensions2<int> button = close_button_->dimensions();
            const int width = std::max(text_size.width, button.width);
            // A text of 300 x 80 over a button of 100 x 30 puts the button at (100, 80) and makes
            // the content 300 x 110. With a button wider than the text, x is 0 and the button sets
            // the width.
            const math::Point2<int> at((width - button.width) / 2, text_size.height);
            close_button_->set_position(at);
            set_dimensions(math::Dimensions2<int>(width, at.y + button.height));
        } else {
            set_dimensions(text_size);
        }
        add_child(blink_);
    }

    ~TextWithButton() override
    {
        // Both children leave while this control is still whole; the blink is a plain member, so
        // it is detached rather than deleted.
        close_button_.reset();
        blink_.detach();
    }

    kite::EventFilterResult wants_event(const kite::events::Event& event) override
    {
        // A hint with a button leaves the pointer to that button; only the button-less ones follow
        // cursor events here.
        return !has_close_button_ && dynamic_cast<const kite::events::CursorEvent*>(&event) != nullptr;
    }

    // Returns false on every path, even after a gathering or watering that closes the hint, so the
    // event is never held back here.
    kite::EventHandleResult on_event(const kite::events::Event& event) override
    {
        if (id_ != "flower" && id_ != "water")
            return false;
        const auto* cursor = dynamic_cast<const kite::CursorEvent*>(&event);
        if (!cursor || !game_)
            return false;
        const math::Point2<int> point = cursor->position();
        if (dynamic_cast<const kite::PositionEvent*>(&event)) {
            const int kind = tutorial_plant_cursor_kind(*game_, point);
            // Off the plant the last kind stays remembered and the cursor is left as it is.
            if (kind < 0)
                return false;
            // Kind 0 is shown and remembered as 1; other kinds are taken as they come.
            cursor_kind_ = kind == 0 ? 1 : kind;
            show_cursor_kind(screen_->app(), cursor_kind_);
            return false;
        }
        // Gathering needs only the press, while watering also needs a remembered kind of 5, so a
        // move over the plant must have come before the press.
        if (dynamic_cast<const kite::SelectPressEvent*>(&event) && on_close_) {
            bool done = false;
            if (id_ == "flower")
                done = gather_tutorial_plant(*game_, point);
            else if (cursor_kind_ == 5)
                done = water_tutorial_plant(*game_, point);
            if (done) {
                // The game is used after this call, so the callback must only ask for the close
                // and not destroy the balloon on the spot.
                on_close_();
                game_->set_tutorial_vegetation(nullptr);
            }
        }
        return false;
    }

    void on_update(float dt) override
    {
        kite::Control::on_update(dt);
        // Starts the blink once per balloon. A rebuilt balloon has its flag unset, so when the
        // delay is already over it blinks again on its first update.
        if (!blink_started_ && screen_->click_delay_left() < 0) {
            blink_started_ = true;
            blink_.restart();
        }
    }

    void on_draw(Kite::Graphics* g) override { text_.draw(g); }

    kite::StringButton* close_button() const { return close_button_.get(); }
    BlinkControl& blink() { return blink_; }
    bool blink_started() const { return blink_started_; }
    const kite::TextSpot& text() const { return text_; }

private:
    // May be null, in which case cursor events do nothing.
    Game* game_;
    std::function<void()> on_close_;
    std::string id_;
    kite::TextSpot text_;
    // The kind last shown over the plant; 0 until the pointer has been there.
    int cursor_kind_ = 0;
    bool has_close_button_;
    std::unique_ptr<kite::StringButton> close_button_;
    BlinkControl blink_;
    // Not owned: the screen owns the balloon that holds this content, and it is asked for the
    // application and the remaining click delay.
    TutorialScreen* screen_;
    bool blink_started_ = false;
};

} // namespace

// The mask is one value for the whole layer plus a rectangle of single bits, so hit tests need
// neither a full copy of the layer nor its pixels, which are purged once drawn. A reset drops the
// rectangle; the swap also gives back its memory, and negative sizes count as 0.
void DarkLayerMask::reset(int width, int height, bool dark)
{
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    dark_ = dark;
    cut_left_ = cut_top_ = cut_width_ = cut_height_ = 0;
    std::vector<std::uint64_t>().swap(cut_bits_);
}

// Clips the rectangle to the layer and replaces any earlier one. On an 800 x 600 layer, cut(-10,
// 5, 50, 20) keeps x 0 to 39 and 20 rows: 800 bits in 13 words. The right edge is taken from the
// unclipped left, so the part outside is lost rather than shifted in.
void DarkLayerMask::cut(int left, int top, int width, int height)
{
    const int right = std::min(left + std::max(width, 0), width_);
    const int bottom = std::min(top + std::max(height, 0), height_);
    cut_left_ = std::max(left, 0);
    cut_top_ = std::max(top, 0);
    cut_width_ = std::max(right - cut_left_, 0);
    cut_height_ = std::max(bottom - cut_top_, 0);
    const std::size_t count = static_cast<std::size_t>(cut_width_) * static_cast<std::size_t>(cut_height_);
    // The bits start at the layer's own value, so a point that is not set afterwards answers as
    // before the cut.
    cut_bits_.assign((count + 63) / 64, dark_ ? ~std::uint64_t{0} : 0);
}

void DarkLayerMask::set(int x, int y, bool dark)
{
    // Points outside the rectangle have no bit and are ignored, so cut must come before set.
    if (!in_cut(x, y))
        return;
    // Bits run row by row: in a cut at (100, 50) that is 40 wide, the point (103, 52) has index 2
    // * 40 + 3 = 83, which is bit 19 of word 1.
    const std::size_t i = static_cast<std::size_t>(y - cut_top_) * static_cast<std::size_t>(cut_width_) +
                          static_cast<std::size_t>(x - cut_left_);
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    if (dark)
        cut_bits_[i / 64] |= bit;
    else
        cut_bits_[i / 64] &= ~bit;
}

bool DarkLayerMask::dark(int x, int y) const
{
    // Outside the layer nothing is dark, so callers that want an edge press to count as on the
    // layer must clamp it first.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return false;
    if (!in_cut(x, y))
        return dark_;
    const std::size_t i = static_cast<std::size_t>(y - cut_top_) * static_cast<std::size_t>(cut_width_) +
                          static_cast<std::size_t>(x - cut_left_);
    return ((cut_bits_[i / 64] >> (i % 64)) & 1u) != 0;
}

TutorialScreenControl::TutorialScreenControl(TutorialScreen* screen) : kite::ScreenControl("", screen), screen_(screen)
{
}

// Takes in every event, so that on_event alone decides what passes to the screens below.
kite::EventFilterResult TutorialScreenControl::wants_event(const kite::events::Event&) { return true; }

kite::EventHandleResult TutorialScreenControl::on_event(const kite::events::Event& event)
{
    const DarkLayerMask& mask = screen_->dark_mask_;
    const int width = mask.width();
    const int height = mask.height();
    if (const auto* move = dynamic_cast<const kite::PositionEvent*>(&event)) {
        const math::Point2<int> p = move->position();
        // Moves at the very edge (x or y 0) always pass, so the screens below still see the pointer leave.
        return p.x > 0 && p.y > 0 && mask.dark(p.x, p.y);
    }
    if (const auto* press = dynamic_cast<const kite::SelectPressEvent*>(&event)) {
        // While the delay runs a press closes nothing, so a click begun before the hint appeared
        // cannot dismiss it.
        if (screen_->click_delay_left_ > 0)
            return false;
        // With this option the place of the press does not matter, and the press is used up by
        // closing the hint.
        if (screen_->any_click_to_skip_) {
            screen_->close_requested_ = true;
            return true;
        }
        // Without a layer there is no dark part to hold the press. Leaving here also keeps the
        // clamps below from getting an upper bound under 0.
        if (width <= 0 || height <= 0) {
            screen_->close_requested_ = true;
            return false;
        }
        const math::Point2<int> p = press->position();
        // On an 800 wide layer x = 800 becomes 799; unclamped, the mask would call the point light
        // and the press would close the hint.
        const int x = std::clamp(p.x, 0, width - 1);
        const int y = std::clamp(p.y, 0, height - 1);
        // A press on the dark part is swallowed and the hint stays.
        if (mask.dark(x, y))
            return true;
        // A press on the hole closes the hint and goes on to what lies under it.
        screen_->close_requested_ = true;
        return false;
    }
    // Events that are neither moves nor presses stop here.
    return true;
}

TutorialScreen::TutorialScreen(GameSession* session, const std::string& hint)
    : BFBasicScreen(session_app(session) ? dynamic_cast<kite::ScreenSystem*>(session_app(session)->screen_system())
                                         : nullptr,
                    "", new TutorialScreenControl(this)),
      session_(session), app_(session_app(session)), id_(hint)
{
    properties_ = std::make_unique<kite::KitePropertyHolder>("root/tutorial/" + id_, kite::lang_property_manager_id);
    effect_ = std::make_unique<FaderPushScreenEffect>(this, app_, 0.25f);
    delay_to_any_click_ = 0.5f;
    click_delay_left_ = 0.5f;
    // Without an application the screen takes a size of 800 x 600.
    const int width = app_ ? app_->Width() : 800;
    const int height = app_ ? app_->Height() : 600;
    control().set_dimensions(math::Dimensions2<int>(width, height));
    control().disable_background_fader();
    // The rebuilds do nothing until this is set. It follows the sizing of the root control, from
    // which the layer takes its dimensions.
    built_ = true;

    using properties::make_property_value_updater;
    using properties::make_value_updater;
    properties_->get_string(
        "baloon_base", baloon_base_,
        make_property_value_updater<const std::string&>([this](const std::string& v) { set_baloon_base(v); }));
    properties_->get_position("baloon_pos", baloon_pos_,
                              make_property_value_updater<const math::Point2<int>&>(
                                  [this](const math::Point2<int>& v) { set_baloon_pos(v); }));
    properties_->get_string(
        "unfade_img_path", "",
        make_property_value_updater<const std::string&>([this](const std::string& v) { set_unfade_img_path(v); }));
    properties_->get_position("unfade_img_pos", math::Point2<int>(0, 0),
                              make_property_value_updater<const math::Point2<int>&>(
                                  [this](const math::Point2<int>& v) { set_unfade_img_pos(v); }));
    properties_->get_float("fader_alpha", 0.5f,
                           make_property_value_updater<float>([this](float v) { set_fader_alpha(v); }));
    properties_->get_bool("any_click_to_skip", false, make_value_updater(&any_click_to_skip_));
    properties_->get_float("delay_to_any_click", 0.5f, make_value_updater(&delay_to_any_click_));
    // Copied once: a later change of the property leaves the running countdown alone.
    click_delay_left_ = delay_to_any_click_;
    properties_->get_int("baloon_x_offset", 20,
                         make_property_value_updater<int>([this](int v) { set_baloon_x_offset(v); }));
    // An unbound holder (no property files) calls no updater: the defaults still need their balloon and fader.
    if (!balloon_)
        rebuild_balloon();
    if (fader_.GetWidth() == 0)
        rebuild_fader();
}

TutorialScreen::~TutorialScreen()
{
    // The updaters call into this screen: they go first, then the balloon while the root control still exists.
    properties_.reset();
    if (balloon_)
        balloon_->detach();
    balloon_.reset();
}

std::optional<math::Point2<int>> TutorialScreen::anchor() const
{
    if (!anchored_)
        return std::nullopt;
    return anchor_;
}

// Setting the unchanged position again rebuilds the balloon at the shifted point; the layer is
// rebuilt as well because its hole moves with the anchor.
void TutorialScreen::set_anchor(const math::Point2<int>& point)
{
    anchor_ = point;
    anchored_ = true;
    set_baloon_pos(baloon_pos_);
    rebuild_fader();
}

// With an anchor the layout position is an offset from it: (30, -20) at anchor (400, 300) points
// at (430, 280).
math::Point2<int> TutorialScreen::balloon_point() const
{
    if (!anchored_)
        return baloon_pos_;
    return math::Point2<int>(baloon_pos_.x + anchor_.x, baloon_pos_.y + anchor_.y);
}

void TutorialScreen::set_baloon_base(const std::string& path)
{
    baloon_base_ = path;
    rebuild_balloon();
}

void TutorialScreen::set_baloon_pos(const math::Point2<int>& position)
{
    baloon_pos_ = position;
    rebuild_balloon();
}

void TutorialScreen::set_baloon_x_offset(int offset)
{
    baloon_x_offset_ = offset;
    rebuild_balloon();
}

void TutorialScreen::set_unfade_img_path(const std::string& path)
{
    unfade_img_path_ = path;
    rebuild_fader();
}

void TutorialScreen::set_unfade_img_pos(const math::Point2<int>& position)
{
    unfade_img_pos_ = position;
    rebuild_fader();
}

void TutorialScreen::set_fader_alpha(float alpha)
{
    fader_alpha_ = alpha;
    rebuild_fader();
}

void TutorialScreen::rebuild_balloon()
{
    if (!built_)
        return;
    // The old balloon leaves the root control before it is replaced, or both would hang there.
    if (balloon_)
        balloon_->detach();
    balloon_ = std::make_shared<kite::Tooltip>(baloon_base_);
    const std::wstring text = kite::get_skin().get_text("root/tutorial/@" + id_);
    Game* game = session_ ? session_->game() : nullptr;
    if (!game)
        game = tutorial_game_hook();
    const bool has_close_button = id_ != "flower" && id_ != "water";
    balloon_->set_content(std::make_shared<TextWithButton>(
        this, game, id_, text, [this] { request_close(); }, has_close_button));
    // Placing depends on the balloon's size, so it waits until the content is in.
    place();
}

void TutorialScreen::place()
{
    const math::Point2<int> point = balloon_point();
    place_balloon(*balloon_, point.x, point.y, baloon_x_offset_);
    control().add_child(*balloon_);
}

// Builds the layer anew from a uniform black of the wanted alpha, then lowers the alpha under the
// cut-out picture, keeping the mask in step pixel by pixel.
void TutorialScreen::rebuild_fader()
{
    if (!built_)
        return;
    const math::Dimensions2<int> size = control().dimensions();
    fader_.Create(size.width, size.height);
    const float alpha = std::clamp(fader_alpha_, 0.0f, 1.0f);
    // An alpha of 0.5 gives 128 in the top byte, with the colour bits 0.
    const std::uint32_t dark = static_cast<std::uint32_t>(static_cast<int>(alpha * 255 + 0.5f)) << 24;
    std::uint32_t* bits = fader_.GetBits();
    std::fill(bits, bits + static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height), dark);
    // At alpha 0 the whole layer counts as light, so a press anywhere acts as one on the hole.
    dark_mask_.reset(size.width, size.height, dark != 0);
    std::shared_ptr<Kite::Image> cut_out = ResourceManager::instance().get_image("common", unfade_img_path_);
    if (cut_out) {
        math::Point2<int> corner = unfade_img_pos_;
        // An anchored hole is offset by the anchor and the balloon position together: (10, 10)
        // with anchor (400, 300) and balloon (30, -20) lands at (440, 290).
        if (anchored_)
            corner = math::Point2<int>(corner.x + anchor_.x + baloon_pos_.x, corner.y + anchor_.y + baloon_pos_.y);
        Kite::MemoryImage hole;
        hole.Create(cut_out->GetWidth(), cut_out->GetHeight());
        // Cleared to transparent, so that drawing the picture leaves only its own alpha to be read
        // back.
        std::fill(hole.GetBits(),
                  hole.GetBits() +
                      static_cast<std::size_t>(hole.GetWidth()) * static_cast<std::size_t>(hole.GetHeight()),
                  0u);
        hole.BitsChanged();
        {
            Kite::Graphics g(&hole);
            g.DrawImage(cut_out, 0, 0);
        }
        const std::uint32_t* cut = hole.GetBits();
        dark_mask_.cut(corner.x, corner.y, hole.GetWidth(), hole.GetHeight());
        for (int y = 0; y < hole.GetHeight(); ++y) {
            const int fy = corner.y + y;
            // Rows and columns outside the layer are skipped: a bad row would write past the
            // buffer and a bad column into a neighbouring row.
            if (fy < 0 || fy >= size.height)
                continue;
            for (int x = 0; x < hole.GetWidth(); ++x) {
                const int fx = corner.x + x;
                if (fx < 0 || fx >= size.width)
                    continue;
                const std::uint32_t u = alpha_of(cut[static_cast<std::size_t>(y) * hole.GetWidth() + x]);
                std::uint32_t& pixel = bits[static_cast<std::size_t>(fy) * size.width + fx];
                const std::uint32_t a = alpha_of(pixel);
                // The more opaque the picture, the lighter the layer: from 128, a picture alpha of
                // 0 keeps 128, 128 leaves 64 and 255 leaves 0.
                const std::uint32_t out = static_cast<std::uint32_t>(a * (255 - u) / 255.0 + 0.5);
                pixel = (pixel & 0x00FFFFFFu) | (out << 24);
                // Only a fully transparent result is part of the hole. From 128, a picture alpha
                // of 254 still leaves 1, so that point goes on blocking presses.
                dark_mask_.set(fx, fy, out != 0);
            }
        }
    }
    fader_.BitsChanged();
    // Only drawn from here on: its first texture purges its pixels.
    fader_.SetPurgeAfterTexture(true);
}

void TutorialScreen::on_calculate()
{
    BFBasicScreen::on_calculate();
    // pop_top removes whatever is on top, so a request waits until that is this screen; the click
    // delay stands still meanwhile too.
    if (!is_top())
        return;
    if (close_requested_) {
        close_requested_ = false;
        if (screens::ScreenSystem* system = screens::Screen::screen_system())
            system->pop_top();
    }
    // Frame time in seconds, or a fixed 0.032 without an application, where a delay of 0.5 is over
    // after 16 frames.
    click_delay_left_ -= app_ ? static_cast<float>(app_->frame_time_ms()) / 1000.0f : 0.032f;
}

void TutorialScreen::on_draw(Kite::Graphics* g)
{
    // The layer is left out while another screen is on top or a close is pending.
    if (is_top() && !close_requested_) {
        g->DrawImage(&fader_, 0, 0);
        // Drawn into a picture (the show effect's capture of this screen) the layer's pixels were read, not made a
        // texture; or a rebuild after its first texture kept them: either way they go back to their compressed
        // copy now, to be given back by the next upload or software draw.
        if (fader_.HasBits())
            fader_.PurgeBits();
    }
}

// The screen keeps ownership, so the pointer is good only as long as the screen lives.
kite::PushScreenEffect* TutorialScreen::show_effect() { return effect_.get(); }

// Takes effect at the next balloon rebuild, since a balloon keeps the game it was built with, and
// only where the session has no game. The pointer is not owned, so the game must outlive its use
// here.
void testing::set_tutorial_game(Game* game) { tutorial_game_hook() = game; }

} // namespace oxlin::brackenfold
