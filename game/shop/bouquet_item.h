#pragma once
// A flower of the bouquets screen: a loose flower in the basket, a flower placed into an order, or the required
// flower of an order's slot. Each kind says what it looks like, how near a press must come to lift it, which
// required flower it matches and what happens to what it stands for when it is placed into an order or taken back
// out. ProductBouquetItem stands for a product of the farm's inventory: placing it marks the product removed (the
// order consumes it), taking it back returns the product, and moving it keeps the place in the product so that a
// flower made again from it lies where the player left it.
//
// Flowers are shared objects of the object streams: an order's saved form refers to them.
#include <cstdint>
#include <memory>

#include <boost/shared_ptr.hpp>

#include "oxlin/io/object.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Image;
}

namespace oxlin::brackenfold {

class FarmGame;
class Product;

class BouquetItem : public io::Object {
public:
    // u32 0, then the position as two i32.
    void save(io::OStream& stream) const override;
    // Any version, then the position.
    void load(io::IStream& stream) override;
    ~BouquetItem() override = default;

    virtual std::shared_ptr<Kite::Image> image() = 0;
    virtual std::shared_ptr<Kite::Image> shadow_image() = 0;
    virtual std::shared_ptr<Kite::Image> bouquet_image() = 0;
    virtual std::int32_t pick_radius() = 0;
    // Whether this flower may fill the slot that requires the given flower.
    virtual bool matches(const BouquetItem* required) const = 0;
    virtual std::int32_t price() const = 0;
    virtual void use_up() = 0;
    virtual void on_placed() = 0;
    virtual void on_taken_back(FarmGame* game) = 0;
    virtual void on_moved() {}

    // The centre on the screen, or for a required flower its slot's offset from the order's position.
    math::Point2<int> position{0, 0};
    float scale = 1.0f;
};

using BouquetItemPtr = boost::shared_ptr<BouquetItem>;

class ProductBouquetItem : public BouquetItem {
public:
    // Without a product, for loading.
    ProductBouquetItem() = default;
    // At the product's bouquet position.
    explicit ProductBouquetItem(const boost::shared_ptr<Product>& product);

    // u32 0, the base record, then the product's reference.
    void save(io::OStream& stream) const override;
    void load(io::IStream& stream) override;

    // The product's picture, its shadow ("data/products/<name>_shadow") and its bouquet picture
    // ("data/bouquet_products/<name>"), each fetched once. Empty without a product.
    std::shared_ptr<Kite::Image> image() override;
    std::shared_ptr<Kite::Image> shadow_image() override;
    std::shared_ptr<Kite::Image> bouquet_image() override;
    // The product's click radius; 0 without a product.
    std::int32_t pick_radius() override;
    // A product flower of the same name.
    bool matches(const BouquetItem* required) const override;
    std::int32_t price() const override;
    void use_up() override;
    void on_placed() override;
    void on_taken_back(FarmGame* game) override;
    void on_moved() override;

    const boost::shared_ptr<Product>& product() const { return product_; }
    // The product's name; empty without a product.
    const char* product_name() const;

private:
    boost::shared_ptr<Product> product_;
    std::shared_ptr<Kite::Image> image_;
    std::shared_ptr<Kite::Image> shadow_;
    std::shared_ptr<Kite::Image> bouquet_;
};

} // namespace oxlin::brackenfold
