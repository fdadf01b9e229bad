/*
 * Rolls the credit lines across the window, each trailing a walking bug. The constructor reads the
 * lines from the skin; on_calculate then starts them one by one as chunks, moves the chunks under
 * way and clears a batch once all of it has left the window. Two clocks are at work: a stopwatch
 * in real time spaces the starts, while movement advances by a fixed step per calculation. One
 * static pointer holds the current screen, and the test hooks read their data through it. Leaving
 * the screen empties that pointer and removes the credits image group.
 */
#include "game/screens/front/credits_screen.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "game/services/resource_manager.h"
#include "game/screens/common/bf_basic_screen.h"
#include "game/screens/common/session_screens.h"
#include "game/screens/front/credits_screen_testing.h"
#include "game/session/game_session.h"
#include "oxlin/core/stopwatch.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/controls/animation_spot.h"
#include "oxlin_kite/gui/controls/string_spot.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin_kite/resources/animation_data.h"
#include "oxlin/utils/string_list.h"
#include "platform/win32/crt.h"

namespace oxlin::brackenfold {

namespace {

const char* const credits_group = "credits";
// Also bounds the layout: add_chunk puts line n at y = 50 + 90 * n, so a batch of five spans 50 to
// 410.
const int batch_size = 5;
// The elapsed time must exceed this, not just reach it.
const std::uint64_t line_interval_ms = 1000;
// Pixels per second of step.
const float bug_speed = 100.0f;

// Used for both layout and drawing, so the two agree on 800 by 600 when there is no app.
math::Dimensions2<int> window_size(kite::App* app)
{
    return app != nullptr ? math::Dimensions2<int>(app->Width(), app->Height()) : math::Dimensions2<int>(800, 600);
}

class CreditsScreen : public BFBasicScreen {
public:
    // One credit line and the bug that leads it. The position belongs to the bug; the text has
    // none of its own and is placed from the bug's rectangle at each update.
    class Chunk {
    public:
        Chunk(int direction, const std::wstring& line, int y, int window_width);
        void update(float step);

        std::unique_ptr<kite::AnimationSpot> bug;
        kite::TextSpot text;
        // 0 walks left from x = 900, 1 walks right from x = -100; update treats anything but 0 as
        // right.
        int direction;
        math::Vector2<float> position;
        // Set by update once the text is out of the window and never cleared; a finished chunk
        // keeps moving until its whole batch is dropped.
        bool finished = false;

    private:
        int window_width_;
        // Where the bug stood after the previous update: the text follows it one update behind.
        kite::BasicSpot::Rect bug_rect_;
        // The size of one animation frame, not of the whole sheet. Both stay 0 without a picture,
        // which makes the text sit right at the position.
        int frame_width_ = 0;
        int frame_height_ = 0;
    };

    explicit CreditsScreen(GameSession* session);
    ~CreditsScreen() override;

    void add_chunk(const std::wstring& line);
    bool all_finished() const;

    void on_deactivated() override;
    void on_calculate() override;
    void on_escape() override;
    void on_draw(Kite::Graphics* g) override;

