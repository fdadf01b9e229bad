#include "game/screens/town/quest_info_screen.h"

#include <vector>

#include "game/screens/common/session_screens.h"
#include "game/towns/quest_manager.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/string_spot.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/quests/quest.h"

namespace oxlin::brackenfold {

std::wstring join_header_and_note(const std::wstring& header, const std::wstring& detail)
{
    return header + L": " + detail;
}

namespace {

const Kite::Color open_color(40, 30, 10, 255);
const Kite::Color done_color(40, 100, 30, 255);

// The journal's quests that carry a note, in the order they were enabled.
std::vector<const kite::quests::Quest*> noted_quests(QuestManager& quest_manager)
{
    std::vector<const kite::quests::Quest*> noted;
    kite::quests::Quests& quests = quest_manager.quests();
    for (const std::string& name : quest_manager.journal()) {
        // The journal comes from a saved game: a name the town's quests no longer know is passed over.
        const kite::quests::Quest* quest = quests.find(name);
        if (quest != nullptr && !quest->detail().empty())
            noted.push_back(quest);
    }
    return noted;
}

} // namespace

bool journal_has_lines(QuestManager& quest_manager) { return !noted_quests(quest_manager).empty(); }

QuestInfoScreen::QuestInfoScreen(kite::App* app, QuestManager* quest_manager)
    : BFBasicScreen(screens_of(app), "root/quest_info_screen"), quest_manager_(quest_manager),
      effect_(std::make_unique<FaderPushScreenEffect>(this, app, 0.25f)),
      close_(std::make_unique<kite::StringButton>(control(), "root/quest_info_screen/close",
                                                  "root/button_styles/normal", nullptr))
{
    close_->set_text(kite::get_skin().get_text("root/button/return/@label"));
    close_->set_on_pressed([this] { on_escape(); });
    build_lines();
}

QuestInfoScreen::~QuestInfoScreen()
{
    close_.reset();
    lines_.clear();
    effect_.reset();
}

void QuestInfoScreen::build_lines()
{
    lines_.clear();
    const std::shared_ptr<Kite::Font> font = kite::get_skin().font("root/quests/font");
    // Where the first line starts on the page: the skin keeps the lines off the page's frame.
    const math::Point2<int> start = kite::get_skin().get_position("root/quest_info_screen/lines");
    int y = start.y;
    for (const kite::quests::Quest* quest : noted_quests(*quest_manager_)) {
        const std::wstring& detail = quest->detail();
        auto line = std::make_shared<kite::StringSpot>();
        line->set_font(font);
        // Ink on the page, a finished quest in the green of a grown plant: both dark enough to read on it.
        line->set_color(quest->status() == kite::quests::QuestStatus::done ? done_color : open_color);
        line->set_text(join_header_and_note(quest->header(), detail));
        line->measure();
        line->set_dimensions(line->text_dimensions());
        line->set_position(math::Point2<int>(start.x, y));
        y += line->dimensions().height;
        lines_.push_back(line);
    }
}

void QuestInfoScreen::on_escape()
{
    if (screen_system() != nullptr)
        screen_system()->pop_top();
}

void QuestInfoScreen::on_enter() { on_escape(); }

void QuestInfoScreen::on_draw(Kite::Graphics* g)
{
    for (const auto& line : lines_)
        line->draw(g);
}

kite::PushScreenEffect* QuestInfoScreen::show_effect() { return effect_.get(); }

} // namespace oxlin::brackenfold
