/*
 * Shows the farm's field over the whole parent control, turns input on it into calls on the farm,
 * and draws what stands there. For each drawing the objects are gathered into a fresh list and
 * sorted by depth, so no drawing order is kept between frames. With cheats enabled, keys toggle
 * the diagnostic overlays painted above the objects, or end the day. The farm may be null, in
 * which case events, updates and drawing do nothing.
 */
#include "game/screens/farm/field_control.h"

#include <algorithm>
#include <string>

#include "appframework/app/kite_app_base.h"
#include "appframework/fonts/font.h"
#include "appframework/fonts/system_font.h"
#include "appframework/image/graphics.h"
#include "game/bugs/bug.h"
#include "game/bugs/bug_arriver.h"
#include "game/helper/helper.h"
#include "game/items/quest_item.h"
#include "game/vira/vegetation.h"
#include "game/screens/common/cursor_manager.h"
#include "game/screens/common/game_application.h"
#include "game/screens/common/number_format.h"
#include "game/screens/farm/hint_layer.h"
#include "game/session/game.h"
#include "game/vira/game_events.h"
#include "game/session/game_session.h"
#include "game/vira/controllers.h"
#include "game/vira/effects_object.h"
#include "game/vira/obstacle.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "game/vira/well.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/controls/sys_font_cache.h"
#include "oxlin_kite/gui/screens/events.h"
#include "kite_base/properties/property_manager_selecter.h"

