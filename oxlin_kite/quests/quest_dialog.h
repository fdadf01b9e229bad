#pragma once
// The conversation of a quest step: phrases spoken by named talkers and questions whose answers the player picks.
// An answer can be hidden by conditions, run actions and lead to a follow-up conversation. The model holds no
// playing state: the dialog screen keeps the current entry and the chain of follow-ups, and calls play with it.
#include <cstddef>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "oxlin_kite/quests/quest_element.h"

namespace oxlin::kite::xml {
class XmlNodeReader;
} // namespace oxlin::kite::xml

namespace oxlin::kite::quests {

class SubQuest;
class QuestsEvents;
class QuestDialogQuestion;
class QuestDialogAnswer;
class QuestDialog;

using QuestDialogPtr = boost::shared_ptr<QuestDialog>;
using QuestDialogQuestionPtr = boost::shared_ptr<QuestDialogQuestion>;
using QuestDialogAnswerPtr = boost::shared_ptr<QuestDialogAnswer>;

// Follow-up conversations nest at most this deep (the step's own dialog is depth 0): a file's deeper dialog is
// left out, a record's fails the stream.
inline constexpr int max_follow_up_depth = 16;

struct QuestDialogPhrase {
    std::string talker;
    std::wstring text;
};
using QuestDialogPhrasePtr = boost::shared_ptr<QuestDialogPhrase>;

// Implemented by the page of the dialog screen.
class QuestDialogEvents {
public:
    virtual ~QuestDialogEvents() = default;
    virtual void on_phrase(const QuestDialogPhrase* phrase);
    virtual void on_question(const QuestDialogQuestion* question);
};

class QuestDialogAnswer {
public:
    explicit QuestDialogAnswer(QuestDialogQuestion* owner = nullptr) : owner_(owner) {}

    QuestDialogQuestion* owner() const { return owner_; }
    void set_owner(QuestDialogQuestion* owner) { owner_ = owner; }
    const std::wstring& text() const { return text_; }
    void set_text(const std::wstring& text) { text_ = text; }
    const QuestDialogPtr& dialog() const { return dialog_; }
    void set_dialog(const QuestDialogPtr& dialog) { dialog_ = dialog; }
    QuestElements& actions() { return actions_; }
    const QuestElements& actions() const { return actions_; }
    QuestElements& active_if() { return active_if_; }
    const QuestElements& active_if() const { return active_if_; }

    // The step whose conversation this answer belongs to, through its question; null when unowned.
    SubQuest* step() const;
    // Every condition of active_if holds, tested in order up to the first false one; built-in conditions are
    // answered by the owning step's quest, the others by the events. True when there are none.
    bool is_active(QuestsEvents& events) const;
    // Every action in order: the built-in ones with the owning step as the current step, the others to the events.
    void run_actions(QuestsEvents& events) const;

    // The record: u32 version 1, the follow-up flag and dialog, the actions, the conditions. A version 0 record
    // carries the text after its version.
    void write(io::OStream& stream) const;
    void read(io::IStream& stream, int depth);

private:
    QuestDialogQuestion* owner_;
    std::wstring text_;
    QuestDialogPtr dialog_;
    QuestElements actions_;
    QuestElements active_if_;
};

class QuestDialogQuestion {
public:
    explicit QuestDialogQuestion(SubQuest* owner = nullptr) : owner_(owner) {}

    // The step whose conversation this is, also inside a follow-up conversation.
    SubQuest* owner() const { return owner_; }
    void set_owner(SubQuest* owner) { owner_ = owner; }
    const std::string& talker() const { return talker_; }
    void set_talker(const std::string& talker) { talker_ = talker; }
    const std::wstring& text() const { return text_; }
    void set_text(const std::wstring& text) { text_ = text; }

    std::size_t answer_count() const { return answers_.size(); }
    // Callers check the index against answer_count first.
    const QuestDialogAnswerPtr& answer(std::size_t index) const { return answers_[index]; }
    std::vector<QuestDialogAnswerPtr>& answers() { return answers_; }
    const std::vector<QuestDialogAnswerPtr>& answers() const { return answers_; }

    // Its text from key's "text", each answer's from key + "/answer_<k>" (k from 1), and a follow-up dialog's
    // entries below that answer's key. Absent texts stay.
    void apply_texts(const xml::XmlNodeReader& document, const std::string& key);

    void write(io::OStream& stream) const;
    void read(io::IStream& stream, SubQuest* owner, int depth);

private:
    SubQuest* owner_;
    std::string talker_;
    std::wstring text_;
    std::vector<QuestDialogAnswerPtr> answers_;
};

class QuestDialog {
public:
    // Built from a file an entry holds one of the two; read from a record it may hold both or neither.
    struct Entry {
        QuestDialogPhrasePtr phrase;
        QuestDialogQuestionPtr question;
    };

    std::size_t size() const { return entries_.size(); }
    // Callers check the index against size first; null when the entry is of the other kind.
    const QuestDialogPhrasePtr& phrase(std::size_t index) const { return entries_[index].phrase; }
    const QuestDialogQuestionPtr& question(std::size_t index) const { return entries_[index].question; }
    std::vector<Entry>& entries() { return entries_; }
    const std::vector<Entry>& entries() const { return entries_; }

    // Shows the entry: its phrase, else its question, else nothing; an index at or past the end does nothing.
    void play(QuestDialogEvents& events, unsigned index) const;
    // Whether the first entry has no text (so that the step cannot be shown): a phrase with an empty text, a
    // question with an empty text, or a question whose first answer has an empty text.
    bool first_entry_lacks_text() const;

    // A phrase at index i takes key + "/phrase_<i + 1>" (all entries are counted); every question takes
    // key + "/question".
    void apply_texts(const xml::XmlNodeReader& document, const std::string& key);

    void write(io::OStream& stream) const;
    // Questions read are owned by owner; a depth beyond max_follow_up_depth fails the stream.
    void read(io::IStream& stream, SubQuest* owner, int depth = 0);

private:
    std::vector<Entry> entries_;
};

} // namespace oxlin::kite::quests
