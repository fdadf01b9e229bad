#pragma once
// When and where bugs come onto a farm. A location describes its bug traffic in the common property file under
// "root/locations/<location>/bug_arriver" as waves of groups of bug kinds. The arriver releases one wave's groups
// in turn, each bug by bug at one of two arrival points whose node is free, pauses after each group, and starts
// the next wave only when the field is empty of bugs and the wave's pause has run out. A key on each wave, matched
// against the farm's pests key (which quests change), decides which waves are in play; the day's weather
// stretches the pauses.
//
// The configuration follows its properties as the layout editor changes them; only the schedule's state is saved.
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "oxlin/utils/math.h"

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::kite {
class KitePropertyHolder;
}

namespace oxlin::brackenfold {

class Vira;

namespace testing {
struct BugArriverAccess;
}

class BugArriver {
public:
    struct Group {
        std::vector<std::string> bugs;
        float delay = 1.0f;
        // Shared by the copies of the group in the schedule; none in a group read from a save.
        boost::shared_ptr<kite::KitePropertyHolder> holder;
    };
    struct Wave {
        std::list<boost::shared_ptr<Group>> groups;
        float delay = 1.0f;
        std::string key;
        boost::shared_ptr<kite::KitePropertyHolder> holder;
    };

    explicit BugArriver(Vira* vira);
    ~BugArriver();
    BugArriver(const BugArriver&) = delete;
    BugArriver& operator=(const BugArriver&) = delete;

    // (Re)reads the waves and the two arrival points of the farm's location; the schedule starts between waves.
    void load();
    // One step of the schedule; the farm calls it only while the day's time runs.
    void update(float dt);
    // End of the day: the pauses running now are cut short.
    void reset();

    void set_pests_key(const std::string& key) { pests_key_ = key; }
    const std::string& pests_key() const { return pests_key_; }
    // One of the arrival points at random; (0, 0) without any.
    math::Point2<int> random_arrive_position() const;
    // Every kind named by a wave in play with the current pests key.
    std::set<std::string> bug_kinds() const;
    std::int32_t current_wave() const { return current_wave_; }
    std::int32_t current_group() const { return groups_done_; }

    const std::vector<math::Point2<int>>& arrive_positions() const { return arrive_positions_; }
    const std::vector<boost::shared_ptr<Wave>>& waves() const { return waves_; }
    const std::list<Group>& pending() const { return pending_; }
    const std::string& current_key() const { return current_key_; }
    float delay() const { return delay_; }
    std::int32_t next_wave() const { return next_wave_; }

    // Version 2: the pending groups, the pause, the current key, the next wave, the pests key, the groups done and
    // the current wave.
    static void save(io::OStream& stream, const BugArriver& arriver);
    // The configuration is read afresh, then the schedule's state; versions 0 and 1 leave out the later fields.
    static void load_state(io::IStream& stream, BugArriver& arriver);

private:
    friend struct testing::BugArriverAccess;

    void clear();
    void start_next_wave();
    void set_waves_count(int count);
    void set_groups_count(Wave* wave, int count);
    void set_group_bugs(Group* group, const std::string& text);
    float weather_factor() const;

    Vira* vira_;
    std::vector<math::Point2<int>> arrive_positions_;
    std::vector<boost::shared_ptr<Wave>> waves_;
    std::string current_key_;
    std::list<Group> pending_;
    float delay_ = 0.0f;
    std::int32_t next_wave_ = 0;
    std::int32_t current_wave_ = 0;
    std::int32_t groups_done_ = 0;
    std::string pests_key_;
    std::unique_ptr<kite::KitePropertyHolder> holder_;
    std::unique_ptr<kite::KitePropertyHolder> positions_holder_;
};

} // namespace oxlin::brackenfold