    GameSession* session_;
    kite::App* app_;
    // Seconds of movement per calculation, read once from the app's frame time, or 0.032 without
    // an app. At 100 pixels per second that fallback moves a bug 3.2 pixels per calculation.
    float step_;
    Stopwatch line_timer_;
    // Index into lines_ of the next line to start; equal to its size while the last batch is still
    // walking.
    int next_line_ = 0;
    std::vector<std::wstring> lines_;
    kite::StringSpot back_text_;
    kite::StringSpot publisher_text_;
    // The skin's picture behind the lines; without one the window stays black behind them.
    std::shared_ptr<Kite::Image> background_;
    // The current batch, in starting order. Its size gives the next chunk its direction and
    // height, so finished chunks must not be removed singly: a new line would take the place of
    // one still walking.
    std::vector<std::shared_ptr<Chunk>> chunks_;
};

std::shared_ptr<CreditsScreen>& current_screen()
{
    static std::shared_ptr<CreditsScreen> screen;
    return screen;
}

CreditsScreen::Chunk::Chunk(int direction_, const std::wstring& line, int y, int window_width)
    : direction(direction_), window_width_(window_width)
{
    kite::KitePropertyHolder loading("root/loading", kite::lang_property_manager_id);
    std::vector<std::string> kinds;
    // The default only covers a missing property. A list that splits into nothing is caught below,
    // because the modulo by kinds.size() would otherwise divide by zero.
    split_list(loading.get_string("bugs", "snail"), kinds);
    if (kinds.empty())
        kinds.push_back("snail");
    const std::string kind = kinds[static_cast<std::size_t>(rand()) % kinds.size()];
    const int pos_y = loading.get_int("pos_y", 300);

    kite::KitePropertyHolder move("root/bugs/" + kind + "/anims/move", "bugs");
    const float play_time = move.get_float("play_time", 1.0f);
    const int cols = move.get_int("anim_cols", 1);
    const int rows = move.get_int("anim_rows", 1);

    std::shared_ptr<Kite::Image> picture =
        ResourceManager::instance().get_image(credits_group, "data/bugs/" + kind + "/move/right");
    if (picture) {
        // The sheet's grid is written into the image itself before the spot takes it, from the
        // properties of the bug's kind, so chunks that show the same kind write the same numbers.
        picture->mColumns = cols;
        picture->mRows = rows;
        bug = std::make_unique<kite::AnimationSpot>();
        bug->set_animation(picture);
        // The pictures face right.
        bug->set_mirrored(direction == 0);
        bug->set_play_time(play_time);
        bug->set_loop(true);
        if (const auto& data = bug->animation_data()) {
            frame_width_ = data->frame_size()[0];
            frame_height_ = data->frame_size()[1];
        } else {
            frame_width_ = bug->canvas_size().width;
            frame_height_ = bug->canvas_size().height;
        }
        // Only a provisional place, which gives bug_rect_ a first value. The update(0) at the end
        // of the constructor moves the bug to its real start, and on_calculate updates the new
        // chunk again in the same call, so the text has caught up with the bug before anything is
        // drawn.
        bug->set_position(math::Point2<int>(window_width, pos_y - frame_height_ / 2));
        bug->play();
        bug_rect_ = bug->rect();
    }

    text.set_font(kite::get_skin().font("root/credits/font"));
    text.set_color(Kite::Color(255, 255, 255));
    text.set_text(line);
    text.set_dimensions(math::Dimensions2<int>(window_width, 0));
    // The width is fixed to the window first, with height 0, and then fitted to the text. update
    // relies on the fitted size to place the text and to tell when it is gone.
    text.fit_dimensions_to_text();

    // The starts are fixed numbers, not derived from the window width: 100 pixels outside either
    // edge of a window 800 wide.
    position = math::Vector2<float>(direction == 1 ? -100.0f : 900.0f, static_cast<float>(y));
    if (!bug) {
        // Without a picture the line moves as if a bug of no size stood at its position.
        bug_rect_.left = bug_rect_.right = static_cast<int>(position.x);
        bug_rect_.top = bug_rect_.bottom = static_cast<int>(position.y);
    }
    // A step of 0 moves nothing but sets the text's position and the bug's rectangle, so a chunk
    // is complete once built.
    update(0.0f);
}

// Places the text from the rectangle of the previous update, tests whether it has left, and only
// then moves the bug and stores its new rectangle. The bug leads in both directions, so it is
// already outside when its text is.
void CreditsScreen::Chunk::update(float step)
{
    const math::Dimensions2<int> size = text.dimensions();
    // Centres the text on the bug's height: a frame 60 high and a text 20 high put the text 20
    // below the bug's top. A text taller than the frame gives a negative offset and starts above
    // it.
    const int top = bug_rect_.top + (frame_height_ - size.height) / 2;
    if (direction == 0) {
        position.x -= step * bug_speed;
        text.set_position(math::Point2<int>(bug_rect_.left + frame_width_, top));
        // Going left, a text 200 wide is finished once its left edge is below -200, so its right
        // edge has passed 0.
        if (text.rect().left < -size.width)
            finished = true;
    } else {
        position.x += step * bug_speed;
        text.set_position(math::Point2<int>(bug_rect_.left - size.width, top));
        // Going right, there is one text width to spare: in a window 800 wide, a text 200 wide is
        // finished only when its left edge is past 1000.
        if (text.rect().left - window_width_ > size.width)
            finished = true;
    }
    if (bug) {
        bug->update(step);
        bug->set_position_f(position.x, position.y);
        bug_rect_ = bug->rect();
    } else {
        bug_rect_.left = bug_rect_.right = static_cast<int>(position.x);
        bug_rect_.top = bug_rect_.bottom = static_cast<int>(position.y);
    }
}

// Reads the lines, loads the images and lays out the two fixed texts; no chunk exists until the
// first calculation.
CreditsScreen::CreditsScreen(GameSession* session)
    : BFBasicScreen(screens_of(session), ""), session_(session), app_(session_app(session)),
      step_(app_ != nullptr ? static_cast<float>(app_->frame_time_ms()) / 1000.0f : 0.032f)
{
    line_timer_.start();
    const math::Dimensions2<int> window = window_size(app_);
    control().set_dimensions(window);

    kite::Skin& skin = kite::get_skin();
    // The numbering may have gaps, as missing keys are skipped. The list ends at a text of exactly
    // "%end%" or after @t10000, whichever comes first, and the end mark itself is not kept.
    for (int i = 0; i <= 10000; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "root/credits/@t%d", i);
        if (!skin.text_exists(key))
            continue;
        std::wstring line = skin.get_text(key);
        if (line == L"%end%")
            break;
        lines_.push_back(std::move(line));
    }
    // Loaded before the background picture is asked for, and given back by on_deactivated under
    // the same group name.
    skin.load_resources(credits_group);
    background_ = skin.get_path_image("root/credits/background");
    // As if a line had started long ago: the first one starts at the first calculation.
    line_timer_.restart(100 * Stopwatch::frequency());

