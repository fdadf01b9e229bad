/*
 * Plays, tests and stores the conversation of a step as a tree: a dialog holds entries, a question
 * in an entry holds answers, and an answer may hold a follow-up dialog. Writing and reading walk
 * this tree in the same field order, so a change to one side needs the same change on the other.
 * Reading hands the step down to each question, and answers later reach their quest through that
 * pointer to test conditions and run actions. Texts are not written; apply_texts fills them after
 * reading, with keys built from the place in the tree.
 */
#include "oxlin_kite/quests/quest_dialog.h"

#include <cstdint>

#include <boost/make_shared.hpp>

#include "oxlin/io/stream.h"
#include "oxlin_kite/quests/quest.h"
#include "kite_base/xml/xml_node_reader.h"
#include "oxlin/utils/plain_names.h"

namespace oxlin::kite::quests {

namespace {

// Phrase and answer records no longer carry their texts: those come from the language document.
constexpr std::uint32_t text_free_version = 1;

void write_flag(io::OStream& stream, bool flag) { stream.write_pod(static_cast<std::uint8_t>(flag ? 1 : 0)); }

// Any nonzero byte counts as set. A failed read answers false, so the caller skips the optional
// part and the failure stays in the stream's state.
bool read_flag(io::IStream& stream)
{
    std::uint8_t flag = 0;
    stream.read_pod(flag);
    return stream.good() && flag != 0;
}

void write_phrase(io::OStream& stream, const std::string& talker)
{
    stream.write_pod(text_free_version);
    io::write_chars(stream, talker);
}

// A talker becomes part of a skin path, so a record naming anything else is refused.
void read_phrase(io::IStream& stream, std::string& talker, std::wstring& text)
{
    // Starting from the version without a text means that a version left unset by a failed read
    // does not ask for one.
    std::uint32_t version = text_free_version;
    stream.read_pod(version);
    io::read_string(stream, talker);
    if (version == 0)
        io::read_wstring(stream, text);
    // An empty talker is accepted. The state is tested first because the name means nothing after
    // a failed read.
    if (stream.good() && !talker.empty() && !is_plain_name(talker))
        stream.add_state(io::state_failed);
}

void apply_text(const xml::XmlNodeReader& document, const std::string& key, std::wstring& text)
{
    document.read_attribute(key, "text", text);
}

} // namespace

void QuestDialogEvents::on_phrase(const QuestDialogPhrase*) {}

void QuestDialogEvents::on_question(const QuestDialogQuestion*) {}

// Null also when the question itself has no step, so callers test the result.
SubQuest* QuestDialogAnswer::step() const { return owner_ ? owner_->owner() : nullptr; }

bool QuestDialogAnswer::is_active(QuestsEvents& events) const
{
    SubQuest* owning_step = step();
    const Quest* quest = owning_step ? owning_step->owner() : nullptr;
    for (const QuestElement& condition : active_if_) {
        bool result = false;
        // The return value tells whether the quest knows the condition, and the answer is in
        // result. A built-in condition that is false is therefore not asked of the events again;
        // without a quest every condition goes to them.
        if (!quest || !quest->check_builtin_condition(condition, result))
            result = events.check_condition(condition);
        if (!result)
            return false;
    }
    return true;
}

void QuestDialogAnswer::run_actions(QuestsEvents& events) const
{
    // Looked up once, before any action runs, and used for the whole list.
    SubQuest* owning_step = step();
    // A copy: an action may change what this answer's owners hold.
    const QuestElements actions = actions_;
    for (const QuestElement& action : actions)
        if (!owning_step || !owning_step->apply_builtin_action(events, action))
            events.on_action(action);
}

void QuestDialogAnswer::write(io::OStream& stream) const
{
    stream.write_pod(text_free_version);
    // The flag tells the reader whether a dialog record follows; without it the actions could not
    // be found.
    write_flag(stream, dialog_ != nullptr);
    if (dialog_)
        dialog_->write(stream);
    write_elements(stream, actions_);
    write_elements(stream, active_if_);
}

void QuestDialogAnswer::read(io::IStream& stream, int depth)
{
    std::uint32_t version = text_free_version;
    stream.read_pod(version);
    // From version 1 on no text is in the record, and text_ keeps the value it had.
    if (version == 0)
        io::read_wstring(stream, text_);
    // Cleared first, so that an answer read again from a record without a follow-up does not keep
    // its old one.
    dialog_.reset();
    if (read_flag(stream)) {
        QuestDialogPtr follow_up = boost::make_shared<QuestDialog>();
        // step() already works here because the question sets its owner before it reads its
        // answers. Only this call raises the depth: the step's dialog is 0, its answers' dialogs
        // are 1, and 17 is the first depth refused.
        follow_up->read(stream, step(), depth + 1);
        if (stream.good())
            dialog_ = follow_up;
    }
    read_elements(stream, actions_);
    read_elements(stream, active_if_);
}

void QuestDialogQuestion::apply_texts(const xml::XmlNodeReader& document, const std::string& key)
{
    apply_text(document, key, text_);
    for (std::size_t k = 0; k < answers_.size(); ++k) {
        QuestDialogAnswer* answer = answers_[k].get();
        if (!answer)
            continue;
        // The number is the place in the list plus one, and a null answer still uses up its
        // number. With the key "a/question", the second answer takes "a/question/answer_2", and
        // the first phrase of its follow-up takes "a/question/answer_2/phrase_1".
        const std::string answer_key = key + "/answer_" + std::to_string(k + 1);
        // Starts as the present text, so that setting it back changes nothing when the document
        // has none.
        std::wstring text = answer->text();
        apply_text(document, answer_key, text);
        answer->set_text(text);
        if (answer->dialog())
            answer->dialog()->apply_texts(document, answer_key);
    }
}

void QuestDialogQuestion::write(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    write_phrase(stream, talker_);
    // Null answers are not written, so they must not be counted either, or the reader would expect
    // records that are not there.
    std::uint32_t count = 0;
    for (const QuestDialogAnswerPtr& answer : answers_)
        count += answer ? 1 : 0;
    stream.write_pod(count);
    for (const QuestDialogAnswerPtr& answer : answers_)
        if (answer && stream.good())
            answer->write(stream);
}

void QuestDialogQuestion::read(io::IStream& stream, SubQuest* owner, int depth)
{
    // Must come before the answers are read: they find the step for their follow-up dialogs
    // through this pointer.
    owner_ = owner;
    answers_.clear();
    std::uint32_t version = 0;
    stream.read_pod(version);
    read_phrase(stream, talker_, text_);
    std::uint32_t count = 0;
    if (!stream.read_pod(count).good())
        return;
    // Testing the stream on each round ends the loop early when a damaged count is larger than the
    // data.
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        // The answer keeps a plain pointer to this question, so the question must outlive it and
        // stay at its address.
        QuestDialogAnswerPtr answer = boost::make_shared<QuestDialogAnswer>(this);
        answer->read(stream, depth);
        if (stream.good())
            answers_.push_back(answer);
    }
}

