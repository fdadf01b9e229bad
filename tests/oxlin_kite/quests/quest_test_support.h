#pragma once
// Helpers of the quest tests: events that record every call, quest files written into a scratch folder, and the
// byte pieces of the progress records.
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "oxlin_kite/quests/quests.h"
#include "platform/core/encoding.h"
#include "tests/support/temp_dir.h"

namespace quests_test {

using namespace oxlin::kite::quests;

// Records "quest <name>", "enable <step>", "disable <step>", "action <name>" and "condition <name>" in call order;
// a condition holds when its name is in holding.
class RecordingEvents : public QuestsEvents {
public:
    void on_quest_enabled(Quest* quest) override { calls.push_back("quest " + quest->name()); }
    void on_sub_quest_enabled(SubQuest* step) override { calls.push_back("enable " + step->name()); }
    void on_sub_quest_disabled(SubQuest* step) override { calls.push_back("disable " + step->name()); }
    void on_action(const QuestElement& action) override { calls.push_back("action " + action.name); }
    bool check_condition(const QuestElement& condition) override
    {
        calls.push_back("condition " + condition.name);
        return holding.count(condition.name) > 0;
    }

    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    std::vector<std::string> calls;
    std::set<std::string> holding;
};

// A quest document around the given quests.
inline std::string quest_document(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<quests>\n" + body + "</quests>\n";
}

// Little-endian pieces of the records.
inline std::string u32(std::uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}
inline std::string u8(unsigned value) { return std::string(1, static_cast<char>(value)); }
inline std::string str(const std::string& text) { return u32(static_cast<std::uint32_t>(text.size())) + text; }
inline std::string wstr(const std::wstring& text)
{
    return u32(static_cast<std::uint32_t>(text.size())) + platform::utf16le_bytes(text);
}

} // namespace quests_test
