/*
 * Turns a count of stored items into a row of pictures that fill one after another, and keeps how
 * many units of the row are installed. Slots come from the location's document, the installed
 * index marks how many of them, from the front, are in use, and rebuild() makes pictures for that
 * part. Capacity and fill are then worked out from the pictures, so a changed index or slot list
 * has no effect on them until a rebuild. The shared base asks its two derived classes, through
 * virtual calls, for the stored count and for the removal of a surplus.
 */
#include "game/vira/storages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include <pugixml.hpp>

#include "appframework/image/image.h"
#include "game/services/game_documents.h"
#include "game/items/inventory_manager.h"
#include "game/items/water.h"
#include "game/items/farm_game.h"
#include "game/vira/vira.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/xml/pugi_xml_node_reader.h"

namespace oxlin::brackenfold {

namespace {

// The first three texts are joined around a slot's object name, so a slot named "a" takes its back
// picture from "root/product_storage/a/storage". The flag at the end makes update_fill() limit the
// ratio.
const UnitStorage::Kind product_kind{"root/product_storage/", "/storage", "/content", "vira/product_storage", true};
const UnitStorage::Kind water_kind{"root/water_storage/", "/barrel", "/water", "vira/water_storage", false};

// The legacy slot lists of version 0 records: a count (after an optional marker) and the slots, read to be dropped.
void skip_legacy_slots(io::IStream& stream)
{
    // A first value of -2 is the marker, and the real count follows it. Each slot is one integer,
    // a string and five more integers; all must be consumed, because load() reads the fill right
    // after them.
    std::int32_t count = stream.read_pod<std::int32_t>();
    if (count == -2)
        count = stream.read_pod<std::int32_t>();
    // The stream test ends the loop early when a damaged count asks for more slots than the data
    // holds.
    for (std::int32_t i = 0; i < count && stream.good(); ++i) {
        stream.read_pod<std::int32_t>();
        std::string object;
        io::read_string(stream, object);
        for (int field = 0; field < 5; ++field)
            stream.read_pod<std::int32_t>();
    }
}

} // namespace

std::vector<int> read_int_list(const char* text)
{
    std::vector<int> out;
    if (!text)
        return out;
    const char* p = text;
    for (;;) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        // No digits were consumed, which is the case at the end of the text and at foreign
        // characters alike. "10,20" therefore gives just 10.
        if (end == p)
            break;
        out.push_back(static_cast<int>(v));
        // The shop's editing mode writes points as property texts, "x; y".
        p = end;
        while (*p == ' ' || *p == '\t')
            ++p;
        // One semicolon is skipped per number, so "1;;2" stops after 1. Blanks after it need no
        // care, as strtol passes over them itself.
        if (*p == ';')
            ++p;
    }
    return out;
}

std::int32_t read_int(const char* text) { return text ? static_cast<std::int32_t>(std::strtol(text, nullptr, 10)) : 0; }

// Appends to whatever slots the storage already has, so a caller that wants a fresh list empties
// it first, as load() does. The children's order in the document becomes the slot order, and with
// it the order in which units are installed.
void read_storage_slots(const pugi::xml_node& element, UnitStorage& storage)
{
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const pugi::xml_attribute object = child.attribute("object");
        const pugi::xml_attribute position = child.attribute("position");
        const pugi::xml_attribute progress = child.attribute("progress_height");
        if (!object || !position || !progress)
            continue;
        const std::vector<int> xy = read_int_list(position.value());
        const math::Point2<int> at = xy.size() == 2 ? math::Point2<int>(xy[0], xy[1]) : math::Point2<int>(0, 0);
        storage.add_slot(object.value(), at, read_int(progress.value()), read_int(child.attribute("capacity").value()),
                         read_int(child.attribute("price").value()));
    }
}

UnitStorage::UnitStorage(Vira* vira, const Kind& kind) : vira_(vira), kind_(kind) {}

// The last fill and the maximum count keep their values here.
void UnitStorage::clear()
{
    installed_index_ = -1;
    slots_.clear();
    pictures_.clear();
}

void UnitStorage::add_slot(const std::string& object, const math::Point2<int>& position, std::int32_t progress_height,
                           std::int32_t capacity, std::int32_t price)
{
    slots_.push_back(StorageSlot{object, position, progress_height, capacity, price});
}

const StorageSlot& UnitStorage::slot(std::int32_t index) const
{
    if (index < 0 || index >= slot_count())
        throw std::out_of_range("storage slot index out of range");
    return slots_[static_cast<std::size_t>(index)];
}

const std::string& UnitStorage::slot_object(std::int32_t index) const { return slot(index).object; }
const math::Point2<int>& UnitStorage::slot_position(std::int32_t index) const { return slot(index).position; }
std::int32_t UnitStorage::slot_progress_height(std::int32_t index) const { return slot(index).progress_height; }

