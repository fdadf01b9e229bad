/*
 * Carries bouquet items by drag and drop between a basket, which is a box on the screen, and the
 * slots of the farm's orders. A drag starts with pick_up, goes on with drag_to, set_near_slot and
 * snap, and ends with drop, which alone moves the item between basket and orders. Until then the
 * item stays where it came from, and dragged_, source_ and target_ record the move, with -1 for no
 * order. The front of the basket is the top of the pile, for picking as well as for drawing.
 */
#include "game/screens/shop/bouquet_items.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "appframework/base/rect.h"
#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "game/session/game.h"
#include "game/vira/bouquet_data.h"
#include "game/services/field_geometry.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/sound/sound_api.h"
#include "platform/win32/crt.h"

namespace oxlin::brackenfold {

namespace {

const char* const box_entry = "root/bouquets_screen/box";
const int snap_distance = 30;

// Scales about the centre: a 100 wide image at cx 200 and scale 1.25 starts at 137 and is 125
// wide. A null image is skipped, so an item may lack a shadow.
void draw_stretched(Kite::Graphics* g, Kite::Image* image, float cx, float cy, float s)
{
    if (!image)
        return;
    const float w = static_cast<float>(image->GetWidth());
    const float h = static_cast<float>(image->GetHeight());
    g->DrawImage(image, static_cast<int>(cx - s * w * 0.5f), static_cast<int>(cy - s * h * 0.5f),
                 static_cast<int>(s * w + 0.5f), static_cast<int>(s * h + 0.5f));
}

} // namespace

void draw_bouquet_item(Kite::Graphics* g, BouquetItem& item, const math::Point2<int>& offset)
{
    const float cx = static_cast<float>(item.position.x + offset.x);
    const float cy = static_cast<float>(item.position.y + offset.y);
    // The shadow is drawn first, so that it lies under the item.
    draw_stretched(g, item.shadow_image().get(), cx, cy, item.scale);
    draw_stretched(g, item.image().get(), cx, cy, item.scale);
}

BouquetItems::BouquetItems(Game* game) : game_(game)
{
    kite::Skin& skin = kite::get_skin();
    const math::Point2<int> at =
        skin.attribute_exists(box_entry, "position") ? skin.get_position(box_entry) : math::Point2<int>(330, 290);
    const math::Dimensions2<int> size = skin.attribute_exists(box_entry, "dimensions")
                                            ? skin.get_dimensions(box_entry)
                                            : math::Dimensions2<int>(250, 185);
    // Kept as left, top, right and bottom. The fallback values give 330, 290, 580 and 475.
    box_[0] = at.x;
    box_[1] = at.y;
    box_[2] = at.x + size.width;
    box_[3] = at.y + size.height;
}

Vira& BouquetItems::farm() const { return *game_->current_vira(); }

// Left and top belong to the box, right and bottom do not: with the fallback box x 330 is inside
// and 580 is outside.
bool BouquetItems::in_box(const math::Point2<int>& p) const
{
    return p.x >= box_[0] && p.y >= box_[1] && p.x < box_[2] && p.y < box_[3];
}

math::Point2<int> BouquetItems::random_point() const
{
    // Each fraction runs from 0 to 1; with the fallback box an fx of 0.5 gives x 455. The vertical
    // one is drawn first, and swapping the two would change the points that a given random
    // sequence yields.
    const float fy = static_cast<float>(::rand()) / 32767.0f;
    const float fx = static_cast<float>(::rand()) / 32767.0f;
    return math::Point2<int>(static_cast<int>(static_cast<float>(box_[2] - box_[0]) * fx + box_[0] + 0.5f),
                             static_cast<int>(static_cast<float>(box_[3] - box_[1]) * fy + box_[1] + 0.5f));
}

// Tries 20 points and keeps the one whose nearest basket item is farthest away. Nearest distances
// of 12, 40 and 40 keep the second point, as a tie does not replace it. With an empty basket the
// first try scores 1000 and stays; if no try scores above 0, the unmeasured starting point is
// returned.
math::Point2<int> BouquetItems::random_free_position() const
{
    math::Point2<int> candidate = random_point();
    int best = 0;
    for (int i = 0; i < 20; ++i) {
        const math::Point2<int> point = random_point();
        int nearest = 1000;
        for (const BouquetItemPtr& item : basket_)
            nearest = std::min(nearest, distance(point, item->position));
        if (nearest > best) {
            best = nearest;
            candidate = point;
        }
    }
    return candidate;
}

void BouquetItems::add_to_basket(const BouquetItemPtr& item)
{
    // Removing the item first keeps it in the basket once at most and brings a known item to the
    // front.
    remove_from_basket(item.get());
    // A position of (0, 0) counts as not placed yet. An item already lying in the box keeps its
    // place, and on_moved is not called for it.
    if (item->position == math::Point2<int>(0, 0) || !in_box(item->position)) {
        item->position = random_free_position();
        item->on_moved();
    }
    basket_.push_front(item);
}

void BouquetItems::remove_from_basket(const BouquetItem* item)
{
    basket_.remove_if([item](const BouquetItemPtr& entry) { return entry.get() == item; });
}

void BouquetItems::remove_product(const Product* product)
{
    for (auto it = basket_.begin(); it != basket_.end(); ++it) {
        const auto* flower = dynamic_cast<const ProductBouquetItem*>(it->get());
        if (flower && flower->product().get() == product) {
            basket_.erase(it);
            // Stops at the first match, as the erased iterator cannot be advanced; a second item
            // with the same product would stay.
            return;
        }
    }
}

void BouquetItems::move_to_front(const BouquetItemPtr& item)
{
    // The argument must not be a reference to the basket's own entry, which this line destroys
    // before the item is pushed again; pick_up passes a copy of the pointer for that reason.
    remove_from_basket(item.get());
    basket_.push_front(item);
}

// Looks at the basket only, not at items placed in orders, and ignores only_item_.
bool BouquetItems::flower_at(const math::Point2<int>& point) const
{
    for (const BouquetItemPtr& item : basket_)
        if (distance(point, item->position) <= item->pick_radius())
            return true;
    return false;
}

bool BouquetItems::pick_up(const math::Point2<int>& point)
{
    near_template_ = nullptr;
    target_ = -1;
    dragged_.reset();

    BouquetItemPtr best;
    int best_distance = 999999;
    for (const BouquetItemPtr& item : basket_) {
        const int d = distance(point, item->position);
        const int radius = item->pick_radius();
        // When only_item_ is set, other items cannot be picked. On equal distances the item nearer
        // the front wins.
        if (d > radius || (only_item_ && only_item_ != item.get()) || d >= best_distance)
            continue;
        best = item;
        best_distance = d;
        // A hit within half the radius ends the search: with radius 40 a distance of 15 takes this
        // item, even if one further down the pile is closer.
        if (d < radius / 2)
            break;
    }
    if (best) {
        dragged_ = best;
        move_to_front(best);
        // A source of -1 marks an item from the basket. The basket comes before the orders, which
        // are searched only if no basket item was hit.
        source_ = -1;
        best->scale = 1.25f;
    } else {
        best_distance = 999999;
        Vira& vira = farm();
        for (int o = 0; o < vira.bouquet_count(); ++o) {
            Vira::BouquetData& order = vira.bouquet(o);
            for (int i = 0; i < order.item_count(); ++i) {
                const BouquetItemPtr placed = order.placed_item(i);
                if (!placed)
                    continue;
                const math::Point2<int> at = order.slot_position(i);
                const int d = distance(point, at);
                if (d > placed->pick_radius() || (only_item_ && only_item_ != placed.get()) || d >= best_distance)
                    continue;
                best_distance = d;
                dragged_ = placed;
                source_ = o;
                source_slot_ = i;
                // The item's own slot becomes the near slot, so drag_to lets it grow gradually as
                // it leaves.
                near_template_ = order.item(i).get();
                near_point_ = at;
            }
        }
    }
    if (!dragged_)
        return false;
    // Kept for drop, which puts the item back here when it is let go outside the box.
    start_position_ = dragged_->position;
    kite::play_sound("data/sounds/flower_get", false, true);
    return true;
}

void BouquetItems::drag_to(const math::Point2<int>& point)
{
    if (!dragged_)
        return;
    // A snapped item is freed by the pointer's distance from the slot, not its own: at 30 it still
    // holds, at 31 it follows the pointer again.
    if (target_ >= 0 && distance(point, farm().bouquet(target_).slot_position(target_slot_)) > snap_distance)
        target_ = -1;
    if (target_ < 0)
        dragged_->position = point;
    if (!near_template_) {
        dragged_->scale = 1.25f;
    } else if (target_ >= 0) {
        dragged_->scale = 1.0f;
    } else {
        const int d = distance(dragged_->position, near_point_);
        // Size grows with the distance from the near slot: 1.0 on it, 1.125 at 15, and the full
        // 1.25 from 30 on.
        dragged_->scale = d >= snap_distance ? 1.25f : static_cast<float>(d) / snap_distance * 0.25f + 1.0f;
    }
}

// A null template switches the gradual scaling off, and a free item is then drawn at 1.25.
void BouquetItems::set_near_slot(const BouquetItem* required, const math::Point2<int>& point)
{
    near_template_ = required;
    near_point_ = point;
}

// Only marks the target and moves the picture; the order receives the item in drop.
void BouquetItems::snap(int order, int slot)
{
    if (!dragged_)
        return;
    dragged_->position = farm().bouquet(order).slot_position(slot);
    dragged_->scale = 1.0f;
    target_ = order;
    target_slot_ = slot;
}

void BouquetItems::put(int order, int slot, const BouquetItemPtr& item)
{
    Vira::BouquetData& data = farm().bouquet(order);
    // An item already in this slot is left alone, so its callbacks do not run twice.
    if (data.placed_item(slot) == item)
        return;
    item->on_placed();
    data.set_placed(slot, item);
    remove_from_basket(item.get());
    // The purge comes last, when the slot holds the item and the basket has let it go.
    game_->purge_removed_items();
}

// Returns the slot that was freed, or -1 if the order does not hold the item. The item enters the
// basket before the slot is cleared, so one of the two holds it throughout.
int BouquetItems::take_back(int order, const BouquetItemPtr& item)
{
    Vira::BouquetData& data = farm().bouquet(order);
    for (int i = 0; i < data.item_count(); ++i) {
        if (data.placed_item(i) != item)
            continue;
        move_to_front(item);
        data.clear_placed(i);
        item->on_taken_back(game_);
        return i;
    }
    return -1;
}

// Returns the index of the order this drop completed, or -1.
int BouquetItems::drop()
{
    int completed = -1;
    if (dragged_) {
        kite::play_sound("data/sounds/flower_put", false, true);
        dragged_->scale = 1.0f;
        Vira& vira = farm();
        // The orders may have changed under the drag; an index that no longer names one is let go.
        if (target_ >= vira.bouquet_count())
            target_ = -1;
        if (source_ >= vira.bouquet_count())
            source_ = -1;
        if (target_ >= 0) {
            // source_slot_ counts only when source_ names an order; here target_ is at least 0, so
            // equal orders ensure that.
            const bool same_slot = source_ == target_ && source_slot_ == target_slot_;
            if (!same_slot) {
                // Taking back has to come before putting. take_back clears the first slot that
                // holds the item, so for a move from slot 2 to slot 0 of one order the reverse
                // sequence would empty the new slot.
                if (source_ >= 0)
                    take_back(source_, dragged_);
                put(target_, target_slot_, dragged_);
                if (vira.bouquet(target_).is_complete())
                    completed = target_;
            }
            remove_from_basket(dragged_.get());
        } else if (!in_box(dragged_->position)) {
            // Only the position is restored. An item from an order is still in its slot, since
            // nothing was taken back.
            dragged_->position = start_position_;
        } else {
            // Inside the box a basket item just keeps its new place, while one from an order also
            // leaves its slot for the basket.
            dragged_->on_moved();
            if (source_ >= 0)
                take_back(source_, dragged_);
        }
    }
    dragged_.reset();
    target_ = -1;
    source_ = -1;
    return completed;
}

void BouquetItems::draw(Kite::Graphics* g)
{
    const math::Point2<int> origin(0, 0);
    Vira& vira = farm();
    for (int o = 0; o < vira.bouquet_count(); ++o) {
        Vira::BouquetData& order = vira.bouquet(o);
        for (int i = 0; i < order.item_count(); ++i) {
            const BouquetItemPtr placed = order.placed_item(i);
            // The dragged item is still in its slot or the basket, so both passes skip it and it
            // is drawn once, on top of the rest.
            if (placed && placed != dragged_)
                draw_bouquet_item(g, *placed, origin);
        }
    }
    // Goes from back to front, so the item that pick_up tests first is also the one seen on top.
    for (auto it = basket_.rbegin(); it != basket_.rend(); ++it)
        if (*it != dragged_)
            draw_bouquet_item(g, **it, origin);
    if (dragged_)
        draw_bouquet_item(g, *dragged_, origin);
}

} // namespace oxlin::brackenfold
