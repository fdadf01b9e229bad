/*
 * Grows, draws, gathers and stores the products hanging on one plant. bind_properties lays out the
 * nodes and candidate lists from the plant's document; grow_product then picks a free node and a
 * weighted random candidate and hangs or drops the product. nodes_, node_products_ and
 * node_states_ share one index, hanging_products_ lists the same products without it, and
 * appear_scales_ keys those still growing by raw pointer. Taking a single product off therefore
 * goes through remove_product, which keeps these in step. update ends the growing, draw reads its
 * scale, and gather_at hands products to the game.
 */
#include "game/vira/product_on_vegetation.h"

#include <algorithm>
#include <cmath>

#include <boost/make_shared.hpp>

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "game/vira/bonuses.h"
#include "game/items/item_prototypes.h"
#include "game/items/product.h"
#include "game/vira/vegetation.h"
#include "game/items/farm_game.h"
#include "game/vira/game_events.h"
#include "game/vira/controllers.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "oxlin/io/boost_registry.h"
#include "oxlin/io/stream.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin/utils/matrix.h"
#include "platform/win32/crt.h"

namespace oxlin::brackenfold {

namespace {

const char* const vegetation_document = "vegetation";
// Growing into view runs from 0.2 to full size at 5 per second.
const float appear_start = 0.2f;
// The 0.8 left to grow takes 0.16 seconds at this rate.
const float appear_rate = 5.0f;

// Both ends can come up: 0 for a draw of 0 and 1 for a draw of 32767.
float draw_fraction() { return static_cast<float>(rand()) / 32767.0f; }

// A negative count from the data must not reach the casts to size_t, where -1 would become a huge
// size.
int count_at_least_zero(int count) { return count < 0 ? 0 : count; }

} // namespace

ProductOnVegetation::ProductOnVegetation(Vegetation* owner) : vegetation_(owner) {}

ProductOnVegetation::~ProductOnVegetation()
{
    // The holders' updaters point into this object: they go first.
    nodes_holder_.reset();
    products_holder_.reset();
    // Nodes and candidates own holders too, with updaters that point back at them or at this
    // object.
    nodes_.clear();
    available_products_.clear();
}

// Also runs on a plant that already has products, as after load: set_nodes_count keeps the
// products of the nodes that remain.
void ProductOnVegetation::bind_properties()
{
    const std::string kind = std::string("root/vegetations/") + vegetation_->name();
    using properties::make_property_value_updater;

    nodes_holder_.reset();
    nodes_holder_ = boost::make_shared<kite::KitePropertyHolder>(kind + "/nodes", vegetation_document);
    // Captured by value in the updater, which outlives this call.
    const std::string nodes_path = nodes_holder_->path();
    const int nodes = nodes_holder_->get_int(
        "nodes_count", 0,
        make_property_value_updater<int>([this, nodes_path](int n) { set_nodes_count(n, nodes_path); }));
    // Without the document nothing calls the updater: the default still lays out the nodes.
    if (!nodes_holder_->properties())
        set_nodes_count(nodes, nodes_path);

    products_holder_.reset();
    products_holder_ = boost::make_shared<kite::KitePropertyHolder>(kind + "/products", vegetation_document);
    const std::string products_path = products_holder_->path();
    const int products = products_holder_->get_int("available_products", 0,
                                                   make_property_value_updater<int>([this, products_path](int n) {
                                                       set_available_products(n, &available_products_, products_path);
                                                   }));
    if (!products_holder_->properties())
        set_available_products(products, &available_products_, products_path);
}

void ProductOnVegetation::reset()
{
    clear();
    bind_properties();
}

// node_states_ stays as it is: draw reads a state only where a product hangs, and grow_product
// fills the state when it hangs one.
void ProductOnVegetation::clear()
{
    available_products_.clear();
    nodes_.clear();
    hanging_products_.clear();
    node_products_.clear();
    appear_scales_.clear();
}

// Unlike clear, this keeps the slots and the node layout, so the emptied nodes can bear again at
// once.
void ProductOnVegetation::clear_products()
{
    hanging_products_.clear();
    appear_scales_.clear();
    for (auto& slot : node_products_)
        slot.reset();
}

// Rebuilds the nodes from node_1 up to the count while products on the remaining indexes stay.
// Going from 5 nodes to 3 takes off the products in slots 3 and 4; going up adds free slots.
void ProductOnVegetation::set_nodes_count(int count, const std::string& path)
{
    count = count_at_least_zero(count);
    node_states_.resize(static_cast<std::size_t>(count));
    nodes_.clear();
    using properties::make_property_value_updater;
    using properties::make_value_updater;
    for (int n = 1; n <= count; ++n) {
        auto node = boost::make_shared<ProductNode>();
        node->holder =
            boost::make_shared<kite::KitePropertyHolder>(path + "/node_" + std::to_string(n), vegetation_document);
        const std::string node_path = node->holder->path();
        // The node owns the holder and the holder its updaters, so a shared pointer captured here
        // would form a cycle and keep the node alive for good.
        ProductNode* raw = node.get();
        const int own = node->holder->get_int("available_products", 0,
                                              make_property_value_updater<int>([this, raw, node_path](int k) {
                                                  set_available_products(k, &raw->available_products, node_path);
                                              }));
        if (!node->holder->properties())
            set_available_products(own, &raw->available_products, node_path);
        const auto set_offset = [raw](const math::Vector2<int>& v) { raw->offset = math::Point2<int>(v.x, v.y); };
        const math::Vector2<int> offset = node->holder->get_offset(
            "offset", math::Vector2<int>(0, 0), make_property_value_updater<const math::Vector2<int>&>(set_offset));
        // The returned value is stored too, which covers an absent document, when no updater runs.
        node->offset = math::Point2<int>(offset.x, offset.y);
        node->base_angle = node->holder->get_float("base_angle", 0.0f, make_value_updater(&raw->base_angle));
        nodes_.push_back(node);
    }
    const std::size_t wanted = static_cast<std::size_t>(count);
    // Surplus products must leave through remove_product before the resize, or they would stay in
    // hanging_products_ with no node. The local handle in the loop keeps the product alive while
    // its references are dropped.
    if (node_products_.size() > wanted) {
        for (std::size_t i = wanted; i < node_products_.size(); ++i)
            if (const boost::shared_ptr<Product> product = node_products_[i])
                remove_product(product.get());
    }
    node_products_.resize(wanted);
}

// Serves both the plant's own list and the lists of single nodes. The list is rebuilt from
// product_1 up to the count; a count of 0 or less leaves it empty.
void ProductOnVegetation::set_available_products(int count, ProductList* list, const std::string& path)
{
    if (!list)
        return;
    list->clear();
    using properties::make_value_updater;
    for (int k = 1; k <= count; ++k) {
        auto candidate = boost::make_shared<AvailableProduct>();
        candidate->holder =
            boost::make_shared<kite::KitePropertyHolder>(path + "/product_" + std::to_string(k), vegetation_document);
        // A candidate without a probability weighs 1, so a list that gives none is an even draw.
        candidate->probability =
            candidate->holder->get_float("probability", 1.0f, make_value_updater(&candidate->probability));
        candidate->product = candidate->holder->get_string("product", "", make_value_updater(&candidate->product));
        list->push_back(candidate);
    }
}

bool ProductOnVegetation::has_free_node() const
{
    return std::any_of(node_products_.begin(), node_products_.end(), [](const auto& slot) { return !slot; });
}

bool ProductOnVegetation::has_bonus_product() const
{
    return std::any_of(hanging_products_.begin(), hanging_products_.end(),
                       [](const auto& product) { return product && !product->bonuses().empty(); });
}

// Gives -1 for a product that is not growing, which draw takes as full size.
float ProductOnVegetation::appear_scale(const Product* product) const
{
    for (const auto& [key, scale] : appear_scales_)
        if (key == product)
            return scale;
    return -1.0f;
}

// Draws an index among those not yet tried and strikes it out when its slot is taken, until a free
// one comes up. It ends after at most one try per slot and gives -1 when all are taken. The number
// of rand calls depends on how many taken slots are hit.
int ProductOnVegetation::random_free_node()
{
    std::vector<int> candidates;
    for (int i = 0; i < static_cast<int>(node_products_.size()); ++i)
        candidates.push_back(i);
    while (!candidates.empty()) {
        const std::size_t j = static_cast<std::size_t>(rand()) % candidates.size();
        if (!node_products_[static_cast<std::size_t>(candidates[j])])
            return candidates[j];
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(j));
    }
    return -1;
}

