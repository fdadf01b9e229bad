// The parts of the data lint that check names and what the code asks for by name: the sounds it plays, the
// playlists, the pictures it names by path, the cursors, and the manifest ids it looks up.
#include <algorithm>
#include <cctype>

#include "oxlin/utils/plain_names.h"
#include "tests/data/support/data_lint.h"
#include "tests/data/support/data_lint_detail.h"

namespace data_test {

using namespace detail;

// Hands each fixed name or playlist line to the data set and reports what it cannot find. A miss
// does not end the run, so one pass lists all the gaps. Only a playlist without text is given up
// early, and then the next one is still read.
void lint_sounds_and_music(DataSet& data)
{
    // The names carry neither folder nor extension: the loop below puts "data/sounds/" in front,
    // and resolve_sound gets the path without an extension. Nothing derives this list, so a sound
    // that code starts to play by name has to be added by hand. Spelling counts, as in
    // "bouquet_submited" and the hyphen of "turn-page", because the strings are passed on as they
    // stand.
    static const char* const sounds[] = {"bochka_buy",
                                         "bouquet_submited",
                                         "box_buy",
                                         "bug_attack",
                                         "bug_changing",
                                         "bug_die",
                                         "bug_hit",
                                         "day_end",
                                         "day_start",
                                         "flower_get",
                                         "flower_put",
                                         "helper_click",
                                         "helper_targets_bug",
                                         "helper_targets_pour",
                                         "helper_targets_product",
                                         "no_room",
                                         "no_water",
                                         "product_appear",
                                         "product_harvest",
                                         "ridge_install",
                                         "tick",
                                         "vegetation_buy",
                                         "vegetation_die",
                                         "vegetation_hunger",
                                         "vegetation_pour",
                                         "vegetation_sell",
                                         "vegetation_upgrade",
                                         "well_buy",
                                         "well_use",
                                         "whistle_to_helper",
                                         "buy_water",
                                         "buy_water_all",
                                         "level_up",
                                         "sell_all",
                                         "sell_one",
                                         "turn-page"};
    for (const char* sound : sounds)
        if (data.resolve_sound(std::string("data/sounds/") + sound).empty())
            data.miss(std::string("the sound data/sounds/") + sound + " is missing");
    for (const char* list : {"data/music/menu_list.txt", "data/music/game_list.txt"}) {
        // Called before the text is looked at, so it happens for a missing or empty playlist too.
        data.reference(list);
        const std::optional<std::string> text = data.read(list);
        // No value and an empty text are reported alike. The continue also keeps the code below
        // from dereferencing an optional that holds nothing.
        if (!text || text->empty()) {
            data.miss(std::string("the playlist ") + list + " is missing or empty");
            continue;
        }
        std::size_t start = 0;
        // Cuts the text by hand at each '\n'. With "a\nb\n" (4 characters) start goes 0, 2, 4 and
        // the loop ends, so a final newline does not produce an extra empty line. A blank line in
        // the middle is not skipped: it is looked up as an empty name.
        while (start < text->size()) {
            std::size_t end = text->find('\n', start);
            // The last line may lack a newline. Without this clamp, end + 1 would wrap from npos
            // to 0 and the loop would start over for ever.
            if (end == std::string::npos)
                end = text->size();
            std::string line = text->substr(start, end - start);
            // Playlists with Windows line ends leave a '\r' on each line, which would otherwise
            // become part of the file name and make the lookup fail.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!data.has(line))
                data.miss(std::string(list) + ": the line \"" + line + "\" names no file");
            data.reference(line);
            start = end + 1;
        }
    }
}

// First walks every file of the data set, then the names inside the XML documents, using the same
// plain check for both. The last part asks for particular bugs, plants and products by name, so
// renaming one of those in the data fails here.
void lint_names(DataSet& data)
{
    // Every part of a file's path (the last without its extension) is a plain lower-case name, as the localiser
    // and the texture cache lower-case and the quest framework admits.
    auto plain = [](const std::string& name) {
        // A name has to pass both tests: is_plain_name and the absence of upper-case letters. The
        // cast matters because std::isupper is undefined for a negative char, which a non-ASCII
        // byte can be.
        return oxlin::is_plain_name(name) && std::none_of(name.begin(), name.end(), [](char c) {
                   return std::isupper(static_cast<unsigned char>(c));
               });
    };
    for (const std::string& file : data.files()) {
        std::size_t start = 0;
        bool ok = true;
        // Checks the path part by part and stops at the first bad one, so a file is reported once
        // at most for its name. For "data/a.b.png" (12 characters) the parts are "data" (0 to 4)
        // and "a.b.png" (5 to 12); start then becomes 13 and the loop ends. Because of the <=, a
        // path ending in '/' still yields a last, empty part.
        while (ok && start <= file.size()) {
            // find returns npos when no slash is left; min turns that into the file's length,
            // which also marks this part as the last.
            const std::size_t end = std::min(file.find('/', start), file.size());
            std::string part = file.substr(start, end - start);
            // Only the last part loses its extension, and it is cut at the first dot: "a.b.png" is
            // checked as "a". A dot in a folder name stays in and is put to the check.
            if (end == file.size() && part.find('.') != std::string::npos)
                part.erase(part.find('.'));
            ok = plain(part);
            start = end + 1;
        }
        if (!ok)
            data.miss(file + ": not a lower-case plain name");
        // Independent of the name check, so one file can be reported for both. A file that cannot
        // be read counts as an empty string, so its size of 0 is reported here as well.
        if (file.ends_with(".psi") && data.read(file).value_or("").size() != 128)
            data.miss(file + ": a particle description is not 128 bytes");
    }
    // Kind and item names become parts of paths too.
    for (const auto& [doc, path] : {std::pair<const char*, const char*>{"xml/vegetation.xml", "root/vegetations"},
                                    {"xml/product.xml", "root/products"},
                                    {"xml/bugs.xml", "root/bugs"}})
        for (const std::string& name : children_names(data.document(doc).first_element_by_path(path)))
            if (!plain(name))
                data.miss(std::string(doc) + ": the name \"" + name + "\" is not a lower-case plain name");
    // These paths start at the document itself, without the "root/" used for the other documents.
    for (const char* group : {"weapons", "items/wells", "items/upgrade_vira_items"})
        for (const std::string& name :
             children_names(data.document("xml/locations/items.xml").first_element_by_path(group)))
            if (!plain(name))
                data.miss("xml/locations/items.xml: the name \"" + name + "\" is not a lower-case plain name");
    // If the element is absent, pugixml gives a null node whose children are null too, so each
    // required bug is then reported and nothing crashes.
    const pugi::xml_node bugs = data.document("xml/bugs.xml").first_element_by_path("root/bugs");
    for (const char* required : {"snail", "caterpillar", "moth"})
        if (!bugs.child(required))
            data.miss(std::string("xml/bugs.xml: the required bug ") + required + " is missing");
    // A missing caterpillar or attribute reads as "", which differs from "moth", so a missing
    // caterpillar brings this message besides the one above. The std::string makes the comparison
    // go by content, not by pointer.
    if (std::string(bugs.child("caterpillar").attribute("reincorn").value()) != "moth")
        data.miss("xml/bugs.xml: the caterpillar does not turn into the moth");
    const pugi::xml_node vegetations = data.document("xml/vegetation.xml").first_element_by_path("root/vegetations");
    // A result of -1 counts as no upgrade, while any other number, 0 included, passes. The node is
    // tested first, so to_int is asked only about an existing romashka.
    if (!vegetations.child("romashka") || to_int(vegetations.child("romashka"), "upgrade", -1) == -1)
        data.miss("xml/vegetation.xml: no romashka that upgrades");
    if (!data.document("xml/product.xml").first_element_by_path("root/products/p_romashka_1"))
        data.miss("xml/product.xml: no p_romashka_1");
}

// Checks two kinds of names: paths resolved to files (pictures, buttons, backgrounds, cursors) and
// ids looked up in the manifest. The image ids are collected from a fixed list and from the game
// data, then compared in one loop near the end.
void lint_code_paths(DataSet& data)
{
    // Pictures the code names by path.
    static const char* const pictures[] = {"data/bugs/helper/attack_icon",
                                           "data/bugs/helper/pour_icon",
                                           "data/bugs/helper/product_icon",
                                           "data/game/bouquets/bouquets_back",
                                           "data/game/global_map/global_map_back",
                                           "data/main_menu/dialog_roll",
                                           "data/game/game_menu",
                                           "data/game/level_up/exp_progress",
                                           "data/game/level_up/girl_highlight",
                                           "data/game/level_up/glass",
                                           "data/game/level_up/helper_highlight",
                                           "data/game/level_up/level_up_back",
                                           "data/game/level_up/overed",
                                           "data/game/level_up/progress",
                                           "data/game/level_up/selected",
                                           "data/game/level_up/special_skills/paper_sheet",
                                           "data/game/level_up/special_skills/progress_back",
                                           "data/game/pause_back",
                                           "data/game/stat_control",
                                           "data/highscores/highscores_background",
                                           "data/ipad/vote_screen/vote_screen",
                                           "data/main_menu/first_comics",
                                           "data/main_menu/logo",
                                           "data/main_menu/main_menu_background",
                                           "data/options/background",
                                           "data/select_user/new_user",
                                           "data/select_user/select_user"};
    for (const char* picture : pictures)
        if (data.resolve_image(picture).empty())
            data.miss(std::string("the picture ") + picture + " the code shows is missing");
    // A button is resolved as a set, so the message gives the common path and not which of its
    // pictures is absent.
    for (const char* buttons : {"data/buttons/back", "data/ipad/vote_screen/vote", "data/ipad/vote_screen/close"})
        if (!data.resolve_button(buttons))
            data.miss(std::string("the button pictures ") + buttons + " are missing");
    // Each location needs a background in both folders, so a new entry in locations calls for two
    // pictures.
    for (const char* location : locations)
        for (const char* folder : {"data/game/farms/", "data/game/towns/"})
            if (data.resolve_image(folder + std::string(location)).empty())
                data.miss(std::string("the background ") + folder + location + " is missing");
    // The cursors, and each weapon's own.
    std::vector<std::string> cursors = {"normal", "gather_product", "select", "select_helper", "pour", "attack",
                                        "buy",    "sell",           "talk"};
    // A weapon's element name doubles as its cursor's file name, so adding a weapon to the items
    // document also requires a picture under data/cursors/.
    for (const std::string& weapon : children_names(data.document("xml/locations/items.xml").child("weapons")))
        cursors.push_back(weapon);
    for (const std::string& cursor : cursors)
        if (data.resolve_image("data/cursors/" + cursor).empty())
            data.miss("the cursor data/cursors/" + cursor + " is missing");
    // What the code asks the skin for by manifest id: fonts, and the farm's pictures of every kind.
    std::map<std::string, std::set<std::string>> ids = manifest_ids(data);
    // A list box, an edit box and a slider cannot be made without their font or thumb.
    for (const char* font :
         {"root/font/default", "root/font/buy_vegetation", "root/credits/font", "root/button/normal/font",
          "root/loading/font", "root/shop_large/font", "root/shop_medium/font", "root/time/font", "root/quests/font",
          "root/select_user/list_box/font", "root/new_user/edit/font"})
        if (!ids["Font"].count(font))
            data.miss(std::string("xml/resource.xml: no font ") + font);
    // These ids are fixed in code; the loops below append those built from the game data. The
    // vector does not remove duplicates, so an id used by several locations or bugs is looked up
    // once for each use.
    std::vector<std::string> images = {"root/loading/progress",
                                       "root/obstacles/ridge_00",
                                       "root/whether_time_ctrl/normal",
                                       "root/whether_time_ctrl/sun",
                                       "root/whether_time_ctrl/rain",
                                       "root/waterpot",
                                       "root/whether_time_ctrl/back",
                                       "root/whether_time_ctrl/fore",
                                       "root/whether_time_ctrl/small_back",
                                       "root/whether_time_ctrl/small_fore",
                                       "root/whether_time_ctrl/pointer",
                                       "root/options/music_volume/thumb",
                                       "root/options/sound_volume/thumb"};
    for (const std::string& v :
         children_names(data.document("xml/vegetation.xml").first_element_by_path("root/vegetations")))
        images.push_back("root/shop_items/" + v);
    // The items attribute holds a list, and each entry needs a quest icon: an entry "x" asks for
    // "root/quest_items/x".
    for (const std::string& bug : children_names(data.document("xml/bugs.xml").first_element_by_path("root/bugs")))
        for (const std::string& item : split_list(data.document("xml/bugs.xml")
                                                      .first_element_by_path(("root/bugs/" + bug).c_str())
                                                      .attribute("items")
                                                      .value()))
            images.push_back("root/quest_items/" + item);
    for (const char* location : locations) {
        // A location lacking vira or one of the storages gives null nodes, whose slot ranges are
        // empty, so it adds no ids.
        const pugi::xml_node vira = data.document(std::string("xml/locations/") + location + ".xml").child("vira");
        // Each slot needs three pictures under the name in its object attribute: object="a" asks
        // for "root/water_storage/a/barrel", "/water" and "/mask". Product slots below follow the
        // same scheme with other part names.
        for (pugi::xml_node slot : vira.child("water_storage").children("slot"))
            for (const char* part : {"/barrel", "/water", "/mask"})
                images.push_back("root/water_storage/" + std::string(slot.attribute("object").value()) + part);
        for (pugi::xml_node slot : vira.child("product_storage").children("slot"))
            for (const char* part : {"/storage", "/content", "/mask"})
                images.push_back("root/product_storage/" + std::string(slot.attribute("object").value()) + part);
    }
    // Separate from the shop icons above: each plant needs an id under both "root/shop_items/" and
    // "root/vegetations/".
    for (const std::string& v :
         children_names(data.document("xml/vegetation.xml").first_element_by_path("root/vegetations")))
        images.push_back("root/vegetations/" + v);
    // A product shows its shop icon in the stores and the statistics panel.
    for (const std::string& p :
         children_names(data.document("xml/product.xml").first_element_by_path("root/products"))) {
        // For p_romashka_1 this asks for "root/products/p_romashka_1" and, on the next line,
        // "root/shop_items/p_romashka_1".
        images.push_back("root/products/" + p);
        images.push_back("root/shop_items/" + p);
    }
    // Runs only once all the ids are gathered. If the manifest has no "Image" kind, operator[]
    // creates an empty set and every id is reported; this insertion is also why ids cannot be
    // const.
    for (const std::string& image : images)
        if (!ids["Image"].count(image))
            data.miss("xml/resource.xml: no image " + image);
    // The options' volume preview plays as music (the ".ogg" of the path) and as an effect.
    const std::string slider = value_at(data.document(skin_doc), "root/sounds/slider/@path");
    // The empty test comes first so that a missing value is not looked up as "data/.ogg". A value
    // "x" leads to "data/x.ogg", which is referenced only when it exists.
    if (slider.empty() || !data.has("data/" + slider + ".ogg"))
        data.miss("xml/en/skin_en.xml: root/sounds/slider names no .ogg file (\"" + slider + "\")");
    else
        data.reference("data/" + slider + ".ogg");
}

} // namespace data_test
