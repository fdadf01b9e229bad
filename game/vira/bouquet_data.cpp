/*
 * Lays out the flowers a bouquet asks for, works out its size and price, tracks which slots the
 * player has filled, and draws and saves it. Two lists run side by side: items_ holds the wanted
 * flowers and placed_ the ones put in, and the same index means the same slot in both. Flowers are
 * added first, then arrange gives them positions from the skin's layout for that number of
 * flowers. A load restores both lists and arranges again.
 */
#include "game/vira/bouquet_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "appframework/base/color.h"
#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "appframework/pak/damaged_data.h"
#include "game/services/common_param.h"
#include "game/vira/bouquet_data_testing.h"
#include "oxlin/io/boost_registry.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin/core/log.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

namespace {

// One table for all bouquets, keyed by the number of flowers, so the skin is asked only once for
// each number.
std::map<int, std::vector<math::Point2<int>>>& layouts()
{
    static std::map<int, std::vector<math::Point2<int>>> table;
    return table;
}

// A list count as the object streams write it: a count of 0xFFFFFFFE is followed by the real one.
std::uint32_t read_count(io::IStream& stream)
{
    std::uint32_t count = 0;
    stream.read(&count, sizeof(count));
    if (count == 0xFFFFFFFEu)
        stream.read(&count, sizeof(count));
    return count;
}

// The flowers' prices times the common price factor, rounded as the game always has (in single precision, a half
// added and the fraction dropped); a factor that takes it past an int (or is no number) is damaged game data, which
// the player mends by reinstalling, never a damaged save that reads the order.
std::int32_t bouquet_price(std::int64_t sum, float factor)
{
    // For example, 30 * 1.25 + 0.5 is 38.0 and gives 38, while 10 * 1.24 + 0.5 is about 12.9 and
    // gives 12.
    const float price = static_cast<float>(sum) * factor + 0.5f;
    // Written as a negated range so that NaN, which fails every comparison, is caught too. The
    // upper bound is exclusive: 2147483648 is one more than an int holds, and casting it would be
    // undefined.
    if (!(price >= -2147483648.0f && price < 2147483648.0f)) {
        const kite::KitePropertyManager* properties = kite::lang_properties();
        const std::string message = Kite::damaged_document_message(
            properties ? properties->file_name() : std::string("the common properties"),
            "the bouquet price factor " + std::to_string(factor) + " makes a bouquet of flowers worth " +
                std::to_string(sum) + " cost more than a price can hold");
        error_log << message << std::endl;
        throw Kite::DamagedGameData(message);
    }
    return static_cast<std::int32_t>(price);
}

void write_items(io::OStream& stream, const std::vector<BouquetItemPtr>& items)
{
    const auto count = static_cast<std::uint32_t>(items.size());
    stream.write(&count, sizeof(count));
    // Empty slots are passed on as well, not left out, because the index is what ties a placed
    // flower to its wanted one.
    for (const BouquetItemPtr& item : items)
        io::write_shared_ptr(stream, item);
}

void read_items(io::IStream& stream, std::vector<BouquetItemPtr>& items)
{
    items.clear();
    const std::uint32_t count = read_count(stream);
    // A bad count ends at the first failed read rather than reserving memory for it.
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        BouquetItemPtr item;
        io::read_shared_ptr(stream, item);
        // Drops an item whose read failed, but keeps an empty one from a good read, so that later
        // items do not move to another slot.
        if (stream.good())
            items.push_back(item);
    }
}

} // namespace

namespace testing {

// The next bouquet_layout call asks the skin again. References returned earlier are no longer
// valid after this.
void reset_bouquet_layout() { layouts().clear(); }

} // namespace testing

// The skin numbers its points from 1, the list from 0: for n = 3 it reads c3/p1 to c3/p3 into
// indexes 0 to 2.
const std::vector<math::Point2<int>>& bouquet_layout(int n)
{
    auto& table = layouts();
    const auto found = table.find(n);
    if (found != table.end())
        return found->second;
    std::vector<math::Point2<int>> points;
    kite::Skin& skin = kite::get_skin();
    for (int k = 1; k <= n; ++k)
        points.push_back(
            skin.get_position("root/bouquets_screen/bouquet_points/c" + std::to_string(n) + "/p" + std::to_string(k)));
    // A std::map does not move its entries, so the returned reference stays good when layouts for
    // other numbers are added.
    return table[n] = points;
}

void Vira::BouquetData::add_item(const BouquetItemPtr& item)
{
    items_.push_back(item);
    // Adds an empty slot for the new flower, which keeps both lists the same length.
    placed_.push_back(BouquetItemPtr());
}