namespace oxlin::brackenfold {

namespace {

// The wave overlay's font, made at its first use and kept in the process-wide cache of system fonts, which the
// application empties when it goes (a font outliving the application would free its pictures into a dead one).
std::shared_ptr<Kite::SysFont> wave_font() { return kite::SysFontCache::instance().get("Times New Roman", 14); }

// Goes from the farm through its game and session to the application. A null link on that way, or
// a session whose application is no GameApplication, falls back to the process-wide instance,
// which ask_cursor still tests for null.
GameApplication* game_app(Vira* farm)
{
    Game* game = farm != nullptr ? farm->game() : nullptr;
    GameSession* session = game != nullptr ? game->session() : nullptr;
    if (session != nullptr)
        if (GameApplication* app = GameApplication::of(session->app()))
            return app;
    return GameApplication::instance();
}

// Draws the segments between successive nodes, each five times: once in place and once shifted by
// a pixel to the left, right, up and down. Three nodes give two segments and ten lines; an empty
// path or a single node draws nothing.
void thick_path(Kite::Graphics* g, const WayMap& map, const WayMap::Path& path)
{
    const math::Point2<int>* previous = nullptr;
    math::Point2<int> pa;
    for (const auto& node : path) {
        const math::Point2<int> pb = map.node_position(node.x, node.y);
        if (previous != nullptr) {
            static const int moves[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& m : moves)
                g->DrawLine(pa.x + m[0], pa.y + m[1], pb.x + m[0], pb.y + m[1]);
        }
        // previous is null only until the first node is stored; from then on it points at pa,
        // which is overwritten for the next segment.
        pa = pb;
        previous = &pa;
    }
}

} // namespace

FieldControl::FieldControl(kite::Control& parent, Vira* vira)
    : kite::Control(parent, std::string(), kite::lang_property_manager_id), vira_(vira)
{
    set_position(math::Point2<int>(0, 0));
    set_dimensions(parent.dimensions());
    hint_layer_ = std::make_unique<HintLayer>(*this, vira);
    if (vira_ != nullptr && vira_->game() != nullptr)
        vira_->game()->events().add_listener(hint_layer_->listener());
}

FieldControl::~FieldControl()
{
    // The listener comes from the hint layer, so it leaves the game's events before the layer is
    // destroyed; otherwise the events would keep a pointer to a dead object.
    if (vira_ != nullptr && vira_->game() != nullptr)
        vira_->game()->events().remove_listener(hint_layer_->listener());
    hint_layer_.reset();
}

void FieldControl::show_hunger_progress(Vegetation* plant) { hint_layer_->show_hunger_progress(plant); }

kite::EventFilterResult FieldControl::wants_event(const kite::events::Event& event)
{
    return kite::EventFilterResult(dynamic_cast<const kite::events::CursorEvent*>(&event) != nullptr ||
                                   dynamic_cast<const kite::events::KeyboardEvent*>(&event) != nullptr);
}

// Passes a cursor on only when it differs from the last one asked for, so repeated moves over the
// same object set nothing. The kind is remembered and counted even when there is no application to
// tell.
void FieldControl::ask_cursor(int kind)
{
    if (kind == cursor_kind_)
        return;
    cursor_kind_ = kind;
    ++cursor_requests_;
    if (GameApplication* app = game_app(vira_))
        app->cursor_manager().set_cursor(kind);
}

kite::EventHandleResult FieldControl::on_event(const kite::events::Event& event)
{
    if (event.is_handled() || vira_ == nullptr)
        return kite::EventHandleResult(false);
    if (const auto* move = dynamic_cast<const kite::PositionEvent*>(&event)) {
        const int kind = vira_->cursor_at(move->position());
        // The farm's answer 0 is replaced by 1, so kind 0 is not asked for here.
        ask_cursor(kind == 0 ? 1 : kind);
    } else if (const auto* press = dynamic_cast<const kite::SelectPressEvent*>(&event)) {
        vira_->click(press->position());
    } else if (const auto* context = dynamic_cast<const kite::ContextPressEvent*>(&event)) {
        vira_->whistle_helper(context->position());
    } else if (const auto* key = dynamic_cast<const kite::KeyPressEvent*>(&event)) {
        if (!cheats_enabled())
            return kite::EventHandleResult(false);
        switch (key->key_code()) {
        case 79: // O
            show_obstacles_ = !show_obstacles_;
            break;
        case 70: // F: the day ends at the screen's next calculation
            vira_->stop_day();
            break;
        case 87: // W
            show_way_map_ = !show_way_map_;
            break;
        case 66: // B
            show_paths_ = !show_paths_;
            break;
        case 73: // I
            show_wave_info_ = !show_wave_info_;
            break;
        default:
            return kite::EventHandleResult(false);
        }
        mark_dirty();
    }
    return kite::EventHandleResult(false);
}

void FieldControl::on_update(float dt)
{
    if (vira_ == nullptr)
        return;
    for (const auto& effect : vira_->effects())
        if (effect)
            effect->update(dt);
}

// Lists what takes part in depth sorting, skipping empty slots. The pointers are borrowed and hold
// only while the farm keeps those objects, so the list must not be kept beyond the drawing.
std::vector<VisualObject*> FieldControl::sorted_drawables() const
{
    std::vector<VisualObject*> list;
    if (vira_ == nullptr)
        return list;
    if (Well* well = vira_->well())
        list.push_back(well);
    for (const auto& obstacle : vira_->obstacles())
        if (obstacle)
            list.push_back(obstacle.get());
    for (const auto& ridge : vira_->installed_ridges()) {
        if (!ridge)
            continue;
        // A ridge is not listed itself, only what stands on it.
        if (ridge->obstacle())
            list.push_back(ridge->obstacle().get());
        if (ridge->vegetation())
            list.push_back(ridge->vegetation().get());
    }
    for (FlyingProduct& product : vira_->flying_products())
        list.push_back(&product);
    for (const auto& bug : vira_->bugs())
        if (bug)
            list.push_back(bug.get());
    for (const auto& effect : vira_->effects())
        if (effect)
            list.push_back(effect.get());
    if (Game* game = vira_->game())
        if (Helper* helper = game->helper())
            list.push_back(helper);
    list.push_back(&vira_->water_storage());
    list.push_back(&vira_->product_storage());
    // Stable, so objects of equal depth keep the order of gathering: with a well and a bug both at
    // depth 300 the well is drawn first and the bug over it, and a storage at that depth comes
    // after both.
    std::stable_sort(list.begin(), list.end(),
                     [](const VisualObject* a, const VisualObject* b) { return a->depth() < b->depth(); });
    return list;
}

void FieldControl::on_draw(Kite::Graphics* g)
{
    if (vira_ == nullptr || g == nullptr)
        return;
    const std::vector<VisualObject*> list = sorted_drawables();
    // Dropped items are outside the depth order: drawn first, they lie beneath the sorted objects.
    // The overlays cover those objects, and the controllers are drawn last, over the rest.
    for (const auto& [id, item] : vira_->dropped_items())
        if (item)
            item->draw(g);
    for (VisualObject* object : list)
        object->draw(g);
    draw_overlays(g);
    draw_controllers(vira_->controllers(), g);
}

// Each overlay saves the colour of the graphics and puts it back, because the controllers are
// drawn afterwards with the same object.
void FieldControl::draw_overlays(Kite::Graphics* g)
{
    if (show_obstacles_) {
        const Kite::Color saved = g->GetColor();
        g->SetColor(Kite::Color(0, 0, 0));
        for (const auto& obstacle : vira_->obstacles())
            if (obstacle)
                g->DrawRect(obstacle->position().x, obstacle->position().y, obstacle->dimensions().width,
                            obstacle->dimensions().height);
        g->SetColor(saved);
    }
    if (show_way_map_) {
        const Kite::Color saved = g->GetColor();
        g->SetColor(Kite::Color(125, 0, 0));
        const WayMap& map = vira_->way_map();
        // Half of the eight directions, so a link between two free nodes is drawn once. Node (2,2)
        // draws to (1,2), (1,3), (2,3) and (1,1); its link to (3,2) is drawn when x reaches 3.
        static const int neighbours[4][2] = {{-1, 0}, {-1, 1}, {0, 1}, {-1, -1}};
        for (int x = 0; x < map.size_x(); ++x)
            for (int y = 0; y < map.size_y(); ++y) {
                if (!map.is_free(x, y))
                    continue;
                const math::Point2<int> from = map.node_position(x, y);
                for (const auto& n : neighbours) {
                    const int nx = x + n[0];
                    const int ny = y + n[1];
                    // The bounds are tested first, so is_free is asked only about nodes inside the
                    // map.
                    if (nx < 0 || ny < 0 || nx >= map.size_x() || ny >= map.size_y() || !map.is_free(nx, ny))
                        continue;
                    const math::Point2<int> to = map.node_position(nx, ny);
                    g->DrawLine(from.x, from.y, to.x, to.y);
                }
            }
        g->SetColor(saved);
    }
    if (show_paths_) {
        const Kite::Color saved = g->GetColor();
        g->SetColor(Kite::Color(0, 255, 0));
        for (const auto& bug : vira_->bugs())
            if (bug)
                thick_path(g, vira_->way_map(), bug->path());
        Game* game = vira_->game();
        // The helper's path comes after the bugs' and so covers them where they meet.
        if (Helper* helper = game != nullptr ? game->helper() : nullptr)
            if (const WayMap::Path* path = helper->current_path()) {
                g->SetColor(Kite::Color(0, 0, 255));
                thick_path(g, vira_->way_map(), *path);
            }
        g->SetColor(saved);
    }
    if (show_wave_info_) {
        const Kite::Color saved = g->GetColor();
        const std::shared_ptr<Kite::SysFont> font = wave_font();
        Kite::KiteAppBase* app = Kite::GetKiteApp();
        const Kite::Rect clip(0, 0, app != nullptr ? app->Width() : 800, app != nullptr ? app->Height() : 600);
        const std::string lines[2] = {"Current Wave: " + std::to_string(vira_->bug_arriver().current_wave()),
                                      "Current Group: " + std::to_string(vira_->bug_arriver().current_group())};
        // Text is placed by its baseline: starting at the ascent puts the top of the first line at
        // the top edge, and the next line lies one font height lower.
        int y = font->GetAscent();
        for (const std::string& line : lines) {
            const std::wstring text(line.begin(), line.end());
            font->DrawString(g, 400 - font->StringWidth(text) / 2, y, text, Kite::Color(255, 255, 255), clip);
            y += font->GetHeight();
        }
        g->SetColor(saved);
    }
}

} // namespace oxlin::brackenfold
