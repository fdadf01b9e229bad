// The part of the data lint that follows the towns' quest files as the town screen and the quest manager do:
// each file loads without a report and takes its texts from the language document; each holder has its picture,
// its large picture and its name; each talker has a picture; and every name an action or condition carries (an
// item, a quest item, a vegetation, a location, a pests key, a mark, a quest or a step) is one the game knows. A
// name the game does not know is silently ignored at run time, so a typo would only show as a story that stalls.
#include <functional>
#include <map>
#include <set>

#include "oxlin_kite/quests/quests.h"
#include "oxlin/utils/plain_names.h"
#include "tests/data/support/data_lint.h"
#include "tests/data/support/data_lint_detail.h"

namespace data_test {

using namespace detail;
namespace quests = oxlin::kite::quests;

namespace {

constexpr const char* texts_doc = "xml/en/en.xml";
constexpr const char* language_doc = "xml/properties_en.xml";

// What the quest framework carries out itself, and what the game's quest manager answers and carries out; any
// other element name is dropped without a word.
const std::set<std::string> known_conditions = {"quest_status", "have_items", "day_delay", "have_mark",
                                                "have_empty_ridge"};
const std::set<std::string> known_actions = {"enable_sub_quest",
                                             "disable_sub_quest",
                                             "next_sub_quest",
                                             "open_next_sub_quest",
                                             "set_detail",
                                             "set_quest_status",
                                             "enable_bug_item",
                                             "reset_bug_item",
                                             "add_items",
                                             "remove_items",
                                             "set_money",
                                             "set_pests_key",
                                             "enable_vira",
                                             "enable_town",
                                             "disable_vira",
                                             "disable_town",
                                             "store_state",
                                             "restore_state",
                                             "set_mark",
                                             "reset_mark",
                                             "enable_helper",
                                             "disable_helper",
                                             "clear_bouquets",
                                             "remove_all_vegetations",
                                             "remove_vegetation",
                                             "add_vegetation",
                                             "enable_buy_vegetation",
                                             "disable_buy_vegetation",
                                             "remove_well",
                                             "add_well",
                                             "enable_buy_well",
                                             "enable_buy_water",
                                             "enable_manual_work",
                                             "set_max_barrels",
                                             "set_barrels",
                                             "set_max_boxes",
                                             "set_boxes",
                                             "set_ridges"};
// Marks the game's own code sets.
const std::set<std::string> code_marks = {"highscored", "all_quests_done", "first_vegetation"};

// The names the game resolves, gathered once from the tables.
struct KnownNames {
    std::set<std::string> items;     // what the item creator makes, and "money"
    std::set<std::string> bug_items; // quest items some bug drops
    std::set<std::string> vegetations;
    std::set<std::string> marks; // set by a quest, the day schedule or the code
};

// One element met in a quest file, with where it stands.
struct Element {
    const quests::QuestElement* element;
    const quests::Quest* quest;
    std::string where;
    bool condition;
};

// A text the dialog shows, with its talker (none for an answer).
using DialogEntry = std::function<void(const std::string* talker, const std::wstring& text, const std::string& at)>;

struct QuestFile {
    std::string location;
    std::string path;
    std::unique_ptr<quests::Quests> set;
    std::vector<Element> elements;
};

void collect_dialog(const quests::QuestDialog& dialog, const quests::Quest* quest, const std::string& where,
                    std::vector<Element>& out, const DialogEntry& entry)
{
    int n = 0;
    for (const quests::QuestDialog::Entry& e : dialog.entries()) {
        const std::string at = where + " entry " + std::to_string(++n);
        if (e.phrase)
            entry(&e.phrase->talker, e.phrase->text, at + " (phrase)");
        if (!e.question)
            continue;
        entry(&e.question->talker(), e.question->text(), at + " (question)");
        int a = 0;
        for (const quests::QuestDialogAnswerPtr& answer : e.question->answers()) {
            if (!answer)
                continue;
            const std::string answer_at = at + " answer " + std::to_string(++a);
            entry(nullptr, answer->text(), answer_at);
            for (const quests::QuestElement& c : answer->active_if())
                out.push_back({&c, quest, answer_at, true});
            for (const quests::QuestElement& action : answer->actions())
                out.push_back({&action, quest, answer_at, false});
            if (answer->dialog())
                collect_dialog(*answer->dialog(), quest, answer_at, out, entry);
        }
    }
}

KnownNames known_names(DataSet& data, const std::vector<QuestFile>& files)
{
    KnownNames known;
    known.vegetations = children_names(data.document("xml/vegetation.xml").first_element_by_path("root/vegetations"));
    known.items = known.vegetations;
    for (const std::string& p : children_names(data.document("xml/product.xml").first_element_by_path("root/products")))
        known.items.insert(p);
    const pugi::xml_document& items = data.document("xml/locations/items.xml");
    for (const char* group : {"weapons", "items/wells", "items/upgrade_vira_items"})
        for (const std::string& name : children_names(items.first_element_by_path(group)))
            known.items.insert(name);
    known.items.insert({"money", "water", "water_storage", "product_storage"});
    for (pugi::xml_node bug : data.document("xml/bugs.xml").first_element_by_path("root/bugs").children())
        for (const std::string& item : split_list(bug.attribute("items").value()))
            known.bug_items.insert(item);
    known.items.insert(known.bug_items.begin(), known.bug_items.end());

    known.marks = code_marks;
    const pugi::xml_node schedule = data.document(language_doc).first_element_by_path("root/set_mark_by_day");
    for (const std::string& mark : split_list(schedule.child("set").attribute("marks").value()))
        known.marks.insert(mark);
    for (const QuestFile& file : files)
        for (const Element& e : file.elements)
            if (!e.condition && e.element->name == "set_mark")
                if (std::string mark; e.element->get_string("mark", mark))
                    known.marks.insert(mark);
    return known;
}

// A picture the town screen asks for; a miss names who asked.
void need_picture(DataSet& data, const std::string& path, const std::string& where)
{
    if (data.resolve_image(path).empty())
        data.miss(where + ": the picture " + path + " is missing");
}

void check_element(DataSet& data, const QuestFile& file, const Element& e, const KnownNames& known,
                   const std::set<std::string>& wave_keys)
{
    const quests::Quest& quest = *e.quest;
    const quests::QuestElement& element = *e.element;
    const std::string where = file.path + " " + e.where + " <" + element.name + ">";
    const std::set<std::string>& names = e.condition ? known_conditions : known_actions;
    if (!names.count(element.name)) {
        data.miss(where + ": not " + (e.condition ? "a condition" : "an action") + " the game knows");
        return;
    }
    auto each = [&](const char* key, const std::set<std::string>& set, const std::string& what) {
        std::string list;
        if (!element.get_string(key, list)) {
            data.miss(where + ": no \"" + key + "\"");
            return;
        }
        for (const std::string& name : split_list(list))
            if (!set.count(name))
                data.miss(where + ": the " + what + " \"" + name + "\" is unknown");
    };
    static const std::set<std::string> item_elements = {"have_items", "add_items", "remove_items"};
    static const std::set<std::string> vegetation_elements = {"add_vegetation", "remove_vegetation",
                                                              "enable_buy_vegetation", "disable_buy_vegetation"};
    static const std::set<std::string> location_elements = {"enable_vira", "enable_town", "disable_vira",
                                                            "disable_town"};
    static const std::set<std::string> step_elements = {"enable_sub_quest", "next_sub_quest", "open_next_sub_quest"};
    std::set<std::string> locations_known(std::begin(locations), std::end(locations));
    std::set<std::string> steps;
    for (const auto& [name, step] : quest.sub_quests())
        steps.insert(name);

    if (item_elements.count(element.name)) {
        each("name", known.items, "item");
    } else if (element.name == "enable_bug_item" || element.name == "reset_bug_item") {
        each("item", known.bug_items, "quest item (dropped by a bug)");
    } else if (vegetation_elements.count(element.name)) {
        each("name", known.vegetations, "vegetation");
    } else if (location_elements.count(element.name)) {
        each("name", locations_known, "location");
    } else if (element.name == "set_pests_key") {
        each("key", wave_keys, "pests key (a wave key of " + file.location + ")");
    } else if (element.name == "have_mark") {
        each("mark", known.marks, "mark (which nothing sets)");
    } else if (step_elements.count(element.name)) {
        each("name", steps, "step of " + quest.name());
    } else if (element.name == "disable_sub_quest") {
        // An empty name is the current step.
        std::string name;
        if (element.get_string("name", name) && !name.empty() && !steps.count(name))
            data.miss(where + ": the step of " + quest.name() + " \"" + name + "\" is unknown");
    } else if (element.name == "quest_status") {
        std::set<std::string> quest_names;
        for (const auto& [name, q] : file.set->quests())
            quest_names.insert(name);
        each("name", quest_names, "quest");
    }
}

// What a location gives the player to do its errands with: the products of the plants its farm offers (its own
// set, the new game's seedlings and those its quests bring), and the quest items the bugs of its waves drop.
struct LocationGoods {
    std::set<std::string> products;
    std::set<std::string> bug_items;
};

LocationGoods location_goods(DataSet& data, const QuestFile& file)
{
    LocationGoods goods;
    std::set<std::string> plants;
    const pugi::xml_document& farm = data.document("xml/locations/" + file.location + ".xml");
    for (const std::string& name : split_list(value_at(farm, "vira/buy_vegetation_set/@vegetations")))
        plants.insert(name);
    for (const std::string& name :
         split_list(value_at(data.document(language_doc), "root/common/@vegetations_at_start")))
        plants.insert(name);
    for (const Element& e : file.elements)
        if (!e.condition && (e.element->name == "enable_buy_vegetation" || e.element->name == "add_vegetation"))
            if (std::string list; e.element->get_string("name", list))
                for (const std::string& name : split_list(list))
                    plants.insert(name);
    const pugi::xml_node table = data.document("xml/vegetation.xml").first_element_by_path("root/vegetations");
    // A plant that grows into another (a daisy into a great daisy) offers that one's products too.
    for (std::set<std::string> next = plants; !next.empty();) {
        std::set<std::string> grown;
        for (const std::string& plant : next)
            if (const std::string to = table.child(plant.c_str()).attribute("upgrade_to_vegetation").value();
                !to.empty() && plants.insert(to).second)
                grown.insert(to);
        next = std::move(grown);
    }
    for (const std::string& plant : plants) {
        const pugi::xml_node kind = table.child(plant.c_str());
        for (pugi::xml_node product : kind.child("products").children())
            goods.products.insert(product.attribute("product").value());
        for (pugi::xml_node node : kind.child("nodes").children())
            for (pugi::xml_node product : node.children())
                goods.products.insert(product.attribute("product").value());
    }
    const pugi::xml_node bugs = data.document("xml/bugs.xml").first_element_by_path("root/bugs");
    const pugi::xml_node waves =
        data.document("xml/properties.xml")
            .first_element_by_path(("root/locations/" + file.location + "/bug_arriver/waves").c_str());
    for (pugi::xml_node wave : waves.children())
        for (pugi::xml_node group : wave.children())
            for (std::string bug : split_list(group.attribute("bugs").value()))
                // A bug that turns into another drops that one's items too.
                for (int turns = 0; turns < 4 && !bug.empty(); ++turns) {
                    const pugi::xml_node kind = bugs.child(bug.c_str());
                    for (const std::string& item : split_list(kind.attribute("items").value()))
                        goods.bug_items.insert(item);
                    bug = kind.attribute("reincorn").value();
                }
    return goods;
}

// Every errand asks only for what its location gives: a product some offered plant grows, a quest item a bug of
// its waves drops after a quest of the town asked for it.
void check_errands(DataSet& data, const QuestFile& file, const KnownNames& known)
{
    const LocationGoods goods = location_goods(data, file);
    std::set<std::string> asked_items;
    for (const Element& e : file.elements)
        if (!e.condition && e.element->name == "enable_bug_item")
            if (std::string item; e.element->get_string("item", item))
                asked_items.insert(item);
    const std::set<std::string> products =
        children_names(data.document("xml/product.xml").first_element_by_path("root/products"));
    for (const Element& e : file.elements) {
        std::string name;
        if (!e.condition || e.element->name != "have_items" || !e.element->get_string("name", name))
            continue;
        const std::string where = file.path + " " + e.where + " <have_items>";
        if (products.count(name) && !goods.products.count(name))
            data.miss(where + ": the product \"" + name + "\" grows on no plant " + file.location + " offers");
        if (known.bug_items.count(name)) {
            if (!goods.bug_items.count(name))
                data.miss(where + ": the quest item \"" + name + "\" is dropped by no bug of " + file.location);
            if (!asked_items.count(name))
                data.miss(where + ": no quest of " + file.location + " asks the bugs for \"" + name + "\"");
        }
    }
}

// Each location is opened, town and farm, by a quest of a town the player already reaches; the first is open from
// the start.
void check_reachable(DataSet& data, const std::vector<QuestFile>& files)
{
    std::set<std::string> reached = {"location_1"};
    std::map<std::string, std::set<std::string>> towns_opened, farms_opened;
    for (bool grew = true; grew;) {
        grew = false;
        for (const QuestFile& file : files) {
            if (!reached.count(file.location))
                continue;
            for (const Element& e : file.elements) {
                std::string list;
                if (e.condition || !e.element->get_string("name", list))
                    continue;
                for (const std::string& name : split_list(list)) {
                    if (e.element->name == "enable_town")
                        towns_opened[name].insert(file.location);
                    else if (e.element->name == "enable_vira")
                        farms_opened[name].insert(file.location);
                    if (!reached.count(name) && towns_opened.count(name) && farms_opened.count(name)) {
                        reached.insert(name);
                        grew = true;
                    }
                }
            }
        }
    }
    for (const QuestFile& file : files)
        if (!reached.count(file.location))
            data.miss(file.path + ": no quest of a town the player reaches opens both the town and the farm of " +
                      file.location);
}

} // namespace

// Long on purpose: the quest files read once, then each check over all of them in turn (every element first, so
// that a mark one town sets counts for another, then the waves and the first town's story).
void lint_quests(DataSet& data)
{
    std::vector<QuestFile> files;
    for (const char* location : locations) {
        const std::string path = std::string("xml/locations/") + location + "_quests.xml";
        if (!data.has(path))
            continue;
        data.document(path, false);
        QuestFile file{location, path, std::make_unique<quests::Quests>(), {}};
        for (const std::string& report : file.set->load(path))
            data.miss(report);
        for (const std::string& report : file.set->apply_texts(texts_doc, std::string("root/quests/") + location))
            data.miss(report);
        files.push_back(std::move(file));
    }

    // First every element of every file, so that a mark one town sets counts for another.
    const pugi::xml_document& language = data.document(language_doc);
    const pugi::xml_document& texts = data.document(texts_doc);
    for (QuestFile& file : files) {
        std::set<std::string> holders;
        for (const auto& [name, quest] : file.set->quests()) {
            if (!quest)
                continue;
            const std::string quest_at = "quest " + name;
            if (quest->header().empty())
                data.miss(file.path + " " + quest_at + ": no header text");
            for (const quests::QuestElement& c : quest->enable_conditions()) {
                file.elements.push_back({&c, quest.get(), quest_at, true});
            }
            for (const std::string& step : quest->initial_sub_quests())
                if (!quest->find_sub_quest(step))
                    data.miss(file.path + " " + quest_at + ": the first step \"" + step + "\" is not one of its steps");
            for (const auto& [step_name, step] : quest->sub_quests()) {
                if (!step)
                    continue;
                const std::string at = quest_at + " step " + step_name;
                if (step->holder().empty() || !oxlin::is_plain_name(step->holder()))
                    data.miss(file.path + " " + at + ": the holder \"" + step->holder() + "\" is not a plain name");
                else
                    holders.insert(step->holder());
                if (step->header().empty())
                    data.miss(file.path + " " + at + ": no header text");
                if (step->lacks_text())
                    data.miss(file.path + " " + at + ": its dialog has no text, so the quest never starts");
                for (const quests::QuestElement& action : step->actions()) {
                    file.elements.push_back({&action, quest.get(), at, false});
                }
                if (!step->dialog())
                    continue;
                collect_dialog(
                    *step->dialog(), quest.get(), at, file.elements,
                    [&](const std::string* talker, const std::wstring& text, const std::string& entry) {
                        if (text.empty())
                            data.miss(file.path + " " + entry + ": no text");
                        if (!talker)
                            return;
                        if (!oxlin::is_plain_name(*talker))
                            data.miss(file.path + " " + entry + ": the talker \"" + *talker + "\" is not a plain name");
                        else
                            need_picture(data, "data/game/towns/quests/talkers/" + *talker, file.path + " " + entry);
                    });
            }
        }
        // Each holder stands in the town with its picture and name, and is shown large when it offers a step.
        for (const std::string& holder : holders) {
            const std::string entry = "root/locations/" + file.location + "/quest_holders/" + holder;
            const std::string image = value_at(language, entry + "/@image");
            if (image.empty())
                data.miss(std::string(language_doc) + " " + entry + ": the holder has no image");
            else
                need_picture(data, "data/game/towns/quests/" + image, std::string(language_doc) + " " + entry);
            need_picture(data, "data/game/towns/quests/talkers/" + holder, file.path + " holder " + holder);
            if (value_at(texts, "root/characters/@" + holder).empty())
                data.miss(std::string(texts_doc) + ": no name for the holder " + holder + " at root/characters");
        }
    }

    const KnownNames known = known_names(data, files);
    bool win = false;
    for (const QuestFile& file : files) {
        std::set<std::string> wave_keys;
        const pugi::xml_node waves =
            data.document("xml/properties.xml")
                .first_element_by_path(("root/locations/" + file.location + "/bug_arriver/waves").c_str());
        for (pugi::xml_node wave : waves.children())
            wave_keys.insert(wave.attribute("key").value());
        for (const Element& e : file.elements) {
            check_element(data, file, e, known, wave_keys);
            std::string mark;
            win = win || (!e.condition && e.element->name == "set_mark" && e.element->get_string("mark", mark) &&
                          mark == "win");
        }
    }
    if (!files.empty() && !win)
        data.miss("no quest sets the mark \"win\", so the game cannot be won");
    check_reachable(data, files);
    for (const QuestFile& file : files)
        check_errands(data, file, known);

    // The first town's story: the helper comes from a quest open from the start, before the first farm day, and
    // one character offers two steps at once (the step chooser).
    for (const QuestFile& file : files) {
        if (file.location != "location_1")
            continue;
        bool helper = false, two_at_once = false;
        for (const Element& e : file.elements)
            helper =
                helper || (!e.condition && e.element->name == "enable_helper" && e.quest->enable_conditions().empty());
        for (const auto& [name, quest] : file.set->quests()) {
            std::map<std::string, int> offered;
            for (const std::string& step : quest ? quest->initial_sub_quests() : std::vector<std::string>())
                if (const quests::SubQuest* s = quest->find_sub_quest(step))
                    two_at_once = two_at_once || ++offered[s->holder()] > 1;
        }
        if (!helper)
            data.miss(file.path + ": no quest open from the start gives the helper (enable_helper)");
        if (!two_at_once)
            data.miss(file.path + ": no character offers two steps at once");
    }
}

} // namespace data_test
