/*
 * Exercises the grouped inventory of a game, its change listeners, its saved byte form and the
 * item creator that clones prototypes by name. Items sit in groups by type and, within a group, in
 * lists by name, and the tests drive them through a stand-alone item type whose type, name and
 * unique key can be chosen freely. The fixture counts notifications, so each test can tell which
 * operations announce a change and which stay silent. The saving test builds the expected bytes by
 * hand and then reads them back into new games.
 */
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "game/items/inventory_manager.h"
#include "game/vira/item_creator.h"
#include "game/session/game.h"
#include "oxlin/io/boost_registry.h"
#include "oxlin/io/factory.h"
#include "oxlin/io/stream.h"

namespace inventory_test {

using oxlin::brackenfold::FarmGame;
using oxlin::brackenfold::Game;
using oxlin::brackenfold::InventoryItem;
using oxlin::brackenfold::InventoryItemPtr;
using oxlin::brackenfold::InventoryManager;

// An item of any type, name and unique key; it counts its arrivals and writes its name after the base record.
class TestItem : public InventoryItem {
public:
    TestItem() = default;
    // The key is kept as a bare pointer, so it must outlive the item and its clones; the tests
    // pass string literals. With no key, items of one name pile up in a list instead of replacing
    // each other.
    TestItem(std::string type, std::string name, const char* key = nullptr)
        : type_(std::move(type)), name_(std::move(name)), key_(key)
    {
    }
    // The key is not written, so an item read back has a null key whatever it had when saved.
    void save(oxlin::io::OStream& stream) const override
    {
        InventoryItem::save(stream);
        oxlin::io::write_chars(stream, type_);
        oxlin::io::write_chars(stream, name_);
    }
    // Must read in the order save writes: base record, type, name.
    void load(oxlin::io::IStream& stream) override
    {
        InventoryItem::load(stream);
        oxlin::io::read_string(stream, type_);
        oxlin::io::read_string(stream, name_);
    }
    std::int32_t price() const override { return 1; }
    std::int32_t sell_price() const override { return 0; }
    const char* name() const override { return name_.c_str(); }
    const char* type() const override { return type_.c_str(); }
    boost::shared_ptr<oxlin::kite::AnimationSpot> create_icon() override { return {}; }
    InventoryItemPtr clone() const override { return boost::make_shared<TestItem>(type_, name_, key_); }
    // Keeps the game of each arrival, which lets a test tell a real add from an item that was
    // merely read from a stream.
    void on_added(FarmGame* game) override { added_to.push_back(game); }
    void on_new_day(FarmGame*) override { ++days; }
    const char* unique_key() const override { return key_; }

    // Changes the name behind the inventory's back: the item stays in the list of its old name
    // until its group is regrouped.
    void rename(const std::string& name) { name_ = name; }
    std::vector<FarmGame*> added_to;
    int days = 0;

private:
    std::string type_;
    std::string name_;
    const char* key_ = nullptr;
};

} // namespace inventory_test

// This is the type name that ends up in the saved record, so changing it changes the bytes the
// saving test looks for.
OX_FACTORY_NAME(inventory_test::TestItem, "class inventory_test::TestItem")

