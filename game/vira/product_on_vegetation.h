#pragma once
// The products hanging on a plant. A grown plant carries its flowers and fruit at fixed points of its picture, its
// product nodes; this part of every Vegetation chooses a free node and the product that grows there (a weighted
// choice from the node's own list, or the plant's), lets a new product grow into view, draws the products, answers
// the cursor and the click over them, hands gathered products to the game and saves what hangs on the plant.
// The nodes follow the kind's "/nodes" and "/products" configuration while the game runs: a vanished node takes
// its product with it.
//
// Products that finish growing in one update reach the tutorial in the order they came out, so seeded runs and
// their saves repeat.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
class Image;
} // namespace Kite

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::kite {
class KitePropertyHolder;
}

namespace oxlin::brackenfold {

class Product;
class Vegetation;

class ProductOnVegetation {
public:
    struct AvailableProduct {
        float probability = 1.0f;
        std::string product;
        boost::shared_ptr<kite::KitePropertyHolder> holder;
    };
    using ProductList = std::vector<boost::shared_ptr<AvailableProduct>>;

    struct ProductNode {
        ProductList available_products;
        math::Point2<int> offset{0, 0};
        float base_angle = 0;
        boost::shared_ptr<kite::KitePropertyHolder> holder;
    };

    struct NodeState {
        float angle = 0;
        float min_angle = -25.0f;
        float max_angle = 25.0f;
        std::int32_t node = 0;
        std::shared_ptr<Kite::Image> image;
    };

    explicit ProductOnVegetation(Vegetation* owner);
    ~ProductOnVegetation();
    ProductOnVegetation(const ProductOnVegetation&) = delete;
    ProductOnVegetation& operator=(const ProductOnVegetation&) = delete;

    void bind_properties();
    // clear, then bind_properties: the vegetation took a kind.
    void reset();
    // Empties the lists, the nodes and the slots; node states stay.
    void clear();
    // The day's products are dropped; the number of slots stays.
    void clear_products();
    void set_nodes_count(int count, const std::string& path);
    void set_available_products(int count, ProductList* list, const std::string& path);

    bool has_free_node() const;
    bool has_products() const { return !hanging_products_.empty(); }
    bool has_bonus_product() const;
    std::list<boost::shared_ptr<Product>>& hanging_products() { return hanging_products_; }
    const std::vector<boost::shared_ptr<Product>>& node_products() const { return node_products_; }
    const std::vector<NodeState>& node_states() const { return node_states_; }
    const std::vector<boost::shared_ptr<ProductNode>>& nodes() const { return nodes_; }
    const ProductList& available_products() const { return available_products_; }
    // The scale of a product still growing into view; negative when it has none.
    float appear_scale(const Product* product) const;

    int random_free_node();
    void grow_product();
    void remove_product(Product* product);
    void update(float dt);
    void draw(Kite::Graphics* graphics, const math::Point2<int>& origin);
    void draw_product(Kite::Graphics* graphics, Product* product, NodeState* state, float scale,
                      const math::Point2<int>& node_point);
    // 2 when the point is within reach of a hanging product, else 0.
    int cursor_kind(const math::Point2<int>& point, const math::Point2<int>& origin);
    // Gathers every product within reach, until the boxes are full; true when one was gathered.
    bool gather_at(const math::Point2<int>& point, const math::Point2<int>& origin);

    // u32 1, hanging products, node products, node states (see the source).
    void save(io::OStream& stream) const;
    // Rebinds the configuration afterwards; products hang at full size.
    void load(io::IStream& stream);

private:
    math::Point2<int> node_point(std::size_t index, const math::Point2<int>& origin) const;
    bool within_reach(Product* product, const math::Point2<int>& point, const math::Point2<int>& node) const;

    Vegetation* vegetation_;
    std::list<boost::shared_ptr<Product>> hanging_products_;
    std::vector<NodeState> node_states_;
    ProductList available_products_;
    std::vector<boost::shared_ptr<ProductNode>> nodes_;
    std::vector<boost::shared_ptr<Product>> node_products_;
    // Growing products in the order they came out.
    std::vector<std::pair<Product*, float>> appear_scales_;
    boost::shared_ptr<kite::KitePropertyHolder> nodes_holder_;
    boost::shared_ptr<kite::KitePropertyHolder> products_holder_;
};

} // namespace oxlin::brackenfold
