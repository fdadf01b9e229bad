// The farm shop screen's editing mode: the developers' layout editor of the location. Only while the setting
// "debug/@cheats_enabled" is on does any of it react; every change goes at once into the location's document,
// read afresh and saved to its own path, points and sizes written "x; y".
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include "appframework/fonts/font.h"
#include "appframework/fonts/system_font.h"
#include "appframework/image/graphics.h"
#include "game/services/game_documents.h"
#include "game/screens/common/number_format.h"
#include "game/screens/shop/shop_control.h"
#include "game/screens/shop/shop_screen_vira.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/vira/obstacle.h"
#include "game/vira/ridge.h"
#include "game/vira/storages.h"
#include "game/vira/vira.h"
#include "game/vira/well.h"
#include "game/vira/vegetation.h"
#include "oxlin/core/log.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/sys_font_cache.h"
#include "oxlin_kite/gui/screens/events.h"
#include "kite_base/xml/pugi_xml_node_reader.h"
#include "game/screens/farm/item_stat_control.h"

namespace oxlin::brackenfold {

namespace {

const int key_ctrl = 17;
const int key_e = 69;
const int key_o = 79;
const int key_w = 87;
const int key_insert = 45;
const int key_delete = 46;
// Side of the square resize handle; on_press and draw_obstacles share it, so the square drawn is
// the one that reacts.
const int handle_size = 10;

std::string pair_text(int a, int b) { return std::to_string(a) + "; " + std::to_string(b); }

// The two numbers of a stored point or size; (0, 0) when absent. Separators other than digits and signs are
// skipped, so older documents written with blanks read the same.
math::Point2<int> read_pair(const pugi::xml_attribute& attribute)
{
    // "12; 40" gives 12, where strtol stops at the semicolon; the else branch steps over "; " and
    // the next pass reads 40. With only one number present the second stays 0.
    int values[2] = {0, 0};
    const char* text = attribute ? attribute.value() : "";
    for (int i = 0; i < 2 && *text != '\0';) {
        if ((*text >= '0' && *text <= '9') || *text == '-' || *text == '+') {
            char* end = nullptr;
            values[i++] = static_cast<int>(std::strtol(text, &end, 10));
            if (end == text)
                ++text;
            else
                text = end;
        } else {
            ++text;
        }
    }
    return math::Point2<int>(values[0], values[1]);
}

// Elements carry no link to their live obstacle, so the rectangle serves as the key: the caller
// passes the values the document still holds, not the changed ones. A missing attribute counts as
// 0; 0.
bool same_rectangle(const pugi::xml_node& node, const math::Point2<int>& position, const math::Dimensions2<int>& size)
{
    const math::Point2<int> p = read_pair(node.attribute("position"));
    const math::Point2<int> d = read_pair(node.attribute("dimensions"));
    return p == position && d.x == size.width && d.y == size.height;
}

void set_attribute(pugi::xml_node node, const char* name, const std::string& value)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(value.c_str());
}

// The location's document, read afresh; the change is saved only when it found its element.
class LocationEdit {
public:
    explicit LocationEdit(const std::string& location) : path_(location_document_path(location))
    {
        // A load failure is only logged. Callers can go on, since pugixml lets a null node be
        // searched: child() gives another null node and children() an empty range.
        try {
            reader_.load(path_);
        } catch (const std::exception& error) {
            error_log << "shop editing: " << error.what() << std::endl;
        }
    }
    pugi::xml_node vira() const { return reader_.root().child("vira"); }
    void save()
    {
        if (!reader_.save(path_))
            error_log << "shop editing: cannot write " << path_ << std::endl;
    }

private:
    std::string path_;
    kite::xml::PugiXmlNodeReader reader_;
};

// The index-th element child (comments and text between the slots do not count).
pugi::xml_node element_child(const pugi::xml_node& parent, int index)
{
    // Counts from 0 over elements of any name: in a comment, a slot and a slot, index 1 gives the
    // second slot. An index past the end gives a null node, which callers test before writing.
    int at = 0;
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (at++ == index)
            return child;
    }
    return pugi::xml_node();
}

// The right and bottom edges are outside: a rectangle at x 10 of width 100 takes 10 to 109. A zero
// width or height holds no point.
bool holds(const math::Point2<int>& p, const math::Dimensions2<int>& d, const math::Point2<int>& point)
{
    return p.x <= point.x && point.x < p.x + d.width && p.y <= point.y && point.y < p.y + d.height;
}