namespace inventory_test {
namespace {

// Nothing refers to this object again; constructing it is what makes the type known by name when a
// stream has to create a TestItem.
oxlin::Factory<TestItem, 2> test_item_factory(oxlin::factory_name<TestItem>());

boost::shared_ptr<TestItem> item(const std::string& type, const std::string& name, const char* key = nullptr)
{
    return boost::make_shared<TestItem>(type, name, key);
}

class Inventory : public ::testing::Test {
protected:
    Inventory()
    {
        // Takes the first listener id, 0, which is why the next listener a test adds gets 1.
        game.inventory().add_listener([this](const InventoryManager&) { ++notified; });
    }
    InventoryManager& inv() { return game.inventory(); }
    Game game;
    // Runs on through the whole test; a test sets it back to 0 before the step it wants to
    // measure.
    int notified = 0;
};

TEST_F(Inventory, AddCountsAndTellsOnce)
{
    auto water = item("water", "water");
    EXPECT_EQ(inv().count(water.get()), 0);
    // Marked beforehand to show that adding clears the mark.
    water->mark_removed();
    inv().add(water);
    EXPECT_EQ(inv().count(water.get()), 1);
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(water->is_removed());
    EXPECT_EQ(water->added_to, std::vector<FarmGame*>{&game});
    // Searching goes by object, unlike counting: an equal item that was not added is not found.
    EXPECT_EQ(inv().find_first(water.get()), water);
    EXPECT_FALSE(inv().find_first(item("water", "water").get()));
}

TEST_F(Inventory, UniqueKeysReplaceWithinOneName)
{
    auto well_a = item("add_water_per_day", "well", "well");
    auto well_b = item("add_water_per_day", "well", "well");
    auto big = item("add_water_per_day", "big_well", "big_well");
    // The weapons all share one key, yet sword2 replaces only sword, since replacement looks
    // within one name. The axe stays beside it, giving 2 in the group, just as well_b and big do.
    auto sword = item("weapon", "sword", "weapon");
    auto sword2 = item("weapon", "sword", "weapon");
    auto axe = item("weapon", "axe", "weapon");
    for (const auto& i : {well_a, well_b, big, sword, sword2, axe})
        inv().add(i);
    EXPECT_EQ(inv().count(well_a.get()), 1);
    EXPECT_EQ(inv().find_first(well_b.get()), well_b);
    // An item that replaces another still gets its arrival call, once.
    EXPECT_EQ(well_b->added_to.size(), 1u);
    EXPECT_EQ(inv().find_group("add_water_per_day")->count_all(), 2);
    EXPECT_EQ(inv().find_group("weapon")->count_all(), 2);
    EXPECT_EQ(inv().find_first(sword2.get()), sword2);
    EXPECT_FALSE(well_a->is_removed()) << "a replaced item is released, not marked";
}

TEST_F(Inventory, RemovalsMarkingAndPurges)
{
    auto first = item("product", "rose");
    auto second = item("product", "rose");
    inv().add(first);
    inv().add(second);
    notified = 0;

    // Asking for none removes nothing and tells nobody.
    EXPECT_EQ(inv().remove(first.get(), 0), 0);
    EXPECT_EQ(notified, 0);
    // The argument gives just the type and name: passing second removes first, which was added
    // earlier, and marks it.
    EXPECT_EQ(inv().remove(second.get(), 1), 1) << "the first one of the name goes";
    EXPECT_TRUE(first->is_removed());
    EXPECT_EQ(inv().find_first(second.get()), second);
    // Five are asked for but one is left, so the result is the number really taken. With the
    // removal before, that makes two notifications.
    EXPECT_EQ(inv().remove(second.get(), 5), 1);
    EXPECT_EQ(notified, 2);

    // A removal from an absent name leaves an empty list until the purge.
    EXPECT_EQ(inv().remove(item("product", "tulip").get(), 1), 0);
    EXPECT_EQ(inv().find_group("product")->items().count("tulip"), 1u);
    // A type without a group is no error; the result is 0.
    EXPECT_EQ(inv().remove(item("missing", "x").get(), 1), 0);

    auto third = item("product", "rose");
    inv().add(third);
    // Marking from outside does not reach the inventory, which notices the mark when it purges.
    third->mark_removed();
    notified = 0;
    EXPECT_EQ(inv().count(third.get()), 1) << "marked items count until the purge";
    inv().purge_removed();
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(inv().count(third.get()), 0);
    // The purge also drops lists left empty, so both "rose" and the "tulip" list made above are
    // gone.
    EXPECT_TRUE(inv().find_group("product")->items().empty());
    inv().purge_removed();
    EXPECT_EQ(notified, 1) << "a purge that finds nothing tells nobody";
}

TEST_F(Inventory, RegroupResetAndTheDailyPass)
{
    auto plant = item("vegetation", "romashka");
    auto other = item("vegetation", "romashka");
    inv().add(plant);
    inv().add(other);
    // Both items were filed under "romashka". Regrouping moves plant to "rose" and leaves other
    // where it was, so each name then counts 1.
    plant->rename("rose");
    inv().find_group("vegetation")->regroup();
    EXPECT_EQ(inv().count(plant.get()), 1);
    EXPECT_EQ(inv().count(other.get()), 1);
    EXPECT_EQ(inv().find_group("vegetation")->items().at("rose").front(), plant);

    inv().on_new_day();
    EXPECT_EQ(plant->days, 1);
    EXPECT_EQ(other->days, 1);

    notified = 0;
    // Empties the group but keeps it, and unlike a removal it neither marks the items nor
    // notifies.
    inv().reset_group("vegetation");
    EXPECT_EQ(inv().find_group("vegetation")->count_all(), 0);
    EXPECT_FALSE(plant->is_removed());
    EXPECT_EQ(notified, 0);
}

TEST_F(Inventory, ListenersRemovingThemselvesAndOthers)
{
    std::vector<std::string> calls;
    int second = -1;
    // The lambda reads first and second by reference. Both have their values by the time
    // notify_changed runs it, though neither has when it is created.
    const int first = inv().add_listener([&](const InventoryManager&) {
        calls.push_back("first");
        inv().remove_listener(first);
        inv().remove_listener(second);
    });
    second = inv().add_listener([&](const InventoryManager&) { calls.push_back("second"); });
    inv().add_listener([&](const InventoryManager&) { calls.push_back("third"); });
    EXPECT_EQ(first, 1);
    // The first listener removes itself and the second in the middle of the pass; the second must
    // then be skipped and the third still reached.
    inv().notify_changed();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    // An id that was not given out is ignored.
    inv().remove_listener(99);
    EXPECT_EQ(inv().add_listener([](const InventoryManager&) {}), 4) << "ids are never reused";

    // An empty listener is accepted and throws when called. It comes last because the next
    // notification of this inventory would throw too.
    inv().add_listener(InventoryManager::Listener());
    EXPECT_THROW(inv().notify_changed(), boost::bad_function_call);
}

// Lowest byte first: u32(0x0102) gives the bytes 02 01 00 00.
std::string u32(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}
// The length comes first as a 32-bit word, with no terminator after the characters.
std::string str(const std::string& s) { return u32(static_cast<std::uint32_t>(s.size())) + s; }

// The buffer is declared before the stream, so it is destroyed after the stream that points at it.
struct Out {
    Out() { stream.init(&buffer); }
    std::stringbuf buffer;
    oxlin::io::OStream stream;
};

TEST_F(Inventory, SavedFormAndReadingBack)
{
    auto rose = item("product", "rose");
    auto water = item("water", "water");
    inv().add(rose);
    inv().add(water);
    // Goes straight into the list, past add, so no arrival or replacement takes place.
    inv().find_group("product")->items()["tulip"].push_back(rose); // the same item twice: a back reference

    Out out;
    oxlin::brackenfold::write_inventory(out.stream, inv());
    ASSERT_TRUE(out.stream.good());

    // The framing, with the item records as the object stream writes them in that order.
    Out refs;
    // After a zero word comes the number of groups, 2. Each group then has its name, a zero word
    // and its number of names, and each name is followed by its item count and the item records.
    std::string expected = u32(0) + u32(2) + str("product") + u32(0) + u32(2) + str("rose") + u32(1);
    // One stream serves all three records because it remembers the objects it has written. They
    // must be made in the order the inventory writes them, or the full record and the back
    // reference would change places.
    const auto item_record = [&refs](const InventoryItemPtr& i) {
        // The buffer keeps growing, so the new record is what lies beyond the old size.
        const std::size_t before = refs.buffer.str().size();
        oxlin::io::write_shared_ptr(refs.stream, i);
        return refs.buffer.str().substr(before);
    };
    const std::string rose_first = item_record(rose);
    const std::string rose_again = item_record(rose);
    const std::string water_first = item_record(water);
    expected += rose_first + str("tulip") + u32(1) + rose_again + str("water") + u32(0) + u32(1) + str("water") +
                u32(1) + water_first;
    EXPECT_EQ(out.buffer.str(), expected);
    EXPECT_NE(rose_first.find(str("class inventory_test::TestItem")), std::string::npos);
    EXPECT_LT(rose_again.size(), rose_first.size());

    // Reading, also with the count marker; prototypes registered, no arrival, nobody told.
    std::string marked = expected;
    // Bytes 4 to 7 hold the group count 2. They are replaced by the marker and then the same
    // count, so this form is four bytes longer and must load alike.
    marked.replace(4, 4, u32(0xFFFFFFFE) + u32(2));
    for (const std::string& bytes : {expected, marked}) {
        Game loaded;
        int told = 0;
        loaded.inventory().add_listener([&](const InventoryManager&) { ++told; });
        std::stringbuf buffer(bytes);
        oxlin::io::IStream in;
        in.init(&buffer);
        oxlin::brackenfold::read_inventory(in, loaded.inventory());
        ASSERT_TRUE(in.good());
        auto* products = loaded.inventory().find_group("product");
        ASSERT_NE(products, nullptr);
        ASSERT_EQ(products->count_all(), 2);
        // The back reference has to give the same object again, not an equal copy.
        EXPECT_EQ(products->items().at("rose").front(), products->items().at("tulip").front());
        // The cast holds because the record names TestItem as the type to create.
        auto* stored = static_cast<TestItem*>(products->items().at("rose").front().get());
        EXPECT_TRUE(stored->added_to.empty());
        EXPECT_EQ(told, 0);
        EXPECT_TRUE(loaded.item_creator().has("rose"));
        EXPECT_TRUE(loaded.item_creator().has("water"));
        EXPECT_NE(loaded.item_creator().create("water").get(), nullptr);
    }

    // Counts beyond the bytes fail the stream without reserving anything.
    std::string huge = u32(0) + u32(0x7FFFFFFF) + str("product") + u32(0) + u32(0x7FFFFFFF);
    // The bytes promise 0x7FFFFFFF groups, and as many names in the first one, then simply end.
    std::stringbuf buffer(huge);
    oxlin::io::IStream in;
    in.init(&buffer);
    Game loaded;
    oxlin::brackenfold::read_inventory(in, loaded.inventory());
    EXPECT_FALSE(in.good());
}

TEST(ItemCreator, ClonesAndItsSavedTable)
{
    oxlin::brackenfold::ItemCreator creator;
    auto rose = item("product", "rose");
    rose->mark_removed();
    creator.add_prototype(rose.get());
    EXPECT_NE(creator.prototypes().at("rose"), rose) << "a clone is kept, not the item";
    const InventoryItemPtr a = creator.create("rose");
    const InventoryItemPtr b = creator.create("rose");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_FALSE(creator.create("tulip"));

    Out out;
    creator.write_item_creator(out.stream);
    oxlin::brackenfold::ItemCreator back;
    // The temporary item dies at the end of this statement; that works because the creator keeps a
    // clone and not the pointer.
    back.add_prototype(item("water", "water").get());
    std::stringbuf buffer(out.buffer.str());
    oxlin::io::IStream in;
    in.init(&buffer);
    back.read_item_creator(in);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(back.prototypes().size(), 1u) << "reading replaces the whole table";
    EXPECT_TRUE(back.has("rose"));
}

} // namespace
} // namespace inventory_test
