/*
 * Saves, restores, copies and draws an item that is described by a name and a point on the field.
 * The name alone selects the picture, which is not saved and is fetched again by a loaded or
 * cloned item.
 */
#include "game/items/quest_item.h"

#include <boost/make_shared.hpp>

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "game/items/item_record.h"
#include "oxlin/io/factory.h"
#include "oxlin_kite/gui/skins/skin.h"

OX_FACTORY_NAME(oxlin::brackenfold::QuestItem, "class oxlin::brackenfold::QuestItem")

namespace oxlin::brackenfold {

namespace {

oxlin::Factory<QuestItem, 2> quest_item_factory(oxlin::factory_name<QuestItem>());

} // namespace

void QuestItem::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    InventoryItem::save(stream);
    io::write_chars(stream, name_);
    records::write_point(stream, position_);
}

void QuestItem::load(io::IStream& stream)
{
    // The version chooses nothing here, but it must be consumed for the base record to start at
    // the right byte.
    stream.read_pod<std::uint32_t>();
    InventoryItem::load(stream);
    io::read_string(stream, name_);
    position_ = records::read_point(stream);
}

// Only the name is carried over; the clone starts at point 0, 0.
InventoryItemPtr QuestItem::clone() const { return boost::make_shared<QuestItem>(name_); }

void QuestItem::draw(Kite::Graphics* graphics)
{
    if (!picture_)
        picture_ = kite::get_skin().image("root/quest_items/" + name_);
    if (!graphics || !picture_)
        return;
    // A picture 40 wide at x 100 starts at 80.
    graphics->DrawImage(picture_.get(), position_.x - picture_->GetWidth() / 2,
                        position_.y - picture_->GetHeight() / 2);
}

} // namespace oxlin::brackenfold
