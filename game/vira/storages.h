#pragma once
// The farm's two storages: the row of boxes that holds the gathered products and the row of barrels that holds
// the water. Both are built the same way: the location's farm document describes the places where units can stand
// (slots); units 0 to the installed index stand on the field, each drawn as a fill picture and each placing the
// dynamic obstacle of its name; the fill is the stored count over the installed units' total capacity, spread over
// the pictures one after another. The boxes clamp their fill to 1; the barrels show every barrel full above it.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "game/vira/change_capacity_object.h"
#include "game/items/visual_object.h"
#include "oxlin/utils/math.h"

namespace pugi {
class xml_node;
}

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold {

class Vira;

struct StorageSlot {
    std::string object;
    math::Point2<int> position;
    std::int32_t progress_height = 0;
    std::int32_t capacity = 0;
    std::int32_t price = 0;
};

// What the two twins share; the twins give it their pictures' names, their count of stored items and their way of
// giving up a surplus.
class UnitStorage : public VisualObject {
public:
    struct Kind {
        const char* image_root;   // "root/product_storage/"
        const char* back_name;    // "/storage"
        const char* content_name; // "/content"
        const char* element;      // "vira/product_storage"
        bool clamp_fill;
    };

    // Nothing installed, no slots and no pictures (location set-up).
    void clear();
    void add_slot(const std::string& object, const math::Point2<int>& position, std::int32_t progress_height,
                  std::int32_t capacity, std::int32_t price);

    std::int32_t installed_index() const { return installed_index_; }
    std::int32_t installed_count() const { return installed_index_ + 1; }
    std::int32_t slot_count() const { return static_cast<std::int32_t>(slots_.size()); }
    // An index outside the slots raises std::out_of_range.
    const std::string& slot_object(std::int32_t index) const;
    const math::Point2<int>& slot_position(std::int32_t index) const;
    std::int32_t slot_progress_height(std::int32_t index) const;
    // The picture follows at the next rebuild.
    void set_slot_position(std::int32_t index, const math::Point2<int>& position);
    // The sum of the capacities of the slots that have a picture.
    std::int32_t capacity() const;
    std::int32_t max_count() const { return max_count_; }
    float fill() const { return fill_; }
    const std::vector<boost::shared_ptr<ChangeCapacityObject>>& pictures() const { return pictures_; }

    // A picture from the slot's three images of the main skin; a missing image raises the skin's error.
    boost::shared_ptr<ChangeCapacityObject> create_picture(const StorageSlot& slot) const;
    // Pictures again for units 0 to the installed index (nothing when that index is beyond the slots), each
    // placing its obstacle, then the stored fill spread over them.
    void rebuild();
    // Places the obstacles of the installed units.
    void show_obstacles();

    // The stored count over the capacity (0 when the capacity is 0 or less), then spread over the pictures.
    void update_fill();
    // Spreads a ratio over the pictures, each an equal share; the storage's own fill stays.
    void set_fill(float ratio);

    // i32 version 2, i32 installed index, f32 fill, i32 maximum.
    void save(io::OStream& stream) const;
    // Every version so far; the slots come again from the location's current farm document, and an installed
    // index beyond them drops to the last slot.
    void load(io::IStream& stream);

    // The bottom edge of the last picture; 0 without pictures.
    std::int32_t depth() const override;
    void draw(Kite::Graphics* graphics) override;

    // What the shop shows and sells of either twin: the next unit, how many units there may be, the next unit's
    // price and a unit's fill.
    void add_unit();
    std::int32_t unit_limit() const;
    std::int32_t next_unit_price() const;
    float unit_fill(std::int32_t index);

protected:
    UnitStorage(Vira* vira, const Kind& kind);

    void set_units(std::int32_t n);
    void set_max_units(std::int32_t n);
    bool can_add_unit() const { return installed_count() < slot_count(); }
    math::Dimensions2<int> last_unit_size() const;
    std::int32_t slot_capacity_at(std::int32_t index) const { return slot(index).capacity; }

    // The items the fill counts.
    virtual std::int32_t stored_count() const = 0;
    // Gives up `excess` stored items after units were cut.
    virtual void drop_surplus(std::int32_t excess) = 0;

    Vira* vira_;

private:
    const StorageSlot& slot(std::int32_t index) const;

    Kind kind_;
    std::int32_t installed_index_ = -1;
    float fill_ = 0.0f;
    std::vector<StorageSlot> slots_;
    std::vector<boost::shared_ptr<ChangeCapacityObject>> pictures_;
    std::int32_t max_count_ = 2147483647;
};

class ProductStorage : public UnitStorage {
public:
    explicit ProductStorage(Vira* vira);

    // The next box; the farm's inventory tells its listeners.
    void add_box();
    void set_boxes(std::int32_t n);
    void set_max_boxes(std::int32_t n);
    std::int32_t box_limit() const { return unit_limit(); }
    std::int32_t next_box_price() const { return next_unit_price(); }
    float box_fill(std::int32_t index) { return unit_fill(index); }
    std::int32_t box_count() const { return static_cast<std::int32_t>(pictures().size()); }
    bool can_add_box() const { return can_add_unit(); }
    math::Dimensions2<int> last_box_size() const { return last_unit_size(); }

protected:
    // Every item of the farm's "product" group.
    std::int32_t stored_count() const override;
    // Marks products removed by name in key order, then in stored order.
    void drop_surplus(std::int32_t excess) override;
};

class WaterStorage : public UnitStorage {
public:
    explicit WaterStorage(Vira* vira);

    void add_barrel();
    void set_barrels(std::int32_t n);
    void set_max_barrels(std::int32_t n);
    std::int32_t barrel_limit() const { return unit_limit(); }
    std::int32_t next_barrel_price() const { return next_unit_price(); }
    float barrel_fill(std::int32_t index) { return unit_fill(index); }
    std::int32_t barrel_count() const { return static_cast<std::int32_t>(pictures().size()); }
    bool can_add_barrel() const { return can_add_unit(); }
    math::Dimensions2<int> last_barrel_size() const { return last_unit_size(); }
    // The slot's capacity; 0 outside the slots.
    std::int32_t slot_capacity(std::int32_t index) const;

protected:
    // The water items of the farm's inventory.
    std::int32_t stored_count() const override;
    void drop_surplus(std::int32_t excess) override;
};

// Reads the slots of a storage element ("vira/water_storage"): every child with "object", "position" and
// "progress_height" adds one; "capacity" and "price" count 0 when absent; a "position" without exactly two
// numbers is (0, 0).
void read_storage_slots(const pugi::xml_node& element, UnitStorage& storage);

// The integers of a blank- or semicolon-separated list, as far as they read ("10 20" and "10; 20" give 10 and 20).
std::vector<int> read_int_list(const char* text);
// An integer from the start of the text; 0 when none is there.
std::int32_t read_int(const char* text);

} // namespace oxlin::brackenfold