    const Kite::Color white(255, 255, 255);
    publisher_text_.set_font(skin.font("root/font/default"));
    publisher_text_.set_color(white);
    publisher_text_.set_text(skin.get_text("root/publisher/@text"));
    publisher_text_.set_dimensions(publisher_text_.text_dimensions());
    kite::KitePropertyHolder publisher("root/credits_screen/publisher_text", kite::lang_property_manager_id);
    // Centred on the window: a text 200 wide in a window 800 wide starts at x = 300. Only the
    // height comes from the language properties.
    publisher_text_.set_position(
        math::Point2<int>(window.width / 2 - publisher_text_.text_dimensions().width / 2, publisher.get_int("y", 580)));

    back_text_.set_font(skin.font("root/credits/font"));
    back_text_.set_color(white);
    back_text_.set_text(skin.get_text("root/credits/@back"));
    back_text_.set_dimensions(back_text_.text_dimensions());
    kite::KitePropertyHolder hint("root/credits_screen/hint_text", kite::lang_property_manager_id);
    back_text_.set_position(
        math::Point2<int>(window.width / 2 - back_text_.text_dimensions().width / 2, hint.get_int("y", 550)));
}

CreditsScreen::~CreditsScreen() = default;

void CreditsScreen::add_chunk(const std::wstring& line)
{
    // The count before adding picks the lane: the third line of a batch has n = 2, so it walks
    // left at y = 230.
    const int n = static_cast<int>(chunks_.size());
    chunks_.push_back(std::make_shared<Chunk>(n % 2, line, 50 + 90 * n, window_size(app_).width));
}

bool CreditsScreen::all_finished() const
{
    // An empty batch counts as finished, which lets on_calculate restart the list even when no
    // line was read.
    for (const auto& chunk : chunks_)
        if (chunk && !chunk->finished)
            return false;
    return true;
}

void CreditsScreen::on_deactivated()
{
    // The local pointer below takes over the ownership, so the screen outlives the removal of its
    // image group and is let go only on return.
    BFBasicScreen::on_deactivated();
    // Held until the end of this call: the stack may be the only other owner.
    const std::shared_ptr<CreditsScreen> keep = std::move(current_screen());
    current_screen().reset();
    ResourceManager::instance().remove_group(credits_group);
}

void CreditsScreen::on_calculate()
{
    if (next_line_ < static_cast<int>(lines_.size())) {
        if (line_timer_.elapsed_ms() > line_interval_ms) {
            if (static_cast<int>(chunks_.size()) < batch_size) {
                // Restarted only when a line really starts. While a full batch walks out the timer
                // runs on, so the next batch does not wait another second.
                line_timer_.restart(0);
                add_chunk(lines_[static_cast<std::size_t>(next_line_)]);
                ++next_line_;
            } else if (all_finished()) {
                // The next line starts at the following calculation: the timer is already past its second.
                chunks_.clear();
            }
        }
    } else if (all_finished()) {
        next_line_ = 0;
        chunks_.clear();
    }
    control().mark_dirty();
    // Runs after the starting of lines, so a line added above already takes its first step in this
    // calculation.
    for (const auto& chunk : chunks_)
        chunk->update(step_);
    BFBasicScreen::on_calculate();
}

void CreditsScreen::on_escape()
{
    if (screen_system() != nullptr)
        screen_system()->pop_top();
}

void CreditsScreen::on_draw(Kite::Graphics* g)
{
    const math::Dimensions2<int> window = window_size(app_);
    const Kite::Color saved = g->GetColor();
    // The black fill covers the previous frame even without a background picture; the colour is
    // put back for whatever draws next.
    g->SetColor(Kite::Color(0, 0, 0, 255));
    g->FillRect(0, 0, window.width, window.height);
    g->SetColor(saved);
    if (background_)
        g->DrawImage(background_.get(), 0, 0, window.width, window.height);
    for (const auto& chunk : chunks_) {
        // The text goes first so that the bug lies on top where they overlap. The hint and the
        // publisher line come last and stay readable over passing lines.
        chunk->text.draw(g);
        if (chunk->bug)
            chunk->bug->draw(g);
    }
    back_text_.draw(g);
    publisher_text_.draw(g);
}

} // namespace