// The name in white on a black box at the rectangle's top-left corner, clipped to the rectangle.
void draw_name(Kite::Graphics* g, const std::string& name, const math::Point2<int>& p, const math::Dimensions2<int>& d)
{
    const std::shared_ptr<Kite::SysFont> font = kite::SysFontCache::instance().get("Arial", 10);
    if (!font || name.empty())
        return;
    const std::wstring text(name.begin(), name.end());
    g->PushState();
    g->ClipRect(p.x, p.y, d.width, d.height);
    const int width = font->StringWidth(text);
    g->SetColor(Kite::Color(0, 0, 0));
    g->FillRect(p.x + 1, p.y + 1, width, font->GetHeight());
    g->SetColor(Kite::Color(0, 80, 0));
    g->DrawRect(p.x + 1, p.y + 1, width, font->GetHeight());
    font->DrawString(g, p.x + 1, p.y + 1 + font->GetAscent(), text, Kite::Color(255, 255, 255), g->GetClipRect());
    g->PopState();
}

} // namespace

// Ctrl+E switches editing, O the obstacle mode, W the way map; Insert and Delete need both editing
// and obstacle mode. Keys that act fall out of the switch to the redraw request, while other keys
// return before it.
void ShopScreenVira::InputHandler::on_key(const kite::KeyPressEvent& key)
{
    if (!cheats_enabled())
        return;
    ShopScreenVira& s = *screen_;
    switch (key.key_code()) {
    case key_e:
        if (!key.is_key_down(key_ctrl))
            return;
        s.editing_ = !s.editing_;
        // Entering turns both overlays on and leaving turns both off, whatever O and W had set
        // before; leaving also drops the selected obstacle.
        if (s.editing_) {
            s.obstacle_mode_ = true;
            s.show_way_map_ = true;
        } else {
            s.selected_obstacle_.reset();
            s.obstacle_mode_ = false;
            s.show_way_map_ = false;
        }
        break;
    case key_o:
        s.obstacle_mode_ = !s.obstacle_mode_;
        s.selected_obstacle_.reset();
        break;
    case key_w:
        s.show_way_map_ = !s.show_way_map_;
        break;
    case key_insert:
        if (s.obstacle_mode_ && s.editing_)
            s.add_obstacle();
        break;
    case key_delete:
        if (s.selected_obstacle_ && s.obstacle_mode_ && s.editing_)
            s.delete_selected_obstacle();
        break;
    default:
        return;
    }
    s.control().mark_dirty();
}

// Clears the old selection first and stops at the first hit, so at most one of obstacle, barrel
// and box is selected. Obstacles are tried first, then barrels, then boxes; where they overlap,
// the earlier kind wins. A press that hits nothing leaves nothing selected.
void ShopScreenVira::InputHandler::on_press(const math::Point2<int>& point)
{
    if (!cheats_enabled())
        return;
    ShopScreenVira& s = *screen_;
    s.selected_obstacle_.reset();
    s.selected_barrel_ = -1;
    s.selected_box_ = -1;
    Vira* vira = s.farm();
    if (vira == nullptr)
        return;
    if (s.editing_ && s.obstacle_mode_) {
        for (const auto& obstacle : vira->obstacles()) {
            if (!obstacle || !holds(obstacle->position(), obstacle->dimensions(), point))
                continue;
            s.selected_obstacle_ = obstacle;
            const math::Point2<int> p = obstacle->position();
            const math::Dimensions2<int> d = obstacle->dimensions();
            // For an obstacle at 0; 0 of size 100; 100 the handle starts at 90; 90, so a press
            // from 90 to 99 on both axes resizes and any other moves. resizing_ holds until the
            // release.
            const math::Point2<int> corner(p.x + d.width - handle_size, p.y + d.height - handle_size);
            if (holds(corner, math::Dimensions2<int>(handle_size, handle_size), point))
                resizing_ = true;
            s.control().mark_dirty();
            return;
        }
    }
    WaterStorage& water = vira->water_storage();
    // The bound is inclusive, and an installed index of -1 skips the loop. The last barrel's size
    // serves for each slot.
    for (int i = 0; i <= water.installed_index(); ++i)
        if (holds(water.slot_position(i), water.last_barrel_size(), point)) {
            s.selected_barrel_ = i;
            s.control().mark_dirty();
            return;
        }
    ProductStorage& products = vira->product_storage();
    for (int i = 0; i <= products.installed_index(); ++i)
        if (holds(products.slot_position(i), products.last_box_size(), point)) {
            s.selected_box_ = i;
            break;
        }
    s.control().mark_dirty();
}

