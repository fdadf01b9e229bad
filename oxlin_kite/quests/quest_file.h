#pragma once
// The grammar of a quest file: the quests, steps, conditions, actions and dialogs built from the node tree of the
// document, with a line for every problem that a maker would otherwise only see as a quest that never starts.
// Names that later become parts of file or skin paths are checked here: a quest or step with a bad name or holder
// is left out, an entry with a bad talker keeps its place (phrase numbers count it) without the talker.
#include <initializer_list>
#include <string>
#include <vector>

#include "oxlin_kite/quests/quest.h"
#include "kite_base/xml/xml_node_reader.h"

namespace oxlin::kite::quests {

class QuestFileReader {
public:
    // Reports name the document by path.
    explicit QuestFileReader(const std::string& path) : path_(path) {}

    // The quests of the top element "quests", in document order (a name given twice appears twice).
    std::vector<QuestPtr> read_quests(const xml::Node& quests_node, Quests* owner);

    // Adds "<path>:<line>: <text>".
    void report(int line, const std::string& text);
    const std::vector<std::string>& reports() const { return reports_; }

private:
    QuestPtr read_quest(const xml::Node& node, Quests* owner);
    SubQuestPtr read_sub_quest(const xml::Node& node, Quest* owner);
    // Null when nested too deep.
    QuestDialogPtr read_dialog(const xml::Node& node, SubQuest* owner, int depth);
    QuestDialogQuestionPtr read_question(const xml::Node& node, SubQuest* owner, int depth);
    QuestDialogAnswerPtr read_answer(const xml::Node& node, QuestDialogQuestion* owner, int depth);
    void read_elements(const xml::Node& container, QuestElements& elements);
    std::string read_talker(const xml::Node& node);

    // Reports every attribute of the node that is not in the list.
    void check_attributes(const xml::Node& node, std::initializer_list<const char*> known);
    void report_unread_element(const xml::Node& child, const xml::Node& parent);

    std::string path_;
    std::vector<std::string> reports_;
};

} // namespace oxlin::kite::quests