void UnitStorage::set_slot_position(std::int32_t index, const math::Point2<int>& position)
{
    // Called for its range check alone; the reference it returns is const, so the write goes
    // through the vector.
    slot(index);
    slots_[static_cast<std::size_t>(index)].position = position;
}

std::int32_t UnitStorage::capacity() const
{
    // Summed in 64 bits and then limited, so large capacities cannot overflow. With slots of 10,
    // 20 and 30 and two pictures the result is 30.
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < pictures_.size() && i < slots_.size(); ++i)
        sum += slots_[i].capacity;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

std::int32_t UnitStorage::unit_limit() const { return std::min(slot_count(), max_count_); }

std::int32_t UnitStorage::next_unit_price() const
{
    // With nothing installed the index is -1 and the first slot's price is given. With every slot
    // in use there is no next one and the price is 0. The wider type keeps the addition from
    // overflowing.
    const std::int64_t next = static_cast<std::int64_t>(installed_index_) + 1;
    return next >= 0 && next < slot_count() ? slots_[static_cast<std::size_t>(next)].price : 0;
}

math::Dimensions2<int> UnitStorage::last_unit_size() const
{
    return pictures_.empty() ? math::Dimensions2<int>(0, 0) : pictures_.back()->size();
}

boost::shared_ptr<ChangeCapacityObject> UnitStorage::create_picture(const StorageSlot& slot) const
{
    const std::string base = std::string(kind_.image_root) + slot.object;
    kite::Skin& skin = kite::get_skin();
    const std::shared_ptr<Kite::Image> back = skin.image(base + kind_.back_name);
    const std::shared_ptr<Kite::Image> content = skin.image(base + kind_.content_name);
    const std::shared_ptr<Kite::Image> mask = skin.image(base + "/mask");
    return boost::shared_ptr<ChangeCapacityObject>(
        new ChangeCapacityObject(back, content.get(), mask.get(), slot.progress_height));
}

void UnitStorage::rebuild()
{
    // An index past the slots leaves the old pictures standing. An index of -1 passes this test,
    // so the pictures are cleared and the loop makes none.
    if (installed_index_ >= slot_count())
        return;
    pictures_.clear();
    for (std::int32_t i = 0; i <= installed_index_; ++i) {
        const StorageSlot& s = slots_[static_cast<std::size_t>(i)];
        boost::shared_ptr<ChangeCapacityObject> picture = create_picture(s);
        picture->set_position(s.position);
        if (vira_)
            vira_->show_obstacle(s.object);
        pictures_.push_back(picture);
    }
    // Uses the ratio from the last update_fill() or load(), without a new count of the items.
    set_fill(fill_);
}

void UnitStorage::show_obstacles()
{
    if (!vira_ || installed_index_ < 0 || installed_index_ >= slot_count())
        return;
    for (std::int32_t i = 0; i <= installed_index_; ++i)
        vira_->show_obstacle(slots_[static_cast<std::size_t>(i)].object);
}

void UnitStorage::update_fill()
{
    const std::int32_t cap = capacity();
    // No capacity gives no ratio: the storage shows empty.
    float ratio = cap > 0 ? static_cast<float>(stored_count()) / static_cast<float>(cap) : 0.0f;
    // Without the limit, 150 items in a capacity of 100 give 1.5, and fill() reports that value,
    // though set_fill() draws no picture above 1.
    if (kind_.clamp_fill)
        ratio = std::clamp(ratio, 0.0f, 1.0f);
    fill_ = ratio;
    set_fill(ratio);
}

void UnitStorage::set_fill(float ratio)
{
    if (pictures_.empty())
        return;
    // Four pictures have a share of 0.25 each. A ratio of 0.6 then fills two of them, leaves 0.1
    // for the third, which shows 0.1 / 0.25 = 0.4, and nothing for the fourth. Shares are equal
    // even when the slots' capacities differ.
    const float share = 1.0f / static_cast<float>(pictures_.size());
    float rest = ratio;
    for (const auto& picture : pictures_) {
        picture->set_fill(rest > share ? 1.0f : rest / share);
        rest = std::max(rest - share, 0.0f);
    }
}

float UnitStorage::unit_fill(std::int32_t index)
{
    // The count may have changed since the last call, so the pictures are refreshed before one is
    // read.
    update_fill();
    if (index < 0 || index >= static_cast<std::int32_t>(pictures_.size()))
        return 0.0f;
    return pictures_[static_cast<std::size_t>(index)]->fill();
}

// Needs a free slot, which can_add_unit() tells: the index grows without a test, and neither the
// slot count nor the maximum is looked at here.
void UnitStorage::add_unit()
{
    ++installed_index_;
    rebuild();
    if (vira_)
        vira_->inventory_manager().notify_changed();
}

