// The readable-screens check in a run: a look at each shot and at each state of the screen stack that stays
// settled for a moment, its failures written to the run's report; each failure is written once, at the first
// look that shows it.
#include <algorithm>
#include <fstream>
#include <iostream>

#include "appframework/widgets/widget_manager.h"
#include "game/app/brackenfold_app.h"
#include "game/screens/common/tutorial_screen.h"
#include "oxlin_kite/gui/screens/basic_screen.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "tests/game/playthrough/driver.h"
#include "tests/game/readable/support/known_findings.h"
#include "tests/game/readable/support/readable_check.h"

namespace oxlin::brackenfold::playthrough {

namespace {

App* app() { return App::instance(); }

// The shown screens, bottom first, a tutorial by its hint; and whether the top one still comes in.
std::string screen_state(bool& settled)
{
    std::string state;
    settled = true;
    auto* system = dynamic_cast<kite::ScreenSystem*>(app()->screen_system());
    if (system == nullptr)
        return state;
    for (const auto& screen : system->screens()) {
        if (!screen->is_visible())
            continue;
        const auto* basic = dynamic_cast<const kite::BasicScreen*>(screen.get());
        state += (basic != nullptr ? basic->screen_skin_path() : std::string("?"));
        if (const auto* tutorial = dynamic_cast<const TutorialScreen*>(screen.get()))
            state += "#" + tutorial->hint();
        state += "|";
        if (basic != nullptr && basic->running_show_effect() != nullptr)
            settled = false;
    }
    return state;
}

// A name for a look that a file may carry.
std::string file_name(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    return out.substr(0, 80);
}

// Updates a new state must stay as it is before it is looked at: the screens' own fades and a balloon's
// growth are over by then.
constexpr int settle_updates = 12;

} // namespace

void Driver::check_readable(std::filesystem::path dir)
{
    readable_dir_ = std::move(dir);
    // The documents rule holds a dialog to the texts the game asked for.
    kite::testing::keep_text_reads(true);
}

void Driver::look_readable(int update, bool shot_taken)
{
    if (app() == nullptr || app()->mWidgetManager == nullptr)
        return;
    bool settled = false;
    const std::string state = screen_state(settled);
    if (state != readable_state_ || !settled) {
        readable_state_ = state;
        readable_since_ = update;
    }
    std::string name;
    if (shot_taken) {
        name = "shot-" + shots_.back().name;
    } else {
        if (state.empty() || update - readable_since_ < settle_updates ||
            std::find(readable_seen_.begin(), readable_seen_.end(), state) != readable_seen_.end())
            return;
        name = std::to_string(update) + "-" + state;
    }
    if (std::find(readable_seen_.begin(), readable_seen_.end(), state) == readable_seen_.end())
        readable_seen_.push_back(state);
    ++readable_looks_;
    const readable::Look look =
        readable::take_look(*app()->mWidgetManager, dynamic_cast<kite::ScreenSystem*>(app()->screen_system()), name);
    std::vector<readable::Failure> fresh;
    for (const readable::Failure& failure : readable::check(look)) {
        // The same fault seen again in a later look is the same fault.
        const std::string line = failure.rule + ": " + failure.screen + " " + failure.path + ": " + failure.figures;
        if (std::find(readable_lines_.begin(), readable_lines_.end(), line) != readable_lines_.end())
            continue;
        readable_lines_.push_back(line);
        fresh.push_back(failure);
    }
    if (fresh.empty())
        return;
    std::filesystem::create_directories(readable_dir_);
    std::ofstream report(readable_dir_ / "report.txt", std::ios::app);
    // The findings file keys each failure by what stays when its figures move, for the known-findings ratchet.
    std::ofstream findings(readable_dir_ / "findings.txt", std::ios::app);
    for (const readable::Failure& failure : fresh) {
        report << readable::describe(name, failure) << '\n';
        findings << readable::finding_line(
                        {failure.rule + ": " + failure.screen + " " + failure.path, readable::describe(name, failure)})
                 << '\n';
    }
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%03d-", readable_looks_);
    readable::write_marked(readable_dir_ / (prefix + file_name(name) + ".png"), look, fresh);
}

void Driver::finish_readable()
{
    if (readable_dir_.empty())
        return;
    std::filesystem::create_directories(readable_dir_);
    std::ofstream(readable_dir_ / "looks.txt")
        << readable_looks_ << " looks, " << readable_lines_.size() << " failures\n";
}

} // namespace oxlin::brackenfold::playthrough