// Movement counts only between press and release, while editing. on_press leaves a single
// selection, so one drag moves one thing.
void ShopScreenVira::InputHandler::on_drag(const math::Point2<int>& delta)
{
    ShopScreenVira& s = *screen_;
    if (!cheats_enabled() || !s.editing_ || !pressed_ || (delta.x == 0 && delta.y == 0))
        return;
    if (s.selected_barrel_ >= 0)
        s.move_selected_barrel(delta);
    if (pressed_ && s.selected_box_ >= 0)
        s.move_selected_box(delta);
    if (pressed_ && s.selected_obstacle_ && s.obstacle_mode_)
        s.move_selected_obstacle(delta, resizing_);
    s.control().mark_dirty();
}

// The new place goes to the live storage, which is then rebuilt, and after that to the document.
// The slot's index is also the index of its element, so the elements under water_storage must keep
// the order of the slots. A slot at 200; 150 dragged by 3 and -2 is written as "203; 148". farm()
// is used unchecked: on_press selects a barrel only when there is a farm.
void ShopScreenVira::move_selected_barrel(const math::Point2<int>& delta)
{
    WaterStorage& storage = farm()->water_storage();
    const math::Point2<int> old = storage.slot_position(selected_barrel_);
    const math::Point2<int> now(old.x + delta.x, old.y + delta.y);
    storage.set_slot_position(selected_barrel_, now);
    storage.rebuild();
    LocationEdit edit(location_name_);
    // A slot element without a position attribute is left as it is; the move then lasts only in
    // the live storage.
    if (pugi::xml_node slot = element_child(edit.vira().child("water_storage"), selected_barrel_))
        if (slot.attribute("position")) {
            set_attribute(slot, "position", pair_text(now.x, now.y));
            edit.save();
        }
}

// Works as move_selected_barrel does, with the boxes and the product_storage element.
void ShopScreenVira::move_selected_box(const math::Point2<int>& delta)
{
    ProductStorage& storage = farm()->product_storage();
    const math::Point2<int> old = storage.slot_position(selected_box_);
    const math::Point2<int> now(old.x + delta.x, old.y + delta.y);
    storage.set_slot_position(selected_box_, now);
    storage.rebuild();
    LocationEdit edit(location_name_);
    if (pugi::xml_node slot = element_child(edit.vira().child("product_storage"), selected_box_))
        if (slot.attribute("position")) {
            set_attribute(slot, "position", pair_text(now.x, now.y));
            edit.save();
        }
}

// Each drag step changes the live obstacle, the way map and the document together. Resizing adds
// the delta to the size and keeps the position; otherwise the position moves and the size stays.
void ShopScreenVira::move_selected_obstacle(const math::Point2<int>& delta, bool resizing)
{
    Obstacle& obstacle = *selected_obstacle_;
    WayMap& way_map = farm()->way_map();
    const math::Point2<int> old_position = obstacle.position();
    const math::Dimensions2<int> old_size = obstacle.dimensions();
    // Release comes before occupy: after a small drag the old and new rectangles overlap, and
    // releasing last would free ground the obstacle still covers.
    way_map.release(old_position, old_size);
    if (resizing)
        obstacle.set_dimensions(math::Dimensions2<int>(old_size.width + delta.x, old_size.height + delta.y));
    else
        obstacle.set_position(math::Point2<int>(old_position.x + delta.x, old_position.y + delta.y));
    way_map.occupy(obstacle.position(), obstacle.dimensions());

    LocationEdit edit(location_name_);
    bool changed = false;
    // The search goes by the old rectangle, since the document just read still holds it. There is
    // no break, so elements with the same rectangle change together.
    for (pugi::xml_node child : edit.vira().children()) {
        const std::string name = child.name();
        if ((name != "obstacle" && name != "dynamic_obstacle") || !same_rectangle(child, old_position, old_size))
            continue;
        set_attribute(child, "position", pair_text(obstacle.position().x, obstacle.position().y));
        set_attribute(child, "dimensions", pair_text(obstacle.dimensions().width, obstacle.dimensions().height));
        changed = true;
    }
    if (changed)
        edit.save();
}