// The random draws come in a fixed order: node, candidate, then angle. Adding, dropping or moving
// one changes the results of those after it.
void ProductOnVegetation::grow_product()
{
    const int i = random_free_node();
    // The index was chosen among the slots, so it is checked against nodes_ before it is used
    // there.
    if (i < 0 || static_cast<std::size_t>(i) >= nodes_.size())
        return;
    const std::size_t index = static_cast<std::size_t>(i);
    const ProductNode& node = *nodes_[index];
    // A node's own list replaces the plant's list entirely; the two are not merged.
    const ProductList& list = node.available_products.empty() ? available_products_ : node.available_products;
    if (list.empty())
        return;

    // Probabilities are weights and need not add up to 1. With weights 1 and 3 the total is 4: a
    // draw of 0.5 falls in the first range, 0 to 1, and a draw of 2 in the second, 1 to 4.
    float total = 0;
    for (const auto& candidate : list)
        total += candidate->probability;
    const float r = static_cast<float>(rand()) / 32767.0f * total;
    const AvailableProduct* chosen = nullptr;
    float acc = 0;
    for (const auto& candidate : list) {
        if (acc <= r && r < acc + candidate->probability) {
            chosen = candidate.get();
            break;
        }
        acc += candidate->probability;
    }
    // The ranges leave out their upper end, so a draw equal to the total, a total of 0 or a
    // rounding gap matches none and falls to the last candidate.
    if (!chosen)
        chosen = list.back().get();
    // A candidate without a product name can win the draw, and then nothing grows this time.
    if (chosen->product.empty())
        return;

    auto product = boost::make_shared<Product>();
    product->set_kind(chosen->product);
    FarmGame* game = vegetation_->farm_game();
    // The first product of a kind registers it, so that later items can be made from its name
    // alone.
    if (game && !game->item_prototypes().has(chosen->product))
        game->item_prototypes().add_prototype(product.get());

    const math::Point2<int> origin = vegetation_->origin();
    const Product::NodeData* nd = product->node_data(product->name());
    // With the origin at (100, 50), a product offset of (-8, -4) and a node offset of (10, -30),
    // the point is (102, 16).
    const math::Point2<int> drop_point =
        origin + math::Vector2<int>(nd->offset.x + node.offset.x, nd->offset.y + node.offset.y);
    // A shooting product takes no slot: a clone is dropped at once and the node stays free.
    if (product->is_shooting()) {
        const auto clone = boost::dynamic_pointer_cast<Product>(product->clone());
        vegetation_->drop_product(drop_point, clone);
        if (game)
            game->events().product_appear(vegetation_, clone.get());
    } else {
        node_products_[index] = product;
        // The key is a raw pointer, kept alive by the slot and the hanging list; remove_product
        // must erase it together with them.
        appear_scales_.emplace_back(product.get(), appear_start);
        hanging_products_.push_back(product);
        const auto picture = product->image(product->name());
        const int hw = picture ? picture->GetWidth() / 2 : 0;
        const int hh = picture ? picture->GetHeight() / 2 : 0;
        // For the same origin, draw puts the picture's top left corner on the drop point, so
        // adding half its size makes the position its centre. Without a picture it stays on the
        // drop point.
        product->set_position(drop_point + math::Vector2<int>(hw, hh));
        if (game)
            game->events().product_appear(vegetation_, product.get());
    }

    // Done for a dropped product as well, so both branches make the same draws here.
    if (index < node_states_.size()) {
        NodeState& state = node_states_[index];
        // draw_product caches the picture in the state; without this reset the node would go on
        // showing its former product.
        state.image.reset();
        state.min_angle = product->orientation_min();
        state.max_angle = product->orientation_max();
        // With limits of -10 and 20, a base angle of 5 and a draw of 0.5, the angle is -10 + 5 +
        // 15 = 10.
        state.angle = state.min_angle + node.base_angle + draw_fraction() * (state.max_angle - state.min_angle);
        // The original draws once more here; the value is not used, but the sequence of draws must repeat.
        (void)rand();
        state.node = i;
    }
}