void show_credits(GameSession* session)
{
    auto screen = std::make_shared<CreditsScreen>(session);
    // Made current before it is pushed, so the pointer is already valid when the stack takes the
    // screen. Without a screen system it is held but never shown.
    current_screen() = screen;
    if (kite::ScreenSystem* screens = screens_of(session))
        screens->push(screen);
}

void release_credits_screen() { current_screen().reset(); }

namespace testing {

std::shared_ptr<screens::Screen> current_credits_screen() { return current_screen(); }

std::vector<std::wstring> credits_lines()
{
    return current_screen() ? current_screen()->lines_ : std::vector<std::wstring>();
}

// -1 without a current screen, to tell that apart from 0, where the first line is still to start.
int credits_next_line() { return current_screen() ? current_screen()->next_line_ : -1; }

// Copies the state, so the result stays valid after the batch is cleared. Without a bug its
// rectangle and mirroring keep their defaults.
std::vector<CreditsChunk> credits_chunks()
{
    std::vector<CreditsChunk> out;
    if (!current_screen())
        return out;
    for (const auto& chunk : current_screen()->chunks_) {
        CreditsChunk view;
        view.direction = chunk->direction;
        view.x = chunk->position.x;
        view.y = chunk->position.y;
        view.finished = chunk->finished;
        view.has_bug = chunk->bug != nullptr;
        view.text = chunk->text.text();
        view.text_rect = chunk->text.rect();
        if (chunk->bug) {
            view.bug_rect = chunk->bug->rect();
            view.bug_mirrored = chunk->bug->is_mirrored();
        }
        out.push_back(view);
    }
    return out;
}

kite::BasicSpot::Rect credits_back_rect()
{
    return current_screen() ? current_screen()->back_text_.rect() : kite::BasicSpot::Rect();
}

kite::BasicSpot::Rect credits_publisher_rect()
{
    return current_screen() ? current_screen()->publisher_text_.rect() : kite::BasicSpot::Rect();
}

} // namespace testing

} // namespace oxlin::brackenfold
