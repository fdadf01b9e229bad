/*
 * Saves, loads and runs the flowers that stand for farm products. A product flower is mostly a
 * front for its product: name, pictures, radius and price are asked of it, while placing, moving
 * and taking back act on the product or hand it to the game. Pictures are held after the first
 * successful fetch and dropped on load, since they belong to the earlier product. Without a
 * product the queries give empty or zero answers and the actions do nothing.
 */
#include "game/shop/bouquet_item.h"

#include <cstring>
#include <string>

#include "game/items/product.h"
#include "game/items/farm_game.h"
#include "oxlin/io/boost_registry.h"
#include "oxlin/io/factory.h"
#include "oxlin/io/ref_ptr.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/gui/skins/skin.h"

OX_FACTORY_NAME(oxlin::brackenfold::ProductBouquetItem, "class oxlin::brackenfold::ProductBouquetItem")

namespace oxlin::brackenfold {

namespace {

oxlin::Factory<ProductBouquetItem, 2> product_bouquet_item_factory(oxlin::factory_name<ProductBouquetItem>());
// References to the base class are read through the count blocks of this name.
oxlin::RefsIoFactory<BouquetItem>
    bouquet_item_refs_factory("class oxlin::RefsIoFactory<class oxlin::brackenfold::BouquetItem>");

void write_u32(io::OStream& stream, std::uint32_t value) { stream.write(&value, sizeof(value)); }
void write_i32(io::OStream& stream, std::int32_t value) { stream.write(&value, sizeof(value)); }

} // namespace

void BouquetItem::save(io::OStream& stream) const
{
    // load() reads this leading word before the position, so both must keep the same order and
    // widths.
    write_u32(stream, 0);
    write_i32(stream, position.x);
    write_i32(stream, position.y);
}

void BouquetItem::load(io::IStream& stream)
{
    std::uint32_t version = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    stream.read(&version, sizeof(version));
    stream.read(&x, sizeof(x));
    stream.read(&y, sizeof(y));
    position = math::Point2<int>(x, y);
}

ProductBouquetItem::ProductBouquetItem(const boost::shared_ptr<Product>& product) : product_(product)
{
    // Without a product the position keeps its default of (0, 0).
    if (product_)
        position = product_->bouquet_position();
}

void ProductBouquetItem::save(io::OStream& stream) const
{
    write_u32(stream, 0);
    // The base writes a leading 0 of its own, so a record starts 0, 0, x, y before the product
    // reference.
    BouquetItem::save(stream);
    io::write_shared_ptr(stream, product_);
}

void ProductBouquetItem::load(io::IStream& stream)
{
    std::uint32_t version = 0;
    stream.read(&version, sizeof(version));
    BouquetItem::load(stream);
    io::read_shared_ptr(stream, product_);
    image_.reset();
    shadow_.reset();
    bouquet_.reset();
}

const char* ProductBouquetItem::product_name() const { return product_ ? product_->name() : ""; }

std::shared_ptr<Kite::Image> ProductBouquetItem::image()
{
    // A fetch that gives nothing leaves the pointer empty, so the next call tries again.
    if (!image_ && product_)
        image_ = product_->image(product_->name());
    return image_;
}

std::shared_ptr<Kite::Image> ProductBouquetItem::shadow_image()
{
    if (!shadow_ && product_)
        shadow_ = kite::get_skin().get_image(std::string("data/products/") + product_->name() + "_shadow");
    return shadow_;
}

std::shared_ptr<Kite::Image> ProductBouquetItem::bouquet_image()
{
    if (!bouquet_ && product_)
        bouquet_ = kite::get_skin().get_image(std::string("data/bouquet_products/") + product_->name());
    return bouquet_;
}

std::int32_t ProductBouquetItem::pick_radius() { return product_ ? product_->radius(product_->name()) : 0; }

bool ProductBouquetItem::matches(const BouquetItem* required) const
{
    // The cast gives null for a null argument and for another kind of flower, so neither matches.
    // Two different products with equal names do match.
    const auto* product = dynamic_cast<const ProductBouquetItem*>(required);
    return product && product_ && product->product_ && std::strcmp(product->product_name(), product_name()) == 0;
}

std::int32_t ProductBouquetItem::price() const { return product_ ? product_->sell_price() : 0; }

void ProductBouquetItem::use_up()
{
    if (product_)
        product_->mark_removed();
}

void ProductBouquetItem::on_placed()
{
    if (product_)
        product_->mark_removed();
}

void ProductBouquetItem::on_taken_back(FarmGame* game)
{
    if (product_ && game)
        game->add_item(product_);
}

void ProductBouquetItem::on_moved()
{
    // The caller must store the new position first, as this copies it into the product.
    if (product_)
        product_->set_bouquet_position(position);
}

} // namespace oxlin::brackenfold
