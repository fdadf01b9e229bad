/*
 * Sends pests onto the field wave by wave. load binds the waves, their groups and two arrival
 * points to the location's properties; start_next_wave then copies the groups of the next wave
 * whose key equals pests_key_ into pending_. update works on the front copy, letting out at most
 * one bug a call and then waiting out the group's delay. With pending_ empty it waits for a field
 * without bugs and for delay_ to run down before it asks for another wave. Since play uses copies,
 * a property change can rebuild waves_ without disturbing the wave under way.
 */
#include "game/bugs/bug_arriver.h"

#include <cstdio>

#include <boost/weak_ptr.hpp>

#include "game/items/farm_game.h"
#include "game/vira/vira.h"
#include "game/vira/whether.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/editor/position_selecter.h"
#include "oxlin_kite/editor/value_selecters.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin/utils/string_list.h"
#include "platform/win32/crt.h"

namespace oxlin::brackenfold {

namespace {

// "wave." / "group." and the number in five digits with leading zeros.
std::string element_name(const char* prefix, int n)
{
    // The number 12 gives "wave.00012". The buffer also holds the longest int, eleven characters
    // with its sign.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05d", n);
    return std::string(prefix) + digits;
}

} // namespace

BugArriver::BugArriver(Vira* vira) : vira_(vira) {}

BugArriver::~BugArriver()
{
    // The holders' updaters point into this arriver: they go first.
    positions_holder_.reset();
    holder_.reset();
}

void BugArriver::load()
{
    const std::string path = "root/locations/" + (vira_ ? vira_->name() : std::string()) + "/bug_arriver";
    holder_ = std::make_unique<kite::KitePropertyHolder>(path, std::string(kite::common_property_manager_id));
    positions_holder_ = std::make_unique<kite::KitePropertyHolder>(path + "/arrive_positions",
                                                                   std::string(kite::common_property_manager_id));
    // Comes after the old holders have been replaced, since their updaters held addresses inside
    // arrive_positions_, and before the bindings below fill the lists again.
    clear();
    holder_->get_int("waves_count", 1,
                     properties::make_property_value_updater<int>([this](int count) { set_waves_count(count); }));

    // Both points are added before their addresses go to the updaters below; a later push_back
    // could move the vector's storage and leave those addresses dangling.
    arrive_positions_.push_back(math::Point2<int>(0, 0));
    arrive_positions_.push_back(math::Point2<int>(0, 0));
    // The layout editor's registry exists only with cheats on; there the points are picked on the window.
    if (kite::PropertyValueSelecters* selecters = kite::property_value_selecters()) {
        for (const char* name : {"pos_1", "pos_2"})
            selecters->set_selecter(positions_holder_->path(), name,
                                    std::make_shared<kite::PositionOnWindowPropertyValueSelecter>(
                                        math::Point2<int>(0, 0), std::string(), true));
    }
    positions_holder_->get_position("pos_1", arrive_positions_[0],
                                    properties::make_value_updater(&arrive_positions_[0]));
    positions_holder_->get_position("pos_2", arrive_positions_[1],
                                    properties::make_value_updater(&arrive_positions_[1]));
}

// Keeps next_wave_, current_key_ and pests_key_, so a reload goes on from the same place in the
// order of waves.
void BugArriver::clear()
{
    waves_.clear();
    pending_.clear();
    arrive_positions_.clear();
    delay_ = 0.0f;
    current_wave_ = 0;
    groups_done_ = 0;
}

// Rebuilds the whole list each time the count is set; elements are numbered from 1, and a count of
// zero or less leaves no waves.
void BugArriver::set_waves_count(int count)
{
    waves_.clear();
    for (int i = 1; i <= count; ++i) {
        auto wave = boost::make_shared<Wave>();
        wave->holder = boost::make_shared<kite::KitePropertyHolder>(
            holder_->path() + "/waves/" + element_name("wave.", i), std::string(kite::common_property_manager_id));
        // Plain field updaters will do for a wave, unlike for a group: waves are not copied here,
        // so no copy keeps the holder alive after its wave.
        wave->holder->get_string("key", "", properties::make_value_updater(&wave->key));
        wave->holder->get_float("delay", 1.0f, properties::make_value_updater(&wave->delay));
        // The wave's own holder calls back; it must not keep the wave alive, nor reach it once it is gone.
        const boost::weak_ptr<Wave> weak(wave);
        wave->holder->get_int("groups_count", 1, properties::make_property_value_updater<int>([this, weak](int n) {
                                  if (const boost::shared_ptr<Wave> w = weak.lock())
                                      set_groups_count(w.get(), n);
                              }));
        waves_.push_back(wave);
    }
}

void BugArriver::set_groups_count(Wave* wave, int count)
{
    wave->groups.clear();
    for (int i = 1; i <= count; ++i) {
        auto group = boost::make_shared<Group>();
        group->holder = boost::make_shared<kite::KitePropertyHolder>(
            wave->holder->path() + "/" + element_name("group.", i), std::string(kite::common_property_manager_id));
        // The pending copies share this holder and may outlive the group: the updater checks it is still there.
        const boost::weak_ptr<Group> weak(group);
        group->holder->get_string(
            "bugs", "",
            properties::make_property_value_updater<const std::string&>([this, weak](const std::string& text) {
                if (const boost::shared_ptr<Group> g = weak.lock())
                    set_group_bugs(g.get(), text);
            }));
        // The same for the delay: a plain field updater would write into a group that is gone.
        group->holder->get_float("delay", 1.0f, properties::make_property_value_updater<float>([weak](float d) {
                                     if (const boost::shared_ptr<Group> g = weak.lock())
                                         g->delay = d;
                                 }));
        wave->groups.push_back(group);
    }
}

// Changes the group inside waves_ only; a copy already in pending_ keeps the bugs it still has to
// send.
void BugArriver::set_group_bugs(Group* group, const std::string& text)
{
    group->bugs.clear();
    split_list(text, group->bugs);
}

// A multiplier for delays: a factor of 0.5 turns a wait of 10 into 5. Without a game the delays
// stay as written.
float BugArriver::weather_factor() const
{
    if (vira_ == nullptr || vira_->farm_game() == nullptr)
        return 1.0f;
    return vira_->farm_game()->weather().bug_arrive_k(vira_->weather());
}

math::Point2<int> BugArriver::random_arrive_position() const
{
    if (arrive_positions_.empty())
        return math::Point2<int>(0, 0);
    // The cast comes before the remainder so that the index cannot be negative; the test above
    // keeps the divisor from being zero.
    return arrive_positions_[static_cast<unsigned>(rand()) % arrive_positions_.size()];
}

// Looks only at waves of the current key and merges repeats: groups "ant, ant" and "ant, snail"
// give two kinds.
std::set<std::string> BugArriver::bug_kinds() const
{
    std::set<std::string> kinds;
    for (const auto& wave : waves_) {
        if (wave->key != pests_key_)
            continue;
        for (const auto& group : wave->groups)
            kinds.insert(group->bugs.begin(), group->bugs.end());
    }
    return kinds;
}

void BugArriver::update(float dt)
{
    if (current_key_ != pests_key_) {
        // The rest of a wave of another key is dropped at once.
        pending_.clear();
        // With no delay left, a field free of bugs gets its new wave in this same call. If no wave
        // has the wanted key, current_key_ stays different and each later update comes through
        // here again.
        delay_ = 0.0f;
    }
    if (pending_.empty()) {
        if (vira_ != nullptr && vira_->has_bugs())
            return;
        // Counts only while the field is empty of bugs. The value was set when the last wave
        // began, so a wave's delay is the pause after it, not before it.
        delay_ -= dt;
        if (delay_ <= 0.0f)
            start_next_wave();
        return;
    }

    Group& group = pending_.front();
    if (!group.bugs.empty()) {
        if (vira_ == nullptr)
            return;
        const math::Point2<int> at = random_arrive_position();
        const WayMap& map = vira_->way_map();
        if (!map.is_free(map.node_at(at.x, at.y)))
            return; // the next update tries another point
        // Draws without putting back: a group of three bugs needs three updates that find a free
        // node, and its order varies from run to run.
        const std::size_t i = static_cast<unsigned>(rand()) % group.bugs.size();
        const std::string kind = group.bugs[i];
        group.bugs.erase(group.bugs.begin() + static_cast<std::ptrdiff_t>(i));
        vira_->add_bug(kind, at);
        // Applied once, as the last bug leaves, with the weather of that moment: a delay of 4 at
        // factor 0.5 becomes 2. A group that was empty from the start never gets here and waits
        // its plain delay.
        if (group.bugs.empty())
            group.delay *= weather_factor();
        return;
    }
    group.delay -= dt;
    if (group.delay <= 0.0f) {
        pending_.pop_front();
        ++groups_done_;
    }
}

// Searches round the list from next_wave_, trying each wave at most once. With keys a, b, a,
// next_wave_ at 1 and a wanted, it passes wave 1, takes wave 2 and leaves next_wave_ at 3, which
// the next search turns into 0.
void BugArriver::start_next_wave()
{
    if (waves_.empty())
        return;
    current_wave_ = -1;
    const auto n = static_cast<std::int32_t>(waves_.size());
    for (std::int32_t tries = 0; tries < n; ++tries) {
        // Also catches an index left over from a longer list or read from a saved record, neither
        // of which is checked elsewhere.
        if (next_wave_ >= n || next_wave_ < 0)
            next_wave_ = 0;
        const bool match = waves_[static_cast<std::size_t>(next_wave_)]->key == pests_key_;
        if (match)
            current_wave_ = next_wave_;
        ++next_wave_;
        if (match)
            break;
    }
    // No wave matched: pending_, delay_ and current_key_ stay as they were, so a later update
    // simply searches again.
    if (current_wave_ < 0)
        return;
    const Wave& wave = *waves_[static_cast<std::size_t>(current_wave_)];
    current_key_ = wave.key;
    pending_.clear();
    // Copies, because update removes bugs and counts delays down in them; the originals must stay
    // whole for the wave's next turn.
    for (const auto& group : wave.groups)
        pending_.push_back(*group);
    delay_ = wave.delay * weather_factor();
    groups_done_ = 0;
}

// Cuts the waiting, not the bugs: those left in the front group still come out one by one, and its
// zero delay stays zero under the weather factor. Groups behind it keep their delays.
void BugArriver::reset()
{
    if (!pending_.empty())
        pending_.front().delay = 0.0f;
    delay_ = 0.0f;
}

void BugArriver::save(io::OStream& stream, const BugArriver& arriver)
{
    // Two version numbers lead the record, the first for the tail and the second for current_key_;
    // load_state uses them to decide which fields to expect, so field order and versions must
    // change together.
    stream.write_pod(std::uint32_t{2});
    stream.write_pod(std::uint32_t{1});
    stream.write_pod(static_cast<std::uint32_t>(arriver.pending_.size()));
    for (const Group& group : arriver.pending_) {
        stream.write_pod(std::uint32_t{0});
        io::write_string_vector(stream, group.bugs);
        stream.write_pod(group.delay);
    }
    stream.write_pod(arriver.delay_);
    io::write_chars(stream, arriver.current_key_);
    stream.write_pod(arriver.next_wave_);
    io::write_chars(stream, arriver.pests_key_);
    stream.write_pod(arriver.groups_done_);
    stream.write_pod(arriver.current_wave_);
}

void BugArriver::load_state(io::IStream& stream, BugArriver& arriver)
{
    // Must come first: load clears pending_ and delay_ and would wipe out whatever had been read
    // before it.
    arriver.load();
    const auto version = stream.read_pod<std::uint32_t>();
    const auto wave_version = stream.read_pod<std::uint32_t>();
    arriver.pending_.clear();
    std::uint32_t count = 0;
    if (!io::read_count(stream, count))
        return;
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        // A group read back has no holder, so later property changes do not reach it; update needs
        // only its bugs and delay.
        Group group;
        stream.read_pod<std::uint32_t>();
        io::read_string_vector(stream, group.bugs);
        io::read_amount(stream, group.delay);
        if (!stream.good())
            return;
        arriver.pending_.push_back(std::move(group));
    }
    io::read_amount(stream, arriver.delay_);
    if (wave_version >= 1)
        io::read_string(stream, arriver.current_key_);
    stream.read_pod(arriver.next_wave_);
    // Cleared even when the record is too old to carry a key, so the key held before loading does
    // not survive.
    arriver.pests_key_.clear();
    if (version >= 2) {
        io::read_string(stream, arriver.pests_key_);
        stream.read_pod(arriver.groups_done_);
        stream.read_pod(arriver.current_wave_);
    }
}

} // namespace oxlin::brackenfold
