/*
 * Builds quests with their steps and conversations from a parsed XML tree. Control runs downwards
 * from the quest list to quests, steps and dialogs; dialogs, questions and answers then call each
 * other for follow-ups, with a depth that limits the nesting. Each object gets a plain pointer to
 * its parent when it is made. A problem in the file does not stop the reading: it is added to
 * reports_ with its line, and the part concerned is left out, emptied or passed over. Names that
 * record reading would refuse are caught here first.
 */
#include "oxlin_kite/quests/quest_file.h"

#include <algorithm>
#include <set>

#include <boost/make_shared.hpp>

#include "oxlin/utils/ansi_text.h"
#include "oxlin/utils/plain_names.h"
#include "oxlin/utils/string_list.h"

namespace oxlin::kite::quests {

namespace {

// An absent attribute and an empty one give the same result, so callers cannot tell them apart.
std::wstring wide_attribute(const xml::Node& node, const std::string& name)
{
    const xml::Attribute* attribute = node.find_attribute(name);
    return attribute ? attribute->value() : std::wstring();
}

// The attribute's value as narrow text, empty when absent.
std::string narrow_attribute(const xml::Node& node, const std::string& name)
{
    return wstring_to_ansi(wide_attribute(node, name));
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

} // namespace

// Gives lines of the form path:12: text, in the order in which the problems are met.
void QuestFileReader::report(int line, const std::string& text)
{
    reports_.push_back(path_ + ":" + std::to_string(line) + ": " + text);
}

// Only reports; the node is not changed and reading goes on. An empty known list means that the
// element should have no attributes, so each one is reported.
void QuestFileReader::check_attributes(const xml::Node& node, std::initializer_list<const char*> known)
{
    for (const auto& [name, attribute] : node.attributes)
        if (std::find(known.begin(), known.end(), name) == known.end())
            report(node.line, "attribute " + quoted(name) + " of " + quoted(node.name) + " is not read");
}

void QuestFileReader::report_unread_element(const xml::Node& child, const xml::Node& parent)
{
    report(child.line, "element " + quoted(child.name) + " in " + quoted(parent.name) + " is not read");
}

std::vector<QuestPtr> QuestFileReader::read_quests(const xml::Node& quests_node, Quests* owner)
{
    std::vector<QuestPtr> quests;
    std::set<std::string> seen;
    for (const xml::NodePtr& child : quests_node.children) {
        if (!child)
            continue;
        if (!is_plain_name(child->name)) {
            report(child->line, "quest name " + quoted(child->name) + " is not a plain name; the quest is left out");
            continue;
        }
        // The set only serves the report. Both quests of one name are returned in file order, so
        // the later one wins when the receiver lets it replace the earlier.
        if (!seen.insert(child->name).second)
            report(child->line, "quest " + quoted(child->name) + " is given twice; the later one is used");
        quests.push_back(read_quest(*child, owner));
    }
    return quests;
}

QuestPtr QuestFileReader::read_quest(const xml::Node& node, Quests* owner)
{
    QuestPtr quest = boost::make_shared<Quest>(owner, node.name);
    check_attributes(node, {"header", "enabled_sub_quests"});
    quest->set_header(wide_attribute(node, "header"));
    std::vector<std::string> names;
    split_list(narrow_attribute(node, "enabled_sub_quests"), names);
    // A repeated name moves to its last place: a, b, a gives the order b, a.
    for (const std::string& name : names)
        quest->add_enabled_sub_quest(name);

    // Kept outside the loop over the children, so that a step is also noticed as repeated when its
    // two mentions stand in different "sub_quests" elements.
    std::set<std::string> seen_steps;
    for (const xml::NodePtr& child : node.children) {
        if (!child)
            continue;
        if (child->name == "enable_condition") {
            check_attributes(*child, {});
            // Conditions are appended, so several "enable_condition" elements add up to one list,
            // and all of them must hold.
            read_elements(*child, quest->enable_conditions());
        } else if (child->name == "sub_quests") {
            check_attributes(*child, {});
            for (const xml::NodePtr& step_node : child->children) {
                if (!step_node)
                    continue;
                if (!is_plain_name(step_node->name)) {
                    report(step_node->line, "step name " + quoted(step_node->name) + " of quest " + quoted(node.name) +
                                                " is not a plain name; the step is left out");
                    continue;
                }
                if (!seen_steps.insert(step_node->name).second)
                    report(step_node->line, "step " + quoted(step_node->name) + " of quest " + quoted(node.name) +
                                                " is given twice; the later one is used");
                // A step refused for its holder comes back null and is not stored. Otherwise the
                // assignment replaces an earlier step of the same name.
                if (SubQuestPtr step = read_sub_quest(*step_node, quest.get()))
                    quest->sub_quests()[step->name()] = step;
            }
        } else {
            report_unread_element(*child, node);
        }
    }
    // Runs after all children, since the attribute names steps before they have been read. A step
    // left out above is reported here as missing too; its name stays in the lists.
    for (const std::string& name : quest->initial_sub_quests())
        if (!quest->find_sub_quest(name))
            report(node.line,
                   "quest " + quoted(node.name) + " enables step " + quoted(name) + ", which it does not have");
    return quest;
}

SubQuestPtr QuestFileReader::read_sub_quest(const xml::Node& node, Quest* owner)
{
    check_attributes(node, {"holder", "header"});
    const std::string holder = narrow_attribute(node, "holder");
    // A step may have no holder, but a holder that is not a plain name drops the whole step,
    // because the record reader would fail on it.
    if (!holder.empty() && !is_plain_name(holder)) {
        report(node.line, "holder " + quoted(holder) + " of step " + quoted(node.name) +
                              " is not a plain name; the step is left out");
        return SubQuestPtr();
    }
    SubQuestPtr step = boost::make_shared<SubQuest>(owner, node.name);
    step->set_holder(holder);
    step->set_header(wide_attribute(node, "header"));
    bool has_dialog = false;
    for (const xml::NodePtr& child : node.children) {
        if (!child)
            continue;
        if (child->name == "dialog") {
            // Only a report: set_dialog below replaces the first dialog, and the two are not
            // merged.
            if (has_dialog)
                report(child->line, "second \"dialog\" in " + quoted(node.name) + "; the later one is used");
            has_dialog = true;
            // The step's own dialog starts at depth 0. The step's plain pointer goes down to every
            // question in it, including those in follow-ups.
            step->set_dialog(read_dialog(*child, step.get(), 0));
        } else if (child->name == "actions") {
            check_attributes(*child, {});
            read_elements(*child, step->actions());
        } else {
            report_unread_element(*child, node);
        }
    }
    return step;
}

QuestDialogPtr QuestFileReader::read_dialog(const xml::Node& node, SubQuest* owner, int depth)
{
    // Depth 16 is still read and 17 is not. The null result leaves the answer without a follow-up,
    // while the rest of the conversation is kept.
    if (depth > max_follow_up_depth) {
        report(node.line,
               "follow-up dialog nested deeper than " + std::to_string(max_follow_up_depth) + "; it is left out");
        return QuestDialogPtr();
    }
    check_attributes(node, {});
    QuestDialogPtr dialog = boost::make_shared<QuestDialog>();
    for (const xml::NodePtr& child : node.children) {
        if (!child)
            continue;
        QuestDialog::Entry entry;
        if (child->name == "phrase") {
            check_attributes(*child, {"talker", "text"});
            // A phrase has attributes only, so whatever is nested in it is reported and ignored.
            for (const xml::NodePtr& grandchild : child->children)
                if (grandchild)
                    report_unread_element(*grandchild, *child);
            entry.phrase = boost::make_shared<QuestDialogPhrase>();
            entry.phrase->talker = read_talker(*child);
            entry.phrase->text = wide_attribute(*child, "text");
        } else if (child->name == "question") {
            entry.question = read_question(*child, owner, depth);
        } else {
            report_unread_element(*child, node);
            // No entry is made, so an unknown element does not shift the numbers used for the text
            // keys: phrase, unknown, phrase become "phrase_1" and "phrase_2".
            continue;
        }
        dialog->entries().push_back(std::move(entry));
    }
    return dialog;
}

QuestDialogQuestionPtr QuestFileReader::read_question(const xml::Node& node, SubQuest* owner, int depth)
{
    check_attributes(node, {"talker", "text"});
    // Made with its step at once, because read_answer takes the step from the question for
    // follow-up dialogs.
    QuestDialogQuestionPtr question = boost::make_shared<QuestDialogQuestion>(owner);
    question->set_talker(read_talker(node));
    question->set_text(wide_attribute(node, "text"));
    for (const xml::NodePtr& child : node.children) {
        if (!child)
            continue;
        // The depth stays that of the surrounding dialog; read_answer raises it when it meets a
        // nested one.
        if (child->name == "answer")
            question->answers().push_back(read_answer(*child, question.get(), depth));
        else
            report_unread_element(*child, node);
    }
    return question;
}

// The owner must not be null, as a nested dialog asks it for the step.
QuestDialogAnswerPtr QuestFileReader::read_answer(const xml::Node& node, QuestDialogQuestion* owner, int depth)
{
    check_attributes(node, {"text"});
    QuestDialogAnswerPtr answer = boost::make_shared<QuestDialogAnswer>(owner);
    answer->set_text(wide_attribute(node, "text"));
    bool has_dialog = false;
    for (const xml::NodePtr& child : node.children) {
        if (!child)
            continue;
        if (child->name == "active_if") {
            check_attributes(*child, {});
            // Several "active_if" elements add up to one list, and so do several "actions"
            // elements, because read_elements appends.
            read_elements(*child, answer->active_if());
        } else if (child->name == "actions") {
            check_attributes(*child, {});
            read_elements(*child, answer->actions());
        } else if (child->name == "dialog") {
            if (has_dialog)
                report(child->line, "second \"dialog\" in " + quoted(node.name) + "; the later one is used");
            has_dialog = true;
            // Questions of the follow-up belong to the same step as this one, so their conditions
            // and actions reach the same quest.
            answer->set_dialog(read_dialog(*child, owner->owner(), depth + 1));
        } else {
            report_unread_element(*child, node);
        }
    }
    return answer;
}

// Adds one element for each child, in file order, and does not clear the list first. The order
// matters: actions run and conditions are tested in it.
void QuestFileReader::read_elements(const xml::Node& container, QuestElements& elements)
{
    // Condition and action elements keep every attribute: their vocabulary belongs to the game. Their own
    // children mean nothing.
    for (const xml::NodePtr& child : container.children) {
        if (!child)
            continue;
        QuestElement element;
        element.name = child->name;
        // Values stay text here; numbers and flags are only worked out when a getter of the
        // element is called.
        for (const auto& [name, attribute] : child->attributes)
            element.attributes[name] = wstring_to_ansi(attribute.value());
        elements.push_back(std::move(element));
    }
}

// A bad talker costs only the name, not the entry. It is emptied because a record accepts an empty
// talker, whereas any other name that is not plain would make the reading of the record fail.
std::string QuestFileReader::read_talker(const xml::Node& node)
{
    std::string talker = narrow_attribute(node, "talker");
    if (!talker.empty() && !is_plain_name(talker)) {
        report(node.line, "talker " + quoted(talker) + " is not a plain name; the entry keeps an empty talker");
        talker.clear();
    }
    return talker;
}

} // namespace oxlin::kite::quests