void QuestDialog::play(QuestDialogEvents& events, unsigned index) const
{
    if (index >= entries_.size())
        return;
    const Entry& entry = entries_[index];
    if (entry.phrase)
        events.on_phrase(entry.phrase.get());
    else if (entry.question)
        events.on_question(entry.question.get());
}

bool QuestDialog::first_entry_lacks_text() const
{
    // A dialog without entries does not count as lacking text, nor does a first entry that holds
    // neither kind.
    if (entries_.empty())
        return false;
    const Entry& first = entries_.front();
    if (first.phrase)
        return first.phrase->text.empty();
    if (!first.question)
        return false;
    const QuestDialogQuestion& question = *first.question;
    if (question.text().empty())
        return true;
    // Only the first answer is looked at. A question without answers, or with a null first one,
    // passes on its own text.
    return question.answer_count() > 0 && question.answer(0) && question.answer(0)->text().empty();
}

void QuestDialog::apply_texts(const xml::XmlNodeReader& document, const std::string& key)
{
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        // The number counts questions too: phrase, question, phrase take "phrase_1", "question"
        // and "phrase_3".
        if (entry.phrase)
            apply_text(document, key + "/phrase_" + std::to_string(i + 1), entry.phrase->text);
        else if (entry.question)
            entry.question->apply_texts(document, key + "/question");
    }
}

void QuestDialog::write(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    stream.write_pod(static_cast<std::uint32_t>(entries_.size()));
    for (const Entry& entry : entries_) {
        if (!stream.good())
            return;
        stream.write_pod(std::uint32_t{0});
        // Both flags are written for each entry, since an entry read from a record may hold both
        // kinds or neither.
        write_flag(stream, entry.phrase != nullptr);
        if (entry.phrase)
            write_phrase(stream, entry.phrase->talker);
        write_flag(stream, entry.question != nullptr);
        if (entry.question)
            entry.question->write(stream);
    }
}

void QuestDialog::read(io::IStream& stream, SubQuest* owner, int depth)
{
    // Emptied before the depth test, so a refused dialog holds no entries from before.
    entries_.clear();
    if (depth > max_follow_up_depth) {
        stream.add_state(io::state_failed);
        return;
    }
    std::uint32_t version = 0;
    stream.read_pod(version);
    std::uint32_t count = 0;
    if (!stream.read_pod(count).good())
        return;
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        std::uint32_t entry_version = 0;
        stream.read_pod(entry_version);
        Entry entry;
        if (read_flag(stream)) {
            entry.phrase = boost::make_shared<QuestDialogPhrase>();
            read_phrase(stream, entry.phrase->talker, entry.phrase->text);
        }
        if (read_flag(stream)) {
            entry.question = boost::make_shared<QuestDialogQuestion>(owner);
            // The depth is passed on unchanged, because a question belongs to the dialog it stands
            // in.
            entry.question->read(stream, owner, depth);
        }
        // An entry cut short by a failure is dropped; the complete ones before it stay.
        if (stream.good())
            entries_.push_back(std::move(entry));
    }
}

} // namespace oxlin::kite::quests