// Compares the pointer without following it, so the object may be freed halfway through. A caller
// that needs the product afterwards must hold its own reference.
void ProductOnVegetation::remove_product(Product* product)
{
    hanging_products_.remove_if([product](const auto& hanging) { return hanging.get() == product; });
    for (auto& slot : node_products_)
        if (slot.get() == product) {
            slot.reset();
            break;
        }
    appear_scales_.erase(std::remove_if(appear_scales_.begin(), appear_scales_.end(),
                                        [product](const auto& entry) { return entry.first == product; }),
                         appear_scales_.end());
}

// Works in two passes, because finishing a product erases from the very vector that the first pass
// walks.
void ProductOnVegetation::update(float dt)
{
    std::vector<Product*> grown;
    for (auto& [product, scale] : appear_scales_) {
        // With steps of 0.1 seconds the scale goes 0.2, 0.7, 1.2 and is done on the second step.
        scale += dt * appear_rate;
        if (scale >= 1.0f)
            grown.push_back(product);
    }
    if (grown.empty())
        return;
    FarmGame* game = vegetation_->farm_game();
    Vira* vira = vegetation_->vira();
    for (Product* product : grown) {
        if (game && vira) {
            const std::string key = "vira_" + vira->name();
            const bool added = game->queue_hint(key, "flower", product->position());
            game->add_player_flag("first_flower");
            // The plant becomes the tutorial's subject only when the hint was newly queued and it
            // stands on a ridge.
            if (added && vegetation_->ridge())
                game->set_tutorial_vegetation(vegetation_);
        }
        // Erased even without a game or farm; otherwise the product would count as newly grown on
        // every later update.
        appear_scales_.erase(std::remove_if(appear_scales_.begin(), appear_scales_.end(),
                                            [product](const auto& entry) { return entry.first == product; }),
                             appear_scales_.end());
    }
}