void UnitStorage::set_units(std::int32_t n)
{
    // A count of n means a last index of n - 1, so 0 gives -1, nothing installed. Without slots
    // the upper limit is -1 as well.
    installed_index_ = n - 1;
    if (installed_index_ >= slot_count())
        installed_index_ = slot_count() - 1;
    if (installed_index_ < -1)
        installed_index_ = -1;
    rebuild();
    // Has to follow rebuild(), since capacity() counts pictures. Going from three boxes of 10 to
    // one with 25 products stored gives an excess of 25 - 10 = 15.
    const std::int32_t excess = stored_count() - capacity();
    if (excess > 0)
        drop_surplus(excess);
    if (vira_)
        vira_->inventory_manager().notify_changed();
}

void UnitStorage::set_max_units(std::int32_t n)
{
    // Raising the maximum installs nothing; lowering it below the installed count cuts units and
    // their surplus at once.
    max_count_ = n;
    if (n < installed_count())
        set_units(n);
}

void UnitStorage::save(io::OStream& stream) const
{
    stream.write_pod(std::int32_t{2});
    stream.write_pod(installed_index_);
    stream.write_pod(fill_);
    stream.write_pod(max_count_);
}

void UnitStorage::load(io::IStream& stream)
{
    const std::int32_t version = stream.read_pod<std::int32_t>();
    stream.read_pod(installed_index_);
    if (version == 0)
        skip_legacy_slots(stream);
    io::read_amount(stream, fill_);
    if (version > 1)
        stream.read_pod(max_count_);
    // The slots are not part of the record, apart from the old lists skipped above. Without a farm
    // the list stays empty and the index falls to -1 below.
    slots_.clear();
    pictures_.clear();
    if (vira_)
        read_storage_slots(location_document(vira_->name()).node(kind_.element), *this);
    // A save from older data keeps its units: an index beyond the current slots stands for every slot.
    if (installed_index_ >= slot_count())
        installed_index_ = slot_count() - 1;
    if (installed_index_ < -1)
        installed_index_ = -1;
    rebuild();
}

std::int32_t UnitStorage::depth() const
{
    if (pictures_.empty())
        return 0;
    const auto& last = pictures_.back();
    return last->position().y + last->size().height;
}

void UnitStorage::draw(Kite::Graphics* graphics)
{
    for (const auto& picture : pictures_)
        picture->draw(graphics);
}

ProductStorage::ProductStorage(Vira* vira) : UnitStorage(vira, product_kind) {}

void ProductStorage::add_box() { add_unit(); }
void ProductStorage::set_boxes(std::int32_t n) { set_units(n); }
void ProductStorage::set_max_boxes(std::int32_t n) { set_max_units(n); }

std::int32_t ProductStorage::stored_count() const
{
    if (!vira_)
        return 0;
    InventoryManager::ItemGroup* group = vira_->inventory_manager().find_group("product");
    return group ? group->count_all() : 0;
}

void ProductStorage::drop_surplus(std::int32_t excess)
{
    InventoryManager::ItemGroup* group = vira_->inventory_manager().find_group("product");
    if (!group)
        return;
    std::int32_t left = excess;
    for (auto& [name, items] : group->items()) {
        for (const InventoryItemPtr& item : items) {
            // This leaves the inner loop alone; the remaining names are still visited, but each
            // stops at its first item.
            if (left <= 0)
                break;
            if (!item)
                continue;
            // A product already marked leaves with the next purge too, so it counts toward the surplus.
            if (!item->is_removed())
                item->mark_removed();
            --left;
        }
    }
    // Purging waits until the loops are over, so the groups are not changed while they are being
    // walked.
    if (vira_->farm_game())
        vira_->farm_game()->purge_removed_items();
    vira_->inventory_manager().purge_removed();
}

WaterStorage::WaterStorage(Vira* vira) : UnitStorage(vira, water_kind) {}

void WaterStorage::add_barrel() { add_unit(); }
void WaterStorage::set_barrels(std::int32_t n) { set_units(n); }
void WaterStorage::set_max_barrels(std::int32_t n) { set_max_units(n); }

std::int32_t WaterStorage::slot_capacity(std::int32_t index) const
{
    // The range is tested first because slot_capacity_at() throws outside it.
    return index >= 0 && index < slot_count() ? slot_capacity_at(index) : 0;
}

std::int32_t WaterStorage::stored_count() const
{
    if (!vira_)
        return 0;
    const Water water;
    return vira_->inventory_manager().count(&water);
}

void WaterStorage::drop_surplus(std::int32_t excess)
{
    // A temporary that tells the inventory which kind of item to remove; it is not a stored item
    // itself.
    const Water water;
    vira_->inventory_manager().remove(&water, excess);
    if (vira_->farm_game())
        vira_->farm_game()->purge_removed_items();
    vira_->inventory_manager().purge_removed();
}

} // namespace oxlin::brackenfold
