// The part of the data lint that reads the game's documents against each other: the texts the game looks up, the
// properties, the tables, and the items beside the four locations. Each check is a few lines over documents read
// once.
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "game/vira/bonuses.h"
#include "tests/data/support/data_lint.h"
#include "tests/data/support/data_lint_detail.h"

namespace data_test {

using namespace detail;

// Long on purpose: the texts the game looks up (the title, the credit lines, then one list of paths), over one
// read of the text document.
void lint_texts(DataSet& data)
{
    // The document is read once and held by reference for the rest of the checks. Every check goes
    // through a path, and a text that is there but blank is reported just like one that is
    // missing, because both read as "".
    const pugi::xml_document& texts = data.document("xml/en/en.xml");
    if (value_at(texts, "root/app/@title").empty())
        data.miss("xml/en/en.xml: no window title at root/app/@title");
    // The credit lines are "root/credits/@t0", "@t1", ... up to the one that reads "%end%".
    const pugi::xml_node credits = texts.first_element_by_path("root/credits");
    // Stays false when the credits element itself is missing, since the loop then never runs, so
    // that case gets the same report as an unterminated list.
    bool ended = false;
    // A number with no attribute reads as "" and is stepped over, so a gap in the numbering does
    // not end the scan. With "%end%" at @t2 the loop tries 0, 1 and 2 and stops. The bound of
    // 10000 is what ends the loop when no line reads "%end%".
    for (int i = 0; i <= 10000 && !ended && credits; ++i)
        ended = std::string(credits.attribute(("t" + std::to_string(i)).c_str()).value()) == "%end%";
    if (!ended)
        data.miss("xml/en/en.xml: the credit lines do not end with %end%");
    // The list is kept by hand: a text that the code starts to look up is checked only once its
    // path stands here. Paths are written in full because they mix attributes of plain elements
    // with button labels.
    for (const char* text : {"root/credits/@back",
                             "root/publisher/@text",
                             "root/button/continue_game/@label",
                             "root/first_comics/@description",
                             "root/loading/@text",
                             "root/button/ok/@label",
                             "root/button/credits/@label",
                             "root/button/new_user/@label",
                             "root/button/delete/@label",
                             "root/button/cancel/@label",
                             "root/headers/@select_user",
                             "root/headers/@enter_new_user_name",
                             "root/options/@title",
                             "root/options/@music",
                             "root/options/@sound",
                             "root/options/@fullscreen",
                             "root/options/@custom_cursor",
                             "root/options/@game_warnings",
                             "root/headers/@highscore_header",
                             "root/headers/@highscore_player_header",
                             "root/headers/@highscore_day_header",
                             "root/headers/@highscore_money_header",
                             "root/highscores/@out_line",
                             "root/new_or_continue_game/@text",
                             "root/button/new_game/@label",
                             "root/button/return/@label",
                             "root/button/game_menu_back/@label",
                             "root/button/game_menu_options/@label",
                             "root/button/game_menu_exit/@label",
                             "root/button/cancel_day/@label",
                             "root/pause/@text"})
        if (value_at(texts, text).empty())
            data.miss(std::string("xml/en/en.xml: no text at ") + text);
    // Every button label the code sets.
    for (const char* button : {"back",
                               "buy",
                               "buy_barrel",
                               "buy_box",
                               "buy_ridge",
                               "buy_veg",
                               "buy_water",
                               "buy_water_all",
                               "buy_water_exit",
                               "buy_well",
                               "cancel",
                               "cancel_day",
                               "continue_game",
                               "credits",
                               "delete",
                               "game_adventure",
                               "game_menu",
                               "game_menu_back",
                               "game_menu_exit",
                               "game_menu_options",
                               "level_up",
                               "menu_exit",
                               "menu_highscores",
                               "new_game",
                               "new_user",
                               "no",
                               "ok",
                               "options",
                               "return",
                               "sell_veg",
                               "shop_button_buy_water",
                               "shop_button_sell_prod",
                               "shop_screen_vira",
                               "start_new_day",
                               "to_town_from_shop",
                               "town_to_global_map",
                               "tutorial_baloon_close",
                               "yes"})
        if (value_at(texts, std::string("root/button/") + button + "/@label").empty())
            data.miss(std::string("xml/en/en.xml: no label at root/button/") + button);
    // Every hint the code queues or shows: the text is "root/tutorial/@" + the hint's name.
    for (const char* hint : {"first_flower",
                             "first_vegetation",
                             "start_day_baloon",
                             "well_tt",
                             "sell_prod",
                             "buy_water",
                             "level_up",
                             "bug",
                             "game_quests_done",
                             "game_fin",
                             "flower",
                             "water",
                             "helper",
                             "full_bouquet",
                             "start_day",
                             "town_talker",
                             "town_talker_large",
                             "first_no_room",
                             "first_no_water",
                             "first_vegetation_dead",
                             "bouquet_take_flower",
                             "bouquet_take_pointed_flower",
                             "bouquet_drag_to_target",
                             "bouquet_show_back",
                             "bouquet_show_sell_button",
                             "first_town",
                             "global_map_show_town_baloon",
                             "town_show_vira_baloon"})
        if (value_at(texts, std::string("root/tutorial/@") + hint).empty())
            data.miss(std::string("xml/en/en.xml: no tutorial text ") + hint);
    // Counts rows over all the score tables together, so one complete row anywhere is enough. An
    // attribute counts by being there, whatever its value: name="" still counts, while a row
    // without "money" adds 0.
    int rows = 0;
    // When root/scores is missing, the path gives a null node, whose children are an empty range.
    // The loop is then skipped and the zero count below reports it.
    for (pugi::xml_node table :
         data.document("xml/en/default_scores_en.xml").first_element_by_path("root/scores").children())
        for (pugi::xml_node row : table.children())
            rows += row.attribute("name") && row.attribute("days") && row.attribute("money") ? 1 : 0;
    // Incomplete rows are not reported one by one; the miss comes only when no row in any table
    // has all three attributes.
    if (rows == 0)
        data.miss("xml/en/default_scores_en.xml: no default high scores");
    // The result is dropped on purpose: the call asks the data set for the document, and nothing
    // in its content is checked here.
    data.document("xml/publisher.xml");
    // A missing element or attribute reads as "", which also differs from "en", so it needs no
    // check of its own.
    if (value_at(data.document("xml/language_id.xml"), "root/language/@lang") != "en")
        data.miss("xml/language_id.xml: the language is not en");
}

// Long on purpose: one pass over the properties documents, each check a few lines over the documents read once.
void lint_properties(DataSet& data)
{
    // A property reads a point, size or colour as numbers each followed by one separator character, so numbers
    // parted by blanks alone lose their first digit ("400 320" reads as 400 and 20): they are written "400; 320".
    auto blank_run = [](const std::string& text) {
        // Walks the text as number, blanks, number and so on, and gives up with false at the first
        // character that does not fit. "400 320" reads 400, one blank, 320, and ends with two
        // numbers, so it is true. "400; 320" stops at the semicolon, and ordinary words stop at
        // their first letter.
        int numbers = 0;
        for (std::size_t i = 0; i < text.size();) {
            // Blanks are asked for only between numbers, so the first pass through the loop goes
            // straight to the digits.
            if (numbers > 0) {
                const std::size_t blanks = i;
                while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
                    ++i;
                // No blank after a number means that another character follows it, such as the ";"
                // that a property needs, so the text is not a blank-only list.
                if (i == blanks)
                    return false;
            }
            // A minus sign belongs to the number after it, so "-5 10" counts as two numbers. A
            // sign without digits is turned down by the digit check that follows.
            if (i < text.size() && text[i] == '-')
                ++i;
            const std::size_t digits = i;
            // The cast matters for texts outside ASCII: where char is signed their bytes are
            // negative, and std::isdigit is undefined for negative values other than EOF.
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                ++i;
            // Besides refusing text that is not a number, this guarantees that each pass either
            // moves forward or returns, so the loop ends.
            if (i == digits)
                return false;
            ++numbers;
        }
        // A single number such as "25" has no separator to get wrong, and an empty value holds no
        // number, so both give false.
        return numbers > 1;
    };
    // These are the documents whose every element is walked. The checks after this loop go back to
    // some of them by path for rules that concern one element.
    for (const char* doc :
         {"xml/properties.xml", "xml/properties_en.xml", "xml/vegetation.xml", "xml/bugs.xml", "xml/product.xml"}) {
        // The walk calls itself for child elements, which a lambda held in an auto variable could
        // not do by name, hence std::function. It captures by reference, so it must not outlive
        // this turn of the loop, where "doc" lives.
        std::function<void(const pugi::xml_node&)> walk = [&](const pugi::xml_node& node) {
            for (pugi::xml_attribute a : node.attributes()) {
                // This is tried on every attribute, not just those known to hold points or sizes,
                // so a new numeric attribute is covered without a change here.
                if (blank_run(a.value()))
                    data.miss(std::string(doc) + " " + element_path(node) + "/@" + a.name() + ": \"" + a.value() +
                              "\" has numbers parted by blanks only; a property reads them wrongly");
                // Pictures a property names by path ("unfade_img_path", the shop groups' "buy_img" and the like, a
                // string button's "back_image", and an "image" that names a file under data/) are loaded as they
                // stand.
                const std::string name = a.name();
                const std::string value = a.value();
                const auto ends_with = [&name](const std::string& end) {
                    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
                };
                // A bare "image" is often the name of a skin entry, as on the ridges further down,
                // so it counts as a file only when its value begins with "data/"; rfind with
                // position 0 tests just that prefix. The endings catch names such as
                // "unfade_img_path" and "buy_img".
                const bool picture = ends_with("img_path") || ends_with("_img") || name == "back_image" ||
                                     (name == "image" && value.rfind("data/", 0) == 0);
                // An empty value names no picture and is passed over. Otherwise the value goes to
                // the resolver as it stands, with no folder put before it.
                if (picture && !value.empty() && data.resolve_image(value).empty())
                    data.miss(std::string(doc) + " " + element_path(node) + "/@" + a.name() + ": the picture \"" +
                              a.value() + "\" is missing");
            }
            // A string button draws its back picture at the picture's own size: a button larger than it shows
            // its caption partly off the picture, and takes clicks beside it.
            if (const char* back = node.attribute("back_image").value(); *back != 0) {
                int width = 0, height = 0;
                // A back picture that does not resolve was already reported by the attribute loop
                // above, so here it only leaves "size" empty and skips the comparison.
                const std::string file = data.resolve_image(back);
                const auto size = file.empty() ? std::nullopt : data.image_size(file);
                // Both numbers must be read before the sizes are compared, so an element without
                // usable dimensions is skipped. Dimensions "120; 40" over a picture of 100 x 40
                // are reported because 120 is above 100; a button exactly as large as its picture,
                // or smaller, passes.
                if (size && std::sscanf(node.attribute("dimensions").value(), "%d; %d", &width, &height) == 2 &&
                    (width > size->first || height > size->second))
                    data.miss(std::string(doc) + " " + element_path(node) + ": the button (" + std::to_string(width) +
                              " x " + std::to_string(height) + ") is larger than its picture " + back + " (" +
                              std::to_string(size->first) + " x " + std::to_string(size->second) + ")");
            }
            // Text nodes have no attributes to check, so the walk goes down into elements only.
            for (pugi::xml_node child : node.children())
                if (child.type() == pugi::node_element)
                    walk(child);
        };
        walk(data.document(doc).document_element());
    }
    // Both references stay in use to the end of the function while more documents are requested,
    // so a document must not move once the data set has handed it out.
    const pugi::xml_document& common = data.document("xml/properties.xml");
    const pugi::xml_document& language = data.document("xml/properties_en.xml");
    // The element has to exist, but a missing "url" attribute passes, since it reads as "" just as
    // an empty one does.
    const pugi::xml_node patches = common.first_element_by_path("root/common/url_for_patches");
    if (!patches || !std::string(patches.attribute("url").value()).empty())
        data.miss("xml/properties.xml: root/common/url_for_patches must be there and empty");
    // The element names under each table's root are the legal names. These sets are gathered
    // before the location loop because bug waves and bouquet recipes are checked against them.
    const std::set<std::string> bugs = children_names(data.document("xml/bugs.xml").first_element_by_path("root/bugs"));
    const std::set<std::string> vegetations =
        children_names(data.document("xml/vegetation.xml").first_element_by_path("root/vegetations"));
    const std::set<std::string> products =
        children_names(data.document("xml/product.xml").first_element_by_path("root/products"));
    // Checks a list attribute against one of the name sets, one report for each unknown name, so a
    // list with two wrong names gives two misses. "where" and "what" serve only the wording of the
    // report.
    auto known = [&](const std::set<std::string>& set, const std::string& list, const std::string& where,
                     const char* what) {
        for (const std::string& name : split_list(list))
            if (!set.count(name))
                data.miss(where + ": " + what + " \"" + name + "\" is not in its table");
    };
    known(bugs, value_at(common, "root/loading/@bugs"), "xml/properties.xml root/loading", "bug");
    for (const char* location : locations) {
        const std::string base = std::string("root/locations/") + location;
        // A missing arriver does not stop the checks of this location: reading from a null pugixml
        // node gives empty results, so the lines below can run on without a guard.
        const pugi::xml_node arriver = common.first_element_by_path((base + "/bug_arriver").c_str());
        if (!arriver)
            data.miss("xml/properties.xml: no bug arriver for " + std::string(location));
        // Waves and groups are counted from the elements themselves and then compared with the
        // declared counts, so adding or removing one means changing its count as well.
        int waves = 0;
        for (pugi::xml_node wave : arriver.child("waves").children()) {
            ++waves;
            int groups = 0;
            for (pugi::xml_node group : wave.children()) {
                ++groups;
                known(bugs, group.attribute("bugs").value(), "xml/properties.xml " + element_path(group), "bug");
            }
            // Without "groups_count" the wave is taken to have one group. A wave that declares 3
            // and holds 2 is reported, and so is one that declares nothing and holds 2.
            if (groups != to_int(wave, "groups_count", 1))
                data.miss("xml/properties.xml " + element_path(wave) + ": groups_count does not match its groups");
        }
        // The same rule one level up: an arriver without "waves_count" has to hold exactly one
        // wave.
        if (waves != to_int(arriver, "waves_count", 1))
            data.miss("xml/properties.xml " + element_path(arriver) + ": waves_count does not match its waves");
        // The bouquet orders: "bouquet_count" recipes "bouquet.00001" on, each three known products (the farm
        // fills an order only from a recipe of three); the first is three "p_romashka_1" (the bouquet tutorial).
        const pugi::xml_node set = common.first_element_by_path((base + "/bouquet_set").c_str());
        // The fallback of 0 makes a missing count, or a missing bouquet_set, fail the "recipes <
        // 1" test below, so every location needs at least one recipe.
        const int recipes = to_int(set, "bouquet_count", 0);
        // Child iterators cannot be subtracted, so std::distance walks them to count the recipes.
        // The count alone does not prove the names right; the loop below does that by asking for
        // each number in turn.
        if (recipes < 1 || recipes != static_cast<int>(std::distance(set.children().begin(), set.children().end())))
            data.miss("xml/properties.xml " + element_path(set) + ": bouquet_count does not match its recipes");
        // Recipes are found by name and not by position. If the count is 3 but the third child is
        // called "bouquet.00004", the lookup of "bouquet.00003" gives an empty recipe, which is
        // then reported for not holding three products.
        for (int i = 1; i <= recipes; ++i) {
            // Large enough for any count: "bouquet." takes 8 characters, an int at most 10 digits
            // and the terminator 1, which makes 19.
            char name[32];
            std::snprintf(name, sizeof name, "bouquet.%05d", i);
            const std::string recipe = set.child(name).attribute("bouquet").value();
            const std::string where = "xml/properties.xml " + base + "/bouquet_set/" + name;
            known(products, recipe, where, "product");
            if (split_list(recipe).size() != 3)
                data.miss(where + ": a recipe holds three products");
            // The comparison is on the exact text, separators included, so the same three products
            // written with other spacing are reported too.
            if (i == 1 && recipe != "p_romashka_1; p_romashka_1; p_romashka_1")
                data.miss(std::string("xml/properties.xml: the first bouquet of ") + location +
                          " is not three p_romashka_1");
        }
        // Here a ridge's "image" is the name of an entry under root/ridges in the skin, so the
        // walk above left it alone. Only the presence of the entry's "path" is checked at this
        // point, not the file behind it.
        for (const char* ridge_set : {"at_start", "not_installed"})
            for (pugi::xml_node ridge :
                 common.first_element_by_path((base + "/vira/ridges/" + ridge_set).c_str()).children())
                if (!value_at(data.document(skin_doc),
                              "root/ridges/" + std::string(ridge.attribute("image").value()) + "/@path")
                         .size())
                    data.miss("xml/properties.xml " + element_path(ridge) + ": its image has no skin picture");
    }
    // The bouquets screen's basket holds every product of the farm's store, each drawn with its shadow.
    for (const std::string& product : products)
        if (data.resolve_image("data/products/" + product + "_shadow").empty())
            data.miss("the bouquet flower's shadow data/products/" + product + "_shadow is missing");
    // The starting vegetations come from the language's properties, while the bugs and bouquets
    // above come from the common ones.
    known(vegetations, value_at(language, "root/common/@vegetations_at_start"), "xml/properties_en.xml root/common",
          "vegetation");
    // The set must be copied, not bound to a reference: the map is a temporary and is gone at the
    // end of this line. If the manifest has no fonts, operator[] gives an empty set and every font
    // named below is reported.
    const std::set<std::string> fonts = manifest_ids(data)["Font"];
    // A style may leave a font out, and an empty name is passed over; only a font that is named
    // must be in the manifest.
    for (const char* key : {"normal_font", "active_font", "disabled_font"}) {
        const std::string font = value_at(language, std::string("root/button_styles/normal/@") + key);
        if (!font.empty() && !fonts.count(font))
            data.miss("xml/properties_en.xml: the button font " + font + " is not in the manifest");
    }
    // Only the presence of each style element is asked for. Fonts and sound are checked on
    // "normal" alone.
    for (const char* style : {"normal", "normal_small", "menu", "menu_small", "shop", "version"})
        if (!language.first_element_by_path((std::string("root/button_styles/") + style).c_str()))
            data.miss(std::string("xml/properties_en.xml: no button style root/button_styles/") + style);
    const std::string text_font = value_at(language, "root/tutorial/@text_font");
    if (!text_font.empty() && !fonts.count(text_font))
        data.miss("xml/properties_en.xml: the tutorial font " + text_font + " is not in the manifest");
    // The path is a template for four sounds. Without one in the properties, the default pattern
    // below is checked in its place.
    std::string sound = value_at(language, "root/button_styles/normal/@sound_path");
    if (sound.empty())
        sound = "data/sounds/buttons/simple_button_%state%";
    for (const char* state : {"selected", "deselected", "activated", "deactivated"}) {
        // Each state starts from a fresh copy, because the replacement uses up the marker. The 7
        // is the length of "%state%", so the default pattern gives
        // "data/sounds/buttons/simple_button_selected" for the first state.
        std::string path = sound;
        path.replace(path.find("%state%"), 7, state);
        if (data.resolve_sound(path).empty())
            data.miss("xml/properties_en.xml: the button sound " + path + " is missing");
    }
}

// Goes through the vegetations, the products and the bugs in turn. For each entry it checks its
// numbers and follows the names it holds into the other tables, the skin and the picture files.
// The three tables are opened first because a vegetation's products are looked up before the
// products get their own pass.
void lint_tables(DataSet& data)
{
    const pugi::xml_node vegetations = data.document("xml/vegetation.xml").first_element_by_path("root/vegetations");
    const pugi::xml_node products = data.document("xml/product.xml").first_element_by_path("root/products");
    const pugi::xml_node bugs = data.document("xml/bugs.xml").first_element_by_path("root/bugs");
    const std::set<std::string> product_names = children_names(products);
    for (pugi::xml_node kind : vegetations.children()) {
        const std::string where = std::string("xml/vegetation.xml ") + kind.name();
        // Missing times are taken as 25 and 70, and each given time is checked against the other's
        // default: hunger_min="80" alone is reported, since the maximum of 70 is below it. Equal
        // times pass.
        if (to_int(kind, "hunger_min", 25) <= 0 || to_int(kind, "hunger_max", 70) < to_int(kind, "hunger_min", 25))
            data.miss(where + ": hunger times must be above 0 and ordered");
        // A missing "upgrade" reads as -1 and means that there is no next kind, so the target is
        // looked up only for other values. A target that is left out finds no element and is
        // reported.
        if (to_int(kind, "upgrade", -1) != -1 && !vegetations.child(kind.attribute("upgrade_to_vegetation").value()))
            data.miss(where + ": it upgrades to an unknown vegetation");
        // Checks "product_1" up to "product_<count>" under a node or under the kind's own list. A
        // numbered entry that is missing reads as an empty name, which no product has, so it is
        // reported like a wrong name. A count of 0 checks nothing.
        auto candidates = [&](const pugi::xml_node& list, int count) {
            for (int k = 1; k <= count; ++k) {
                const pugi::xml_node p = list.child(("product_" + std::to_string(k)).c_str());
                if (!product_names.count(p.attribute("product").value()))
                    data.miss(where + " " + element_path(list) + ": product_" + std::to_string(k) +
                              " names no product");
            }
        };
        // The helper reports a missing picture itself and returns "", so the size checks below
        // only have to be skipped in that case.
        const std::string picture = skin_image(data, std::string("root/vegetations/") + kind.name(), where);
        // The stages of growth lie side by side in one picture, and "cols" says how many; without
        // it the whole picture is one stage.
        const int cols =
            value_at(data.document(skin_doc), std::string("root/vegetations/") + kind.name() + "/@cols").empty()
                ? 1
                : std::stoi(
                      value_at(data.document(skin_doc), std::string("root/vegetations/") + kind.name() + "/@cols"));
        const auto size = picture.empty() ? std::nullopt : data.image_size(picture);
        // Every stage must have the same whole width. A picture 300 wide with 4 stages passes at
        // 75 each, while one of 302 leaves 2 over and is reported.
        if (size && size->first % cols)
            data.miss(where + ": its picture's width does not divide into " + std::to_string(cols) + " stages");
        const pugi::xml_node nodes = kind.child("nodes");
        // Nodes are looked up by number from 1 to the declared count, so a gap in the numbering is
        // reported as a missing node, and children beyond the count are not looked at.
        for (int n = 1; n <= to_int(nodes, "nodes_count", 0); ++n) {
            const std::string node_name = "node_" + std::to_string(n);
            const pugi::xml_node node = nodes.child(node_name.c_str());
            if (!node)
                data.miss(where + ": " + node_name + " is missing");
            // This is also reached for a missing node; its product count then falls back to 0, so
            // the missing node gives no further reports.
            candidates(node, to_int(node, "available_products", 0));
            // A node's offset counts from the picture's top-left corner (where the plant is drawn), so a flower
            // whose node lies off the picture hangs in the air beside its plant.
            int x = 0, y = 0;
            // The limits are those of one stage, not of the whole strip. With a picture of 300 x
            // 120 and 4 stages, x may run from 0 to 74 and y from 0 to 119, so "75; 10" is
            // reported although it still lies inside the file.
            if (node && size && std::sscanf(node.attribute("offset").value(), "%d; %d", &x, &y) == 2 &&
                (x < 0 || y < 0 || x >= size->first / cols || y >= size->second))
                data.miss(where + ": " + node_name + " (" + std::to_string(x) + ", " + std::to_string(y) +
                          ") lies off the plant's picture (" + std::to_string(size->first / cols) + " x " +
                          std::to_string(size->second) + "), so its flower hangs in the air");
        }
        // The kind's own product list, apart from its nodes, follows the same numbering and goes
        // through the same check.
        candidates(kind.child("products"), to_int(kind.child("products"), "available_products", 0));
        // Called only for its report: the plant needs a shop picture besides the one it grows
        // with, and the returned file is not needed.
        skin_image(data, std::string("root/shop_items/") + kind.name(), where);
    }
    // The item creator makes the plants of the table's list ("romashka" without one): a kind the list lacks is
    // never made for a quest or a new game, and a name it lists that the table lacks is made with defaults.
    const pugi::xml_attribute listed = vegetations.attribute("vegetations");
    // The fallback applies only when the attribute is absent. An attribute that is there but empty
    // stays empty, and the last loop over the kinds then reports each of them as never made.
    const std::vector<std::string> made = split_list(listed ? listed.value() : "romashka");
    // This loop and the next compare in opposite directions, so together they ask that the list
    // and the table hold the same names. A new vegetation therefore has to be entered in both.
    for (const std::string& kind : made)
        if (!vegetations.child(kind.c_str()))
            data.miss("xml/vegetation.xml root/vegetations: the list names the unknown vegetation " + kind);
    for (pugi::xml_node kind : vegetations.children())
        if (std::find(made.begin(), made.end(), kind.name()) == made.end())
            data.miss("xml/vegetation.xml root/vegetations: the list lacks " + std::string(kind.name()) +
                      ", so the game never makes it");

    // The bonus names come from the game's own registry and not from a copy kept here, so a bonus
    // added to the registry is accepted without a change to the lint.
    const oxlin::brackenfold::BonusRegistry bonuses;
    for (pugi::xml_node product : products.children()) {
        const std::string where = std::string("xml/product.xml ") + product.name();
        skin_image(data, std::string("root/products/") + product.name(), where);
        // The game reads where the picture hangs from the child of the product's own name: on the product itself
        // the offset is never read, and the flower hangs by its corner off the bud.
        if (!product.child(product.name()))
            data.miss(where + ": no <" + product.name() + "> child with the picture's offset and radius");
        // Reported even when the child holds the values as well, since a value on the product
        // itself has no effect and would mislead whoever edits it.
        for (const char* misplaced : {"offset", "radius"})
            if (product.attribute(misplaced))
                data.miss(where + ": " + misplaced + " is read from its <" + product.name() + "> child, not here");
        for (const std::string& bonus : split_list(product.attribute("bonuses").value()))
            if (!bonuses.prototypes().count(bonus))
                data.miss(where + ": the bonus " + bonus + " is not one the game gives");
    }

    for (pugi::xml_node kind : bugs.children()) {
        const std::string name = kind.name(), where = "xml/bugs.xml " + name;
        const std::string reincorn = kind.attribute("reincorn").value();
        // The name must be an entry of this same table; a bug that turns into nothing leaves the
        // attribute out or empty.
        if (!reincorn.empty() && !bugs.child(reincorn.c_str()))
            data.miss(where + ": it turns into the unknown bug " + reincorn);
        // Pictures are looked up by folder, which is the bug's own name unless it says otherwise,
        // so several bugs can share one set of pictures.
        const std::string folder = kind.attribute("folder") ? kind.attribute("folder").value() : name;
        // Every bug needs these two states. The helper stops here, while the others add "eat" and
        // "hit", and "reincorn" when they turn into another bug. At five directions each that
        // makes 10 pictures for the helper, 20 for a plain bug and 25 for one that changes.
        std::vector<std::string> states = {"move", "stand"};
        if (name != "helper") {
            states.insert(states.end(), {"eat", "hit"});
            if (!reincorn.empty())
                states.push_back("reincorn");
            // A missing life counts as 5, so only a value written as 0 or below is reported. The
            // helper is exempt.
            if (to_int(kind, "life", 5) <= 0)
                data.miss(where + ": life must be above 0");
        }
        for (const std::string& state : states) {
            const pugi::xml_node grid = kind.child("anims").child(state.c_str());
            // The lower limit of 1 keeps a 0 in the table from becoming a division by zero in the
            // remainders below. A state without a grid entry counts as a single cel.
            const int rows = std::max(1, to_int(grid, "anim_rows", 1)),
                      cols = std::max(1, to_int(grid, "anim_cols", 1));
            for (const char* direction : {"right", "up", "down", "right_up", "right_down"}) {
                const std::string path = "data/bugs/" + folder + "/" + state + "/" + direction;
                const std::string file = data.resolve_image(path);
                const auto size = file.empty() ? std::nullopt : data.image_size(file);
                // A file whose size cannot be read ends up here together with one that does not
                // resolve, and both get the same report.
                if (!size)
                    data.miss(where + ": the picture " + path + " is missing");
                else if (size->first % cols || size->second % rows)
                    data.miss(where + ": " + path + " does not divide into " + std::to_string(rows) + " x " +
                              std::to_string(cols) + " cels");
            }
        }
        // Each item a bug drops needs a picture among the quest items of the skin; the helper
        // reports the missing ones.
        for (const std::string& item : split_list(kind.attribute("items").value()))
            skin_image(data, "root/quest_items/" + item, where + " drops " + item);
    }
}

// Long on purpose: the items and the four locations checked against each other, over the documents read once;
// each check is a few lines.
void lint_items_and_locations(DataSet& data)
{
    // This document has "weapons" and "items" side by side at the top level, with no common root
    // element, so paths into it begin with one of those names and not with "root".
    const pugi::xml_document& items = data.document("xml/locations/items.xml");
    const pugi::xml_document& common_skin = data.document(common_skin_doc);
    // Collects every key that a location's shop may sell. It starts with the fixed goods; weapons,
    // upgrades and vegetations are added on the way down. All of them must be in before the
    // location loop, which checks each shop's list against the set.
    std::set<std::string> shop_keys = {"water", "water_storage", "product_storage", "ridges", "well"};
    for (pugi::xml_node weapon : items.child("weapons").children()) {
        const std::string where = std::string("xml/locations/items.xml weapon ") + weapon.name();
        const std::string cursor = weapon.attribute("cursor") ? weapon.attribute("cursor").value() : "attack";
        const std::string path = value_at(common_skin, "root/cursors/" + cursor + "/@path");
        // The cursor's path is relative to "data/". The empty case is tested first, so that a
        // missing entry is not looked up as the bare folder.
        if (path.empty() || data.resolve_image("data/" + path).empty())
            data.miss(where + ": its cursor " + cursor + " has no picture");
        skin_image(data, std::string("root/shop_items/") + weapon.name(), where);
        shop_keys.insert(weapon.name());
    }
    if (!items.child("weapons").child("simple_sword"))
        data.miss("xml/locations/items.xml: no simple_sword, which a new game gives");
    // Only the presence of the water entry is checked, not the price it holds.
    if (!items.child("items").child("water"))
        data.miss("xml/locations/items.xml: no water price");
    // Each well needs two pictures, its pail and its shop item. The wells' own names are not added
    // to the shop keys: a location sells them under the single key "well".
    for (pugi::xml_node well : items.child("items").child("wells").children()) {
        skin_image(data, std::string("root/well/") + well.attribute("pail").value(),
                   "the pail of " + std::string(well.name()));
        skin_image(data, std::string("root/shop_items/") + well.name(), "the well " + std::string(well.name()));
    }
    for (pugi::xml_node upgrade : items.child("items").child("upgrade_vira_items").children()) {
        skin_image(data, std::string("root/shop_items/") + upgrade.name(),
                   "the upgrade " + std::string(upgrade.name()));
        shop_keys.insert(upgrade.name());
    }
    const std::set<std::string> vegetations =
        children_names(data.document("xml/vegetation.xml").first_element_by_path("root/vegetations"));
    // Plants are sold under their own names, so every kind in the vegetation table is a valid shop
    // key.
    shop_keys.insert(vegetations.begin(), vegetations.end());

    for (const char* location : locations) {
        const std::string doc_name = std::string("xml/locations/") + location + ".xml";
        const pugi::xml_node vira = data.document(doc_name).child("vira");
        // A time that is missing or is not a number reads as 0 and is reported with the negative
        // ones.
        if (vira.attribute("time").as_float(0) <= 0)
            data.miss(doc_name + ": the day has no length");
        // Gathers the names of this location's dynamic obstacles before the storages and the well
        // are checked, because each of those must refer to one of them by name.
        std::map<std::string, std::pair<int, int>> dynamic;
        for (pugi::xml_node o : vira.children("dynamic_obstacle"))
            dynamic[o.attribute("name").value()] = {0, 0};
        for (pugi::xml_node o : vira.children("obstacle"))
            skin_image(data, std::string("root/obstacles/") + o.attribute("image").value(), doc_name + " obstacle");
        // Ties a storage element to the three skin pictures that every one of its slots needs, so
        // that both kinds of storage go through one loop.
        struct Storage {
            const char* element;
            const char* pictures[3];
        };
        for (const Storage& storage : {Storage{"water_storage", {"barrel", "water", "mask"}},
                                       Storage{"product_storage", {"storage", "content", "mask"}}}) {
            // Starts again for each kind of storage, so the minimum of two slots holds for water
            // and for products separately.
            int slots = 0;
            for (pugi::xml_node slot : vira.child(storage.element).children("slot")) {
                ++slots;
                const std::string object = slot.attribute("object").value();
                const std::string where = doc_name + " " + storage.element + " " + object;
                if (!dynamic.count(object))
                    data.miss(where + ": the slot's object is not a dynamic obstacle");
                // Holds the size of the first picture of the slot that could be measured, and the
                // later ones are compared with it. With a barrel and water of 60 x 80 and a mask
                // of 64 x 80, the mask is reported. If the barrel is missing, the water picture
                // sets the size instead.
                std::optional<std::pair<int, int>> first;
                for (const char* picture : storage.pictures) {
                    const std::string file =
                        skin_image(data, std::string("root/") + storage.element + "/" + object + "/" + picture, where);
                    const auto size = file.empty() ? std::nullopt : data.image_size(file);
                    if (size && first && *size != *first)
                        data.miss(where + ": the picture " + picture + " is not the size of the others");
                    if (size && !first)
                        first = size;
                }
            }
            if (slots < 2)
                data.miss(doc_name + ": fewer than two " + storage.element + " slots");
        }
        // The "well" attribute does two jobs: it must name a dynamic obstacle of this location and
        // also an entry under root/well in the skin.
        const pugi::xml_node well = vira.child("well_object");
        if (!dynamic.count(well.attribute("well").value()))
            data.miss(doc_name + ": the well is not a dynamic obstacle");
        skin_image(data, std::string("root/well/") + well.attribute("well").value(), doc_name + " well");
        skin_image(data, std::string("root/well/") + well.attribute("pail").value(), doc_name + " pail");
        for (const std::string& v : split_list(vira.child("buy_vegetation_set").attribute("vegetations").value()))
            if (!vegetations.count(v))
                data.miss(doc_name + ": the vegetation " + v + " for sale is not in its table");
        // The names are compared with the keys collected above, so a new fixed item for sale has
        // to be added to that starting set as well.
        for (const std::string& key : split_list(vira.child("shop").child("buy").attribute("items").value()))
            if (!shop_keys.count(key))
                data.miss(doc_name + ": the shop item " + key + " is unknown");
        if (value_at(items, std::string("items/ridges/") + location + "/@price").empty())
            data.miss("xml/locations/items.xml: no ridge price for " + std::string(location));
        for (const char* screen : {"farms", "towns"})
            skin_image(data, std::string("root/") + screen + "/" + location, doc_name);
    }
    // The map's four towns and four farms: each look's picture under "data/game/global_map/".
    const pugi::xml_document& language = data.document("xml/properties_en.xml");
    // Two kinds, four numbers and four looks make 32 pictures, from "town_1" to "vira_4". A look
    // that is left out is reported with an empty name.
    for (const char* kind : {"town_", "vira_"})
        for (int n = 1; n <= 4; ++n)
            for (const char* look : {"normal_image", "active_image", "selected_image", "disabled_image"}) {
                const std::string entry = "root/global_map/" + std::string(kind) + std::to_string(n);
                const std::string value = value_at(language, entry + "/@" + look);
                if (value.empty() || data.resolve_image("data/game/global_map/" + value).empty())
                    data.miss("xml/properties_en.xml " + entry + ": the " + look + " \"" + value + "\" is missing");
            }
    // The level-up dialog's icon of each skill (a helper skill also has its disabled look).
    for (const std::string& skill :
         children_names(data.document("xml/locations/skills.xml").child("character").child("skills"))) {
        // A skill's icon has the skill's own name. "helper_pour", for instance, needs both
        // "helper_pour" and "helper_pour_disabled", while a skill without "helper" in its name
        // needs one icon.
        std::vector<std::string> icons = {skill};
        if (skill.find("helper") != std::string::npos)
            icons.push_back(skill + "_disabled");
        for (const std::string& icon : icons)
            if (data.resolve_image("data/game/level_up/" + icon).empty())
                data.miss("the level-up icon data/game/level_up/" + icon + " is missing");
    }

    const pugi::xml_document& skills = data.document("xml/locations/skills.xml");
    const pugi::xml_node levels = skills.child("exp_levels");
    const pugi::xml_node first = levels.first_child();
    // The null test comes first because a document without levels has no first one. A cost that is
    // missing reads as 0 and fails; 1 and 50 both pass.
    if (!first || first.attribute("l").as_int(0) <= 0 || first.attribute("l").as_int(0) > 50)
        data.miss("xml/locations/skills.xml: the first experience level must come early (1 to 50)");
    // Each level is checked only for a cost above 0, not for costing more than the one before it.
    for (pugi::xml_node level : levels.children())
        if (level.attribute("l").as_int(0) <= 0)
            data.miss("xml/locations/skills.xml: a level costs nothing");
    // Needed because the icon loop above simply finds nothing to do when the skills are missing.
    if (!skills.child("character").child("skills"))
        data.miss("xml/locations/skills.xml: no character/skills");
    // The helper chooses its next job by the levels taken in these skills; without them every job weighs the same.
    for (const char* skill : {"helper_product", "helper_pour", "helper_attack"})
        if (!skills.child("character").child("skills").child(skill))
            data.miss(std::string("xml/locations/skills.xml: no skill ") + skill + ", which the helper's choice reads");
}

} // namespace data_test
