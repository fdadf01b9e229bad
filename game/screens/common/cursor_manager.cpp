/*
 * Maps a cursor kind to a system cursor and a picture, and keeps the loaded pictures in a cache by
 * name. Switching it on fills the cache and selects the normal kind; from then on each draw first
 * reconciles the kind with the application's current cursor and then paints the picture. The
 * current entry is a raw pointer into the cache, so whatever empties the cache must also null that
 * pointer.
 */
#include "game/screens/common/cursor_manager.h"

#include <boost/make_shared.hpp>

#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "game/services/resource_manager.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/value_updater.h"

namespace oxlin::brackenfold {

namespace {

struct KindEntry {
    const char* name;
    int system_cursor;
};

// Application cursor numbers: 0 arrow, 1 hand, 5 four-way arrows, 10 wait, 11 none.
constexpr KindEntry kinds[] = {
    {"", 11},      {"normal", 0}, {"gather_product", 1}, {"select", 1}, {"select_helper", 1}, {"pour", 10},
    {"attack", 5}, {"buy", 1},    {"sell", 1},           {"talk", 1},
};
constexpr int kind_count = static_cast<int>(sizeof(kinds) / sizeof(kinds[0]));
// These three are positions in the table above and must move with its rows.
constexpr int attack_kind = 6;
constexpr int normal_kind = 1;
constexpr int select_kind = 3;
constexpr int arrow_cursor = 0;
constexpr int hand_cursor = 1;

const char* const cursor_group = "cursor";

} // namespace

const char* CursorManager::kind_name(int kind) { return kind >= 0 && kind < kind_count ? kinds[kind].name : ""; }

int CursorManager::system_cursor_of(int kind)
{
    return kind >= 0 && kind < kind_count ? kinds[kind].system_cursor : kinds[0].system_cursor;
}

CursorManager::CursorManager()
{
    if (Kite::KiteAppBase* app = Kite::GetKiteApp())
        system_cursor_ = app->CurrentCursor();
}

CursorManager::CursorData* CursorManager::load(const std::string& name)
{
    auto data = boost::make_shared<CursorData>();
    // Stored before it is filled; the entry lives on the heap, so the offset address given to the
    // updater below stays the same while the map grows.
    cache_[name] = data;
    data->image = ResourceManager::instance().get_image(cursor_group, "data/cursors/" + name);
    data->properties = boost::make_shared<kite::KitePropertyHolder>("root/cursors/" + name,
                                                                    std::string(kite::lang_property_manager_id));
    data->offset =
        data->properties->get_offset("offset", math::Vector2<int>(0, 0), properties::make_value_updater(&data->offset));
    return data.get();
}

void CursorManager::set_cursor(int kind)
{
    // The null check lets the same kind be selected again after the cache was emptied, as preload
    // does.
    if (kind == kind_ && current_ != nullptr)
        return;
    kind_ = kind;
    current_ = nullptr;
    std::string name = kind_name(kind);
    // The weapon's picture is not among those preloaded by kind, so its first use may load it
    // here.
    if (kind == attack_kind && !weapon_cursor_.empty())
        name = weapon_cursor_;
    const auto it = cache_.find(name);
    current_ = it != cache_.end() ? it->second.get() : load(name);
    system_cursor_ = system_cursor_of(kind);
    if (Kite::KiteAppBase* app = Kite::GetKiteApp())
        app->SelectCursor(system_cursor_);
}

void CursorManager::draw(Kite::Graphics* g)
{
    if (!enabled_)
        return;
    if (Kite::KiteAppBase* app = Kite::GetKiteApp()) {
        const int chosen = app->CurrentCursor();
        // Equal numbers leave the kind alone: while "buy" is shown its system cursor is 1, so a
        // hand chosen by a widget does not turn it into "select". Numbers other than hand and
        // arrow are ignored.
        if (chosen != system_cursor_) {
            if (chosen == hand_cursor)
                set_cursor(select_kind);
            else if (chosen == arrow_cursor)
                set_cursor(normal_kind);
        }
    }
    if (g != nullptr && current_ != nullptr && current_->image)
        g->DrawImage(current_->image, position_.x + current_->offset.x, position_.y + current_->offset.y);
}

void CursorManager::preload()
{
    current_ = nullptr;
    cache_.clear();
    // Starts at 1 because kind 0 has no name and so no picture to load.
    for (int kind = 1; kind < kind_count; ++kind)
        load(kinds[kind].name);
    set_cursor(normal_kind);
}

void CursorManager::set_enabled(bool on)
{
    enabled_ = on;
    if (on) {
        preload();
        return;
    }
    cache_.clear();
    current_ = nullptr;
    ResourceManager::instance().remove_group(cursor_group);
}

} // namespace oxlin::brackenfold