// Puts a 100 by 100 obstacle at 0; 0, first into the live list and the way map, then into the
// document as an obstacle element. When the document has no vira element, the obstacle exists in
// the live farm only.
void ShopScreenVira::add_obstacle()
{
    Vira* vira = farm();
    if (vira == nullptr)
        return;
    auto obstacle = boost::make_shared<Obstacle>(math::Point2<int>(0, 0), math::Dimensions2<int>(100, 100),
                                                 std::string(), math::Point2<int>(0, 0));
    vira->obstacles().push_back(obstacle);
    vira->way_map().occupy(obstacle->position(), obstacle->dimensions());
    LocationEdit edit(location_name_);
    pugi::xml_node root = edit.vira();
    if (!root)
        return;
    pugi::xml_node element = root.append_child("obstacle");
    set_attribute(element, "position", pair_text(0, 0));
    set_attribute(element, "dimensions", pair_text(100, 100));
    edit.save();
}

void ShopScreenVira::delete_selected_obstacle()
{
    Vira* vira = farm();
    // An obstacle the farm has a name for is kept; only nameless ones can be deleted.
    if (vira == nullptr || !selected_obstacle_ || !vira->obstacle_name(selected_obstacle_.get()).empty())
        return;
    // This share keeps the obstacle alive once the list lets go of it, as its rectangle is still
    // needed to find the elements.
    const boost::shared_ptr<Obstacle> obstacle = selected_obstacle_;
    vira->way_map().release(obstacle->position(), obstacle->dimensions());
    vira->obstacles().remove(obstacle);
    LocationEdit edit(location_name_);
    if (pugi::xml_node root = edit.vira()) {
        // Matches are gathered first and removed afterwards, because removing a child during the
        // walk would pull the node from under the iterator.
        std::vector<pugi::xml_node> gone;
        for (pugi::xml_node child : root.children("obstacle"))
            if (same_rectangle(child, obstacle->position(), obstacle->dimensions()))
                gone.push_back(child);
        for (pugi::xml_node& child : gone)
            root.remove_child(child);
        edit.save();
    }
    selected_obstacle_.reset();
}

// The stat panel is attached to the screen and not to the shop panel, so hiding the shop panel
// does not hide it and it needs a call of its own.
void ShopScreenVira::show_panels(bool shown)
{
    if (shop_control_) {
        shop_control_->set_visible(shown);
        if (ItemStatControl* panel = shop_control_->stat_panel())
            panel->set_visible(shown);
    }
    to_town_->set_visible(shown);
    start_day_button_->set_visible(shown);
}

// Draws the normal screen, then brings the panels in line with editing_. The shop panel's
// visibility tells whether that is still to be done, so show_panels runs on a change and not at
// each draw.
void ShopScreenVira::on_draw(Kite::Graphics* g)
{
    BFBasicScreen::on_draw(g);
    if (!cheats_enabled())
        return;
    if (!editing_) {
        if (shop_control_ && !shop_control_->is_visible())
            show_panels(true);
        return;
    }
    if (const std::shared_ptr<Kite::SysFont> font = kite::SysFontCache::instance().get("Arial", 12))
        font->DrawString(g, 0, font->GetAscent(), L"Editing mode", Kite::Color(255, 255, 255), g->GetClipRect());
    if (shop_control_ && shop_control_->is_visible())
        show_panels(false);
    draw_editing(g);
}

// The farm comes first and the overlays go over it. The colour is put back between the parts
// because they set their own and leave it.
void ShopScreenVira::draw_editing(Kite::Graphics* g)
{
    if (farm() == nullptr)
        return;
    const Kite::Color saved = g->GetColor();
    draw_farm(g);
    g->SetColor(saved);
    if (show_way_map_)
        draw_way_map(g);
    g->SetColor(saved);
    if (obstacle_mode_)
        draw_obstacles(g);
    g->SetColor(saved);
    draw_storage_selection(g);
    g->SetColor(saved);
}

