#pragma once
// A product that fell off its plant: on its way down it follows its drop animation, and once landed it lies on the
// field until the player or the helper picks it up. It keeps the product that will be stored, a copy of the plant
// it came from (for the harvest event), its current point (the centre of its picture) and the id of its landing
// spot on the walkable grid, so walkers go round it and nothing else lands there. The farm holds flying products
// by value; copies share the product, the plant copy and the animation.
#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "game/items/visual_object.h"
#include "oxlin/utils/math.h"

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold {

class DropProductController;
class Product;
class Vegetation;

class FlyingProduct : public VisualObject {
public:
    // Empty, for loading: no animation, product or plant, position (0, 0), no grid id.
    FlyingProduct();
    // Keeps a copy of the plant, not the plant itself.
    FlyingProduct(std::int32_t way_map_id, const boost::shared_ptr<DropProductController>& controller,
                  const boost::shared_ptr<Product>& product, const Vegetation* source);

    std::int32_t way_map_id() const { return way_map_id_; }
    // The registration on a grid made again after loading.
    void set_way_map_id(std::int32_t id) { way_map_id_ = id; }
    const math::Vector2<float>& position() const { return position_; }
    boost::shared_ptr<Product> product() const { return product_; }
    boost::shared_ptr<DropProductController> controller() const { return controller_; }
    boost::shared_ptr<Vegetation> source_vegetation() const { return source_vegetation_; }
    bool has_landed() const { return !controller_; }

    // Takes the animation's point; lets go of the animation once it has finished.
    void follow_controller();

    // The picture's bottom edge: position y + half its height.
    std::int32_t depth() const override;
    void draw(Kite::Graphics* graphics) override;

    // i32 0, the animation, the plant copy and the product as object references, position, i32 grid id.
    void save(io::OStream& stream) const;
    void load(io::IStream& stream);

private:
    boost::shared_ptr<DropProductController> controller_;
    boost::shared_ptr<Vegetation> source_vegetation_;
    boost::shared_ptr<Product> product_;
    math::Vector2<float> position_{0, 0};
    std::int32_t way_map_id_ = -1;
};

} // namespace oxlin::brackenfold