math::Point2<int> ProductOnVegetation::node_point(std::size_t index, const math::Point2<int>& origin) const
{
    // An index without a node falls back to the plant's origin.
    if (index >= nodes_.size())
        return origin;
    return origin + math::Vector2<int>(nodes_[index]->offset.x, nodes_[index]->offset.y);
}

void ProductOnVegetation::draw(Kite::Graphics* graphics, const math::Point2<int>& origin)
{
    for (std::size_t i = 0; i < node_products_.size(); ++i) {
        const boost::shared_ptr<Product> product = node_products_[i];
        if (!product || i >= node_states_.size())
            continue;
        const float growing = appear_scale(product.get());
        draw_product(graphics, product.get(), &node_states_[i], growing < 0 ? 1.0f : growing, node_point(i, origin));
    }
}

void ProductOnVegetation::draw_product(Kite::Graphics* graphics, Product* product, NodeState* state, float scale,
                                       const math::Point2<int>& node_point)
{
    if (!product || !state)
        return;
    // Fetched on the first draw and kept; grow_product clears it, and a loaded state starts
    // without one.
    if (!state->image)
        state->image = product->image(product->name());
    Kite::Image* image = state->image.get();
    if (!image || !graphics)
        return;
    const Product::NodeData* nd = product->node_data(product->name());
    const int x0 = node_point.x + nd->offset.x;
    const int y0 = node_point.y + nd->offset.y;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    // The two kinds of target differ: this branch turns the picture about its node, the code below
    // draws it upright.
    if (graphics->IsScreenImage()) {
        float base_angle = 0;
        // A node number outside the layout counts as a base angle of 0.
        if (state->node >= 0 && static_cast<std::size_t>(state->node) < nodes_.size())
            base_angle = nodes_[static_cast<std::size_t>(state->node)]->base_angle;
        const float angle = product->orientation_to_zero() + base_angle;
        if (scale < 0.99f) {
            Kite::Transform2D transform;
            transform.Translate(0.5f * static_cast<float>(width), 0.5f * static_cast<float>(height));
            // This shift and its reverse enclose the scaling and the turn, so the product grows
            // and rotates about its node point: x0 minus the offset is node_point.x again.
            transform.Translate(static_cast<float>(nd->offset.x), static_cast<float>(nd->offset.y));
            transform.Scale(scale, scale);
            transform.RotateDegrees(angle);
            transform.Translate(static_cast<float>(-nd->offset.x), static_cast<float>(-nd->offset.y));
            graphics->DrawImageTransformF(image, transform, static_cast<float>(x0), static_cast<float>(y0));
        } else {
            // The turning centre is given from the picture's corner, so the negated offset is the
            // node point here too. The angle changes from degrees to radians.
            graphics->DrawImageRotated(image, x0, y0, angle / 180.0f * 3.1415927f, -nd->offset.x, -nd->offset.y);
        }
        return;
    }
    // An exact comparison is enough, as draw passes exactly 1 for a grown product.
    if (scale == 1.0f) {
        graphics->DrawImage(image, x0, y0);
        return;
    }
    // Rounded to the nearest pixel and centred in the full-size place: a width of 40 at scale 0.5
    // is drawn 20 wide, shifted by 10.
    const int sw = static_cast<int>(static_cast<float>(width) * scale + 0.5f);
    const int sh = static_cast<int>(static_cast<float>(height) * scale + 0.5f);
    graphics->DrawImage(image, x0 + (width - sw) / 2, y0 + (height - sh) / 2, sw, sh);
}

bool ProductOnVegetation::within_reach(Product* product, const math::Point2<int>& point,
                                       const math::Point2<int>& node) const
{
    const long dx = point.x - node.x;
    const long dy = point.y - node.y;
    // The distance runs from the node, not from the picture, and the limit itself is outside: 3
    // across and 4 down gives 5, which a radius of 5 misses and 6 reaches.
    const int d = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    return d < product->radius(product->name());
}

