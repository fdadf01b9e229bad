#pragma once
// The town overlays' fixture over the screen harness: the real game application headless (800 x 600) with the
// layout properties of the case, the plain test screen lying under the overlays, a font that notes what it drew,
// sounds recorded by path, and a QuestsEvents that answers conditions from a table and records the actions it is
// handed.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "game/screens/common/bf_basic_screen.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin_testing.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/property_tree.h"
#include "kite_base/properties/kite_property_manager.h"
#include "oxlin_kite/quests/quest.h"
#include "oxlin_kite/sound/sound_api_testing.h"
#include "tests/game/screens/support/screen_harness.h"
#include "tests/support/test_font.h"

namespace town_test {

namespace quests = oxlin::kite::quests;

class RecordingEvents : public quests::QuestsEvents {
public:
    void on_action(const quests::QuestElement& action) override
    {
        actions.push_back(action.name);
        const auto clears = clearing.find(action.name);
        if (clears != clearing.end())
            conditions[clears->second] = false;
    }
    bool check_condition(const quests::QuestElement& condition) override
    {
        const auto it = conditions.find(condition.name);
        return it != conditions.end() && it->second;
    }

    std::map<std::string, bool> conditions;
    // An action that sets a condition false when it runs.
    std::map<std::string, std::string> clearing;
    std::vector<std::string> actions;
};

inline quests::QuestElement element(const std::string& name) { return quests::QuestElement{name, {}}; }

inline quests::QuestDialogPtr phrases(int count, const std::string& talker = "anna")
{
    auto dialog = boost::make_shared<quests::QuestDialog>();
    for (int i = 0; i < count; ++i) {
        auto phrase = boost::make_shared<quests::QuestDialogPhrase>();
        phrase->talker = talker;
        phrase->text = L"phrase " + std::to_wstring(i + 1);
        dialog->entries().push_back({phrase, nullptr});
    }
    return dialog;
}

struct AnswerLine {
    std::wstring text;
    std::string active_if; // a condition name, or empty
    std::string action;    // an action name, or empty
    quests::QuestDialogPtr follow_up;
};

inline quests::QuestDialogPtr question(quests::SubQuest* owner, const std::vector<AnswerLine>& answers)
{
    auto dialog = boost::make_shared<quests::QuestDialog>();
    auto q = boost::make_shared<quests::QuestDialogQuestion>(owner);
    q->set_talker("anna");
    q->set_text(L"which one?");
    for (const AnswerLine& line : answers) {
        auto answer = boost::make_shared<quests::QuestDialogAnswer>(q.get());
        answer->set_text(line.text);
        if (!line.active_if.empty())
            answer->active_if().push_back(element(line.active_if));
        if (!line.action.empty())
            answer->actions().push_back(element(line.action));
        answer->set_dialog(line.follow_up);
        q->answers().push_back(answer);
    }
    dialog->entries().push_back({nullptr, q});
    return dialog;
}

// The harness's block font, noting every text it draws.
class NotingFont : public oxlin::brackenfold::testing::BlockFont {
public:
    void DrawString(Kite::Graphics* g, int x, int y, const std::wstring& text, const Kite::Color& color,
                    const Kite::Rect& clip) override
    {
        if (!text.empty())
            drawn.push_back({x, y, text, color});
        BlockFont::DrawString(g, x, y, text, color, clip);
    }
    Font* Duplicate() override { return new NotingFont(*this); }

    std::vector<test_support::DrawnText> drawn;
};

class TownScreens : public oxlin::brackenfold::testing::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        // The dialogs' button styles name the harness's font: here one that notes what it drew.
        skin().add_font("font", test_font);
        write_png("data/main_menu/dialog_roll.png", 500, 400, 0xFFE8D8B0u);
        write_png("data/game/towns/quests/talkers/anna.png", 120, 160, 0xFF6080C0u);
        oxlin::kite::testing::record_played_sounds(true);
    }

    // The language property file's body (under "<root>", beside the harness's button styles), the application
    // started and the plain test screen pushed.
    void start_app(const std::string& lang_root_body = "")
    {
        properties("", lang_root_body);
        push_test_screen();
        screens = &system();
        under = test_screen;
    }

    oxlin::kite::testing::SkinTables& tables() { return skin(); }

    void edit(const std::string& path, const std::string& name, const std::string& value)
    {
        auto* manager = oxlin::kite::properties_of_manager(oxlin::kite::lang_property_manager_id);
        ASSERT_NE(manager, nullptr);
        auto* node = manager->find_node(path);
        ASSERT_NE(node, nullptr) << path;
        ASSERT_NE(node->property(name), nullptr) << path << "/" << name;
        node->property(name)->set_value(value);
    }

    static std::shared_ptr<Kite::MemoryImage> draw(oxlin::kite::Control& control)
    {
        auto picture = std::make_shared<Kite::MemoryImage>();
        const auto size = control.dimensions();
        picture->Create(size.width, size.height);
        picture->GetBits();
        Kite::Graphics g(picture.get());
        control.draw_at(g, 0, 0);
        return picture;
    }
    static std::uint32_t pixel(Kite::MemoryImage& image, int x, int y)
    {
        return image.GetBits()[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.GetWidth()) + x];
    }

    oxlin::kite::ScreenSystem* screens = nullptr;
    std::shared_ptr<oxlin::brackenfold::BFBasicScreen> under;
    std::shared_ptr<NotingFont> test_font = std::make_shared<NotingFont>();
    RecordingEvents events;
};

} // namespace town_test