void Vira::BouquetData::arrange()
{
    arranged_ = 1;
    // The layout depends on how many flowers there are, so adding one makes the earlier positions
    // out of date until arrange runs again.
    const std::vector<math::Point2<int>>& points = bouquet_layout(item_count());
    int width = 0;
    int height = 0;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        BouquetItem& item = *items_[i];
        item.position = points[i];
        const std::shared_ptr<Kite::Image> image = item.image();
        const int w = image ? image->GetWidth() : 0;
        const int h = image ? image->GetHeight() : 0;
        // The farthest edge decides: an offset of 40 with an image 30 wide needs a width of 70. A
        // flower without an image counts as 0 wide and high but is still priced.
        width = std::max(width, item.position.x + w);
        height = std::max(height, item.position.y + h);
        // Summed in 64 bits, so that large prices reach the range check in bouquet_price without
        // overflowing first.
        sum += item.price();
    }
    size_ = math::Dimensions2<int>(width, height);
    price_ = bouquet_price(sum, CommonParam::instance().bouquet_price_k());
}

// The stored offset is relative to the bouquet: at (200, 100), an offset of (30, 40) gives (230,
// 140).
math::Point2<int> Vira::BouquetData::slot_position(int i) const
{
    const math::Point2<int>& offset = item(i)->position;
    return math::Point2<int>(position_.x + offset.x, position_.y + offset.y);
}

BouquetItemPtr Vira::BouquetData::placed_item(int i) const
{
    return i >= 0 && i < static_cast<int>(placed_.size()) ? placed_[static_cast<std::size_t>(i)] : BouquetItemPtr();
}

void Vira::BouquetData::set_placed(int i, const BouquetItemPtr& item)
{
    // An index outside the slots is ignored, so this cannot make the list longer than the wanted
    // flowers.
    if (i >= 0 && i < static_cast<int>(placed_.size()))
        placed_[static_cast<std::size_t>(i)] = item;
}

void Vira::BouquetData::clear_placed(int i) { set_placed(i, BouquetItemPtr()); }

bool Vira::BouquetData::is_complete() const
{
    // Only asks whether each slot is filled, not whether the flower matches the wanted one. A
    // bouquet without slots counts as complete.
    return std::none_of(placed_.begin(), placed_.end(), [](const BouquetItemPtr& item) { return !item; });
}

void Vira::BouquetData::draw(Kite::Graphics* g)
{
    // The colour settings belong to the graphics object, so they are put back at the end;
    // otherwise whatever is drawn next would be tinted and see-through as well.
    const Kite::Color old_color = g->GetColor();
    const bool old_colorize = g->GetColorizeImages();
    g->SetColor(Kite::Color(255, 255, 255, 150));
    g->SetColorizeImages(true);
    for (const BouquetItemPtr& item : items_) {
        const std::shared_ptr<Kite::Image> image = item->image();
        if (!image)
            continue;
        // Half the image size is taken off to centre it on its point: an image 40 wide at x 100
        // starts at 80.
        g->DrawImage(image.get(), position_.x + item->position.x - image->GetWidth() / 2,
                     position_.y + item->position.y - image->GetHeight() / 2);
    }
    g->SetColor(old_color);
    g->SetColorizeImages(old_colorize);
}

void Vira::BouquetData::save(io::OStream& stream) const
{
    const std::uint32_t version = 1;
    stream.write(&version, sizeof(version));
    write_items(stream, items_);
    // load picks these five numbers out by index, so their order is part of the format.
    const std::int32_t numbers[] = {position_.x, position_.y, size_.width, size_.height, price_};
    stream.write(numbers, sizeof(numbers));
    stream.write(&arranged_, sizeof(arranged_));
    write_items(stream, placed_);
}

void Vira::BouquetData::load(io::IStream& stream)
{
    std::uint32_t version = 0;
    stream.read(&version, sizeof(version));
    read_items(stream, items_);
    std::int32_t numbers[5] = {};
    stream.read(numbers, sizeof(numbers));
    position_ = math::Point2<int>(numbers[0], numbers[1]);
    size_ = math::Dimensions2<int>(numbers[2], numbers[3]);
    // Size and price from the record last only if the arranging below is skipped. Otherwise both
    // are worked out again, with the present price factor.
    price_ = numbers[4];
    stream.read(&arranged_, sizeof(arranged_));
    // The list of placed flowers is in the record from version 1 on; for version 0 all slots start
    // empty.
    if (version > 0)
        read_items(stream, placed_);
    else
        placed_.clear();
    // Brings the slots back to one per wanted flower, whatever length was read: missing ones are
    // added empty and extra ones dropped.
    placed_.resize(items_.size());
    // A record that lost a required flower on the way cannot be laid out.
    if (std::none_of(items_.begin(), items_.end(), [](const BouquetItemPtr& item) { return !item; }))
        arrange();
}

} // namespace oxlin::brackenfold