void ShopScreenVira::draw_farm(Kite::Graphics* g)
{
    Vira* vira = farm();
    std::vector<VisualObject*> list;
    if (Well* well = vira->well())
        list.push_back(well);
    for (const auto& obstacle : vira->obstacles())
        if (obstacle)
            list.push_back(obstacle.get());
    for (const auto& ridge : vira->installed_ridges()) {
        if (!ridge)
            continue;
        if (ridge->obstacle())
            list.push_back(ridge->obstacle().get());
        if (ridge->vegetation())
            list.push_back(ridge->vegetation().get());
    }
    list.push_back(&vira->water_storage());
    list.push_back(&vira->product_storage());
    // Greater depth is drawn later and ends on top. The stable sort keeps the order of insertion
    // for equal depths, which puts a plant after the picture of its ridge.
    std::stable_sort(list.begin(), list.end(),
                     [](const VisualObject* a, const VisualObject* b) { return a->depth() < b->depth(); });
    for (VisualObject* object : list)
        object->draw(g);
}

void ShopScreenVira::draw_way_map(Kite::Graphics* g)
{
    const WayMap& map = farm()->way_map();
    g->SetColor(Kite::Color(125, 0, 0));
    // The bounds are checked before is_free, so a neighbour off the map, such as x - 1 at x 0,
    // simply counts as not free.
    const auto free_at = [&map](int x, int y) {
        return x >= 0 && y >= 0 && x < map.size_x() && y < map.size_y() && map.is_free(x, y);
    };
    // Half of the eight directions are enough: the other four are their opposites and are covered
    // from the node at the other end. The link between 3, 3 and 4, 3 is drawn once, from 4, 3
    // through -1, 0.
    const int neighbours[4][2] = {{-1, 0}, {-1, 1}, {0, 1}, {-1, -1}};
    for (int y = 0; y < map.size_y(); ++y)
        for (int x = 0; x < map.size_x(); ++x) {
            if (!free_at(x, y))
                continue;
            const math::Point2<int> from = map.node_position(x, y);
            for (const auto& n : neighbours)
                if (free_at(x + n[0], y + n[1])) {
                    const math::Point2<int> to = map.node_position(x + n[0], y + n[1]);
                    g->DrawLine(from.x, from.y, to.x, to.y);
                }
        }
}

void ShopScreenVira::draw_obstacles(Kite::Graphics* g)
{
    Vira* vira = farm();
    for (const auto& obstacle : vira->obstacles()) {
        if (!obstacle)
            continue;
        const math::Point2<int> p = obstacle->position();
        const math::Dimensions2<int> d = obstacle->dimensions();
        g->SetColor(Kite::Color(0, 0, 0));
        g->DrawRect(p.x, p.y, d.width, d.height);
        g->SetColor(Kite::Color(255, 255, 255, 80));
        g->DrawRect(p.x + 1, p.y + 1, d.width - 2, d.height - 2);
        draw_name(g, vira->obstacle_name(obstacle.get()), p, d);
    }
    if (selected_obstacle_) {
        const math::Point2<int> p = selected_obstacle_->position();
        const math::Dimensions2<int> d = selected_obstacle_->dimensions();
        g->SetColor(Kite::Color(255, 255, 0));
        g->DrawRect(p.x, p.y, d.width, d.height);
        const int hx = p.x + d.width - handle_size;
        const int hy = p.y + d.height - handle_size;
        g->SetColor(Kite::Color(200, 200, 200, 200));
        g->FillRect(hx, hy, handle_size, handle_size);
        g->SetColor(Kite::Color(80, 80, 80));
        g->DrawRect(hx, hy, handle_size, handle_size);
    }
}

// Each index is checked against installed_index() again, as the storage may have changed since the
// press; -1 means no selection.
void ShopScreenVira::draw_storage_selection(Kite::Graphics* g)
{
    Vira* vira = farm();
    const auto frame = [g](const math::Point2<int>& p, const math::Dimensions2<int>& d, const std::string& name) {
        g->SetColor(Kite::Color(255, 255, 0));
        g->DrawRect(p.x, p.y, d.width, d.height);
        draw_name(g, name, p, d);
    };
    WaterStorage& water = vira->water_storage();
    if (selected_barrel_ >= 0 && selected_barrel_ <= water.installed_index())
        frame(water.slot_position(selected_barrel_), water.last_barrel_size(), water.slot_object(selected_barrel_));
    ProductStorage& products = vira->product_storage();
    if (selected_box_ >= 0 && selected_box_ <= products.installed_index())
        frame(products.slot_position(selected_box_), products.last_box_size(), products.slot_object(selected_box_));
}

} // namespace oxlin::brackenfold
