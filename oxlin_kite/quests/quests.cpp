/*
 * Fills, updates and saves a set of quests kept in one map by name. Definitions come from the
 * quest document through a QuestFileReader. Headers and dialog texts are then laid over them by
 * apply_texts, which looks up only quests already in the set and so has to run after they are
 * there. A saved set comes back through read, which replaces the whole map, so that a later load
 * can hand each restored quest's progress to its new definition.
 */
#include "oxlin_kite/quests/quests.h"

#include <cstdint>

#include <boost/make_shared.hpp>

#include "oxlin/core/log.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/quests/quest_file.h"
#include "kite_base/xml/xml_node_reader.h"

namespace oxlin::kite::quests {

namespace {

void log_reports(const std::vector<std::string>& reports)
{
    for (const std::string& line : reports)
        warning_log << line << std::endl;
}

} // namespace

std::vector<std::string> Quests::load(const std::string& path)
{
    // Emptied before the first return, so that a missing document does not leave the failure text
    // of an earlier load behind.
    load_failure_.clear();
    xml::XmlNodeReader document;
    if (!document.load(path))
        return {};
    QuestFileReader reader(path);
    // Half a quest could lose its conditions and be enabled at once: a broken file changes nothing.
    if (const xml::ParseFailure& failure = document.last_failure()) {
        load_failure_ = "line " + std::to_string(failure.line) + ": XML syntax error: " + failure.text;
        reader.report(failure.line, "XML syntax error: " + failure.text + "; nothing is loaded");
        log_reports(reader.reports());
        return reader.reports();
    }
    const xml::NodePtr top = document.find_node("quests");
    if (!top) {
        const int line = document.nodes().empty() || !document.nodes().front() ? 1 : document.nodes().front()->line;
        reader.report(line, "no top element \"quests\"");
        log_reports(reader.reports());
        return reader.reports();
    }
    for (const QuestPtr& quest : reader.read_quests(*top, this)) {
        // The old quest has to be read before insert, which drops the map's reference to it. A
        // name given twice passes its state along: the second quest takes it from the first, which
        // is in the map by then.
        if (const Quest* old = find(quest->name()))
            quest->take_state(*old);
        insert(quest);
    }
    log_reports(reader.reports());
    return reader.reports();
}

std::vector<std::string> Quests::apply_texts(const std::string& text_path, const std::string& prefix)
{
    xml::XmlNodeReader document;
    if (!document.load(text_path))
        return {};
    if (const xml::ParseFailure& failure = document.last_failure()) {
        QuestFileReader reader(text_path);
        reader.report(failure.line, "XML syntax error: " + failure.text + "; no quest texts are taken");
        log_reports(reader.reports());
        return reader.reports();
    }
    // With prefix "town", quest "q" and step "s" the step's key is "town/quests/q/sub_quests/s";
    // an empty prefix gives "quests/q" without a leading slash.
    const std::string base = prefix + (prefix.empty() ? "" : "/") + "quests/";
    for (const auto& [name, quest] : quests_) {
        if (!quest)
            continue;
        const std::string quest_key = base + name;
        std::wstring text = quest->header();
        if (document.read_attribute(quest_key, "header", text))
            quest->set_header(text);
        for (const auto& [step_name, step] : quest->sub_quests()) {
            if (!step)
                continue;
            const std::string step_key = quest_key + "/sub_quests/" + step_name;
            text = step->header();
            if (document.read_attribute(step_key, "header", text))
                step->set_header(text);
            if (step->dialog())
                step->dialog()->apply_texts(document, step_key + "/dialog");
        }
    }
    return {};
}

void Quests::update(QuestsEvents& events)
{
    // Held here, so that a quest stays alive while the events act on the set.
    std::vector<QuestPtr> quests;
    quests.reserve(quests_.size());
    for (const auto& [name, quest] : quests_)
        if (quest)
            quests.push_back(quest);
    // A quest that the events insert waits for the next update; one they replace still gets its
    // turn in this pass.
    for (const QuestPtr& quest : quests)
        quest->update(events);
}

Quest* Quests::find(const std::string& name) const
{
    const auto it = quests_.find(name);
    return it == quests_.end() ? nullptr : it->second.get();
}

bool Quests::all_finished() const
{
    for (const auto& [name, quest] : quests_)
        if (quest && name != "open_all_locations" && quest->status() == QuestStatus::none &&
            !quest->initial_sub_quests().empty())
            return false;
    return true;
}

void Quests::insert(const QuestPtr& quest)
{
    if (!quest)
        return;
    quest->set_owner(this);
    quests_[quest->name()] = quest;
}

void Quests::write(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    // Null entries are not written, so the count leaves them out too; otherwise read would expect
    // more records than follow.
    std::uint32_t count = 0;
    for (const auto& [name, quest] : quests_)
        count += quest ? 1 : 0;
    stream.write_pod(count);
    for (const auto& [name, quest] : quests_) {
        if (!stream.good())
            return;
        if (quest)
            quest->write(stream);
    }
}

void Quests::read(io::IStream& stream)
{
    std::uint32_t version = 0;
    stream.read_pod(version);
    // The set is emptied first and the records gather in a separate map, so an early return leaves
    // no quests at all.
    quests_.clear();
    QuestMap read;
    std::uint32_t count = 0;
    if (!stream.read_pod(count).good())
        return;
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        QuestPtr quest = boost::make_shared<Quest>(this);
        quest->read(stream);
        if (!stream.good())
            return;
        read[quest->name()] = quest;
        info_log << quest->name() << (quest->status() == QuestStatus::done ? " done" : " in progress") << std::endl;
    }
    quests_.swap(read);
}

} // namespace oxlin::kite::quests