// Uses the same reach test as gather_at, so the result 2 appears just where a click would find a
// product.
int ProductOnVegetation::cursor_kind(const math::Point2<int>& point, const math::Point2<int>& origin)
{
    for (std::size_t i = 0; i < node_products_.size(); ++i) {
        const boost::shared_ptr<Product> product = node_products_[i];
        if (product && within_reach(product.get(), point, node_point(i, origin)))
            return 2;
    }
    return 0;
}

// One call takes all products in reach, not just the nearest, and tells whether at least one was
// taken.
bool ProductOnVegetation::gather_at(const math::Point2<int>& point, const math::Point2<int>& origin)
{
    FarmGame* game = vegetation_->farm_game();
    Vira* vira = vegetation_->vira();
    bool gathered = false;
    for (std::size_t i = 0; i < node_products_.size(); ++i) {
        // Held here: the removal below drops the plant's own references.
        const boost::shared_ptr<Product> product = node_products_[i];
        const math::Point2<int> at = node_point(i, origin);
        if (!product || !within_reach(product.get(), point, at))
            continue;
        apply_bonuses(game, product->bonuses());
        // Only a product without bonuses needs room and gets the gathering effect; one with
        // bonuses is taken even when the storage is full.
        if (product->bonuses().empty()) {
            if (product->is_full(game)) {
                if (game)
                    game->events().no_room(vegetation_, product.get());
                // Ends the whole sweep, so no_room is raised at most once per call; products taken
                // before this one still count in the result.
                break;
            }
            if (vira)
                vira->controllers().push_back(boost::make_shared<GatherProductEffectController>(at, product, vira));
        }
        if (game) {
            // Listeners are told while the product still hangs on its node and has not yet been
            // added to the game.
            game->events().product_harvest(vegetation_, product.get());
            game->add_item(product);
        }
        // Follows add_item, so that the new product is already handed over when the fill is
        // updated.
        if (vira)
            vira->product_storage().update_fill();
        remove_product(product.get());
        gathered = true;
    }
    return gathered;
}

// A hanging product is written in the list and again in its slot. After loading, both must be one
// object again, because remove_product matches them by pointer. Growing scales are not stored, so
// a product saved while growing comes back at full size.
void ProductOnVegetation::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{1});
    stream.write_pod(static_cast<std::uint32_t>(hanging_products_.size()));
    for (const auto& product : hanging_products_)
        io::write_shared_ptr(stream, product);
    stream.write_pod(static_cast<std::uint32_t>(node_products_.size()));
    // Empty slots are written as well, since the position in the sequence is the node index.
    for (const auto& product : node_products_)
        io::write_shared_ptr(stream, product);
    stream.write_pod(static_cast<std::uint32_t>(node_states_.size()));
    for (const NodeState& state : node_states_) {
        // Each state carries its own version, apart from the one at the head of the record.
        stream.write_pod(std::uint32_t{1});
        stream.write_pod(state.angle).write_pod(state.min_angle).write_pod(state.max_angle);
        stream.write_pod(state.node);
    }
}

void ProductOnVegetation::load(io::IStream& stream)
{
    const std::uint32_t version = stream.read_pod<std::uint32_t>();
    hanging_products_.clear();
    appear_scales_.clear();
    std::uint32_t count = 0;
    if (!io::read_count(stream, count))
        return;
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        boost::shared_ptr<Product> product;
        io::read_shared_ptr(stream, product);
        if (stream.good() && product)
            hanging_products_.push_back(product);
    }
    node_products_.clear();
    if (!io::read_count(stream, count))
        return;
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        boost::shared_ptr<Product> product;
        io::read_shared_ptr(stream, product);
        // Empty handles are kept here, unlike in the list above: they stand for free nodes and
        // hold the later products at their indexes.
        if (stream.good())
            node_products_.push_back(product);
    }
    // Version 0 has no states in the stream; the present ones stay and are fitted to the node
    // count below.
    if (version > 0) {
        node_states_.clear();
        if (!io::read_count(stream, count))
            return;
        for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
            NodeState state;
            const std::uint32_t record = stream.read_pod<std::uint32_t>();
            io::read_coordinate(stream, state.angle);
            io::read_coordinate(stream, state.min_angle);
            io::read_coordinate(stream, state.max_angle);
            // A state of version 0 has no node number and keeps the default.
            if (record > 0)
                stream.read_pod(state.node);
            if (stream.good())
                node_states_.push_back(state);
        }
    }
    // Comes last, so that set_nodes_count can fit the loaded slots and states to the document's
    // count and take off products whose node no longer exists. After a failed read the old binding
    // stays.
    if (stream.good())
        bind_properties();
}

} // namespace oxlin::brackenfold
